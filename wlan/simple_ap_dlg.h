#pragma once
// The simple-AP setup (template 197): instructions, the wireless networks in
// range (by default only the printers' access points) with their signal
// pictures, and on OK the computer joins the chosen one, asking for the
// passphrase when the default does not work. When it has joined, the
// switched flag of the application's restore record is set, so that the
// computer goes back to its previous network at exit.
//
// The scan and the series of checks after each connection request run as
// timer-driven steps on the GUI thread, on the services' clock: meanwhile the
// dialog keeps painting, shows the wait cursor and takes no input.
//
//   wlan::SimpleApServices s{requestApp, messageBox, &restoreRecord, appInfo};
//   wlan::RunSimpleApDialog(owner, caption, s);

#include <windows.h>

#include <functional>
#include <string>

#include "base/clock.h"
#include "fw/dialog.h"
#include "fw/gdi.h"
#include "lang/lang_res_mgr.h"
#include "wlan/join_steps.h"
#include "wlan/restore_record.h"
#include "wlan/wlan_client.h"

namespace kq {
class IAppInfo;
class IMessageBox;
class IRequestApp;
} // namespace kq

namespace kq::wlan {

// Asks the operator for the access point's passphrase; `passphrase` holds the
// last one typed and receives the new one. False when cancelled.
using PassphrasePrompt = std::function<bool(HWND owner, std::wstring& passphrase)>;

struct SimpleApServices {
    IRequestApp* requestApp = nullptr;    // language (service 10) and model (service 7)
    IMessageBox* messageBox = nullptr;    // messages 4 to 8 of "ADD_PORT_DLG"
    WlanRestoreRecord* restore = nullptr; // switched flag set once joined
    IAppInfo* appInfo = nullptr;          // the product text of the confirmation
    Clock* clock = nullptr;               // null: the system clock
    PassphrasePrompt prompt;              // null: the passphrase dialog (template 203, mode 0)
};

// Runs the setup modally over `owner`; `caption` (when not empty) becomes its
// title. IDOK when it ended after a connection attempt (joined or given up
// with message 4), IDCANCEL when cancelled or the first scan failed.
INT_PTR RunSimpleApDialog(HWND owner, const std::wstring& caption,
                          const SimpleApServices& services);

class CSimpleAp : public fw::Dialog {
public:
    static constexpr UINT_PTR kStepTimer = 197;

    CSimpleAp(const SimpleApServices& services, std::wstring caption);
    ~CSimpleAp() override;

    // For tests.
    bool Busy() const { return busy_; }
    int ChecksMade() const { return checks_.Checks(); }
    int Prompts() const { return prompts_; }
    const std::wstring& Instructions() const { return instructions_; }

    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    bool OnCommand(WORD id, WORD code, HWND control) override;

private:
    enum class Phase { Idle, FirstScan, Search, Checking };

    void PrepareTexts();
    void PrepareList();
    void StartScan(Phase phase);
    void OnStepTimer();
    void OnScanStep(uint64_t now);
    void OnCheckStep(uint64_t now);
    void FillList(const std::vector<NetworkRow>& rows);
    void OnSelectionChanged();
    void RequestConnection(const std::wstring* passphrase);
    void AskPassphrase();
    bool Confirm();
    void BeginBusy();
    void EndBusy();
    void ShowMessage(int id, uint32_t kind);
    std::wstring Message(int id) const;
    Clock& TheClock() const;
    std::wstring ColumnText(int item, int column) const;

    SimpleApServices services_;
    std::wstring caption_;
    CLangResMgr lang_; // ADD_PORT_DLG
    fw::Font headingFont_;
    fw::ImageList images_;
    std::wstring instructions_;
    Phase phase_ = Phase::Idle;
    NetworkScan scan_;
    JoinChecks checks_;
    bool busy_ = false;
    std::wstring ssid_, profile_, iface_;
    std::wstring passphrase_; // the last one typed
    int prompts_ = 0;
};

// The network settings' password prompt (CInputPasswordDlg, template 203) in
// its access-point mode 0. False when cancelled.
bool PromptPassphrase(HWND owner, IRequestApp* app, std::wstring& passphrase);

} // namespace kq::wlan
