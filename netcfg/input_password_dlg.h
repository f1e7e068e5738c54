#pragma once
// The password prompt of the network-settings dialogs (template 203). Its
// mode chooses which statics it shows and which one gives the caption:
//   0  the access point's passphrase (the simple-AP setup)
//   1  the interface's password, first asked
//   2  the interface's password after the interface refused it
// Created and run by the GUI thread only.
//
//   CInputPasswordDlg dlg;
//   dlg.SetRequestApp(app); dlg.SetMode(1); dlg.SetPassword(last);
//   if (dlg.DoModal(owner) == IDOK) use(dlg.Password());

#include <string>

#include "fw/dialog.h"
#include "lang/lang_res_mgr.h"

namespace kq {

class IRequestApp;

class CInputPasswordDlg : public fw::Dialog {
public:
    CInputPasswordDlg();

    void SetRequestApp(IRequestApp* app) noexcept { app_ = app; }
    void SetMode(int mode) noexcept { mode_ = mode; }
    void SetPassword(std::wstring password) { password_ = std::move(password); }
    // After OK: what was typed.
    const std::wstring& Password() const noexcept { return password_; }

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    IRequestApp* app_ = nullptr;
    CLangResMgr lang_; // ADD_PORT_DLG
    int mode_ = 1;
    std::wstring password_;
};

} // namespace kq
