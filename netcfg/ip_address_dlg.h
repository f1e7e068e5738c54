#pragma once
// The IP-settings dialog (template 198): reads one printer interface's
// network settings when it opens (at the address given, else found by MAC),
// and on OK changes them on a worker thread while the progress bar moves,
// asking for the password as often as the interface refuses it.
//
//   CIpAddressDlg dlg;
//   dlg.SetAddress("10.77.1.40");
//   dlg.SetRequestApp(app); dlg.SetMessageBox(messages); dlg.SetCaption(buttonText);
//   dlg.DoModal(owner);
//
// Threads: the first reads run on a thread of their own while the GUI thread
// keeps the windows painted (the owner takes no input meanwhile); the change
// runs on the dialog's worker. Every window, the password prompt and the wait
// cursor included, belongs to the GUI thread: the worker asks it for a
// password with a sent message and reports its end with fw::PostTask. While
// the worker runs, the dialog ignores every request to end.

#include <atomic>
#include <optional>
#include <string>
#include <thread>

#include "fw/dialog.h"
#include "lang/lang_res_mgr.h"
#include "netcfg/procedures.h"

namespace kq {

class IMessageBox;
class IRequestApp;

class CIpAddressDlg : public fw::Dialog {
public:
    // Sent by the worker: wParam the prompt mode, lParam a std::optional<std::string>* answer.
    static constexpr UINT kMsgAskPassword = WM_USER + 3290;
    // The library's reply wait and number of sends while the dialog opens, and after.
    static constexpr int kReadTimeout = 1, kReadRetry = 1;
    static constexpr int kNormalTimeout = 6, kNormalRetry = 2;

    CIpAddressDlg();
    ~CIpAddressDlg() override;

    void SetAddress(std::string dotted) { address_ = std::move(dotted); }
    void SetRequestApp(IRequestApp* app) noexcept { app_ = app; }
    void SetMessageBox(IMessageBox* messages) noexcept { messages_ = messages; }
    void SetCaption(std::wstring caption) { caption_ = std::move(caption); }

    // For tests.
    bool ByMac() const noexcept { return byMac_; }
    const std::string& MacText() const noexcept { return macText_; }
    bool Working() const noexcept { return working_; }
    // The result of the change after the dialog ended (kChangeCancelled after Cancel), or nothing.
    std::optional<int> ChangeResult() const noexcept { return changeResult_; }
    const netcfg::SettingsText& Present() const noexcept { return present_; }

    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    bool OnCommand(WORD id, WORD code, HWND control) override;

private:
    bool ReadPresent();
    void FillFields();
    void OnDhcpClicked();
    netcfg::SettingsText Wanted() const;
    void RunChange(netcfg::SettingsText record); // the worker
    std::optional<std::string> AskPassword(int mode);
    void OnChangeDone(int result);
    void ShowMessage(const std::wstring& text, uint32_t kind);
    std::wstring Message(int id) const;

    IRequestApp* app_ = nullptr;
    IMessageBox* messages_ = nullptr;
    CLangResMgr lang_; // ADD_PORT_DLG
    std::wstring caption_;
    std::string address_;
    netcfg::SettingsText present_;
    std::string macText_;
    bool byMac_ = false;
    HWND progress_ = nullptr;

    std::thread worker_;
    std::atomic<bool> working_{false};
    std::wstring lastPassword_;
    std::optional<int> changeResult_;
};

} // namespace kq
