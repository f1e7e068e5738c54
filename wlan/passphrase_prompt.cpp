// The passphrase dialog in its access-point mode (template 203, mode 0).

#include "wlan/simple_ap_dlg.h"

#include "kq/localize_manager.h"
#include "kq/request_app.h"
#include "res/resource.h"

namespace kq::wlan {

namespace {

class PassphraseDlg : public fw::Dialog {
public:
    // The given passphrase fills the edit box, and Passphrase returns it unchanged unless OK is
    // pressed.
    PassphraseDlg(IRequestApp* app, std::wstring passphrase)
        : fw::Dialog(IDD_INPUT_PASSWORD), app_(app), passphrase_(std::move(passphrase)) {}
    const std::wstring& Passphrase() const { return passphrase_; }

protected:
    bool OnInitDialog() override {
        void* p = nullptr;
        if (app_) app_->GetService(kServiceLocalize, &p);
        // Without the localize service, lang_ is applied without a prepared screen.
        if (p) static_cast<ILocalizeManager*>(p)->PrepareScreen(L"ADD_PORT_DLG", lang_);
        lang_.ApplyCaptions(hwnd());
        // Shows the texts of the access-point mode and hides those of the dialog's other modes.
        for (int id : {IDC_PW_TEXT2, IDC_PW_TEXT1, IDC_PW_TEXT6})
            ::ShowWindow(Item(id), SW_SHOW);
        for (int id : {IDC_PW_TEXT4, IDC_PW_TEXT3, IDC_PW_TEXT5})
            ::ShowWindow(Item(id), SW_HIDE);
        // The window title is taken from the first shown text.
        SetText(GetText(Item(IDC_PW_TEXT1)).c_str());
        ::SetDlgItemTextW(hwnd(), IDC_PW_EDIT, passphrase_.c_str());
        return true;
    }
    void OnOK() override {
        passphrase_ = GetText(Item(IDC_PW_EDIT));
        EndDialog(IDOK);
    }

private:
    IRequestApp* app_;
    CLangResMgr lang_;
    std::wstring passphrase_;
};

} // namespace

// The caller's string is replaced only when the dialog closes with OK; any other ending returns
// false and leaves it untouched.
bool PromptPassphrase(HWND owner, IRequestApp* app, std::wstring& passphrase) {
    PassphraseDlg dlg(app, passphrase);
    if (dlg.DoModal(owner) != IDOK) return false;
    passphrase = dlg.Passphrase();
    return true;
}

} // namespace kq::wlan
