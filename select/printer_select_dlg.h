#pragma once
// The printer selection dialog: lists the registered ports, the virtual
// device ports and (in driver mode) the printer queues of the product's
// driver; on OK opens the chosen printer and loads its device information
// on a worker thread behind a small progress window.
//
// The dialog works on its own copy of the application data record; start-up
// reads it back with GetAppData() after the dialog has ended.
//
// Start-up use (GUI thread):
//   CPrinterSelectDlg dlg;
//   dlg.SetContext(appData, context);       // copy of the record + services
//   dlg.SetDriverName(...);                 // driver mode only
//   PortDescriptor* p = dlg.FindPortEntry(L"ZSDPRT001");
//   dlg.TestCommunication(p); dlg.OpenPort(p);
//   or: if (dlg.DoModal() == IDOK) ...
//   appData = dlg.GetAppData();

#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "base/clock.h"
#include "base/win_handles.h"
#include "comm/port_opener.h"
#include "engines/device_info_wait.h"
#include "fw/dialog.h"
#include "kq/app_data.h"
#include "kq/kqcomm.h"
#include "lang/lang_res_mgr.h"
#include "select/port_lists.h"

class CSelectLangDlg;
class ILocalizeManager;

namespace kq {

class IRequestApp;
class IMessageBox;
class ICommandLineInfo;
class IAppInfo;
class IModelInfoManager;
class IConnectionManager;
class CKQCEx;
class IDeviceInfoManager;
class ICustomizeValueManager;
class IRealTimeCmdManager;
class CProgressDlg;
class CStaticItem;
class CStaticPictureItem;

// What start-up hands the dialog. Every pointer may be null (the dialog then
// does without that service); all are owned by the application and outlive
// the dialog.
struct PrinterSelectContext {
    IRequestApp* requestApp = nullptr;
    IMessageBox* messageBox = nullptr;
    ICommandLineInfo* commandLine = nullptr;
    IAppInfo* appInfo = nullptr;
    IModelInfoManager* modelInfo = nullptr;
    IConnectionManager* connection = nullptr;
    CKQCEx* comm = nullptr;                           // the communication binding
    IDeviceInfoManager* deviceInfo = nullptr;         // engine 1
    ICustomizeValueManager* customizeValue = nullptr; // engine 3
    IRealTimeCmdManager* realTimeCmd = nullptr;       // engine 7
    void* wlanRestore = nullptr; // wireless-LAN restore record, passed on to Add Port
    // Null: asked of requestApp (service type 10) when the language changes.
    ILocalizeManager* localize = nullptr;
    // Clock of the loading wait; null is the system clock.
    Clock* clock = nullptr;
    // Runs the add-port dialog over `owner` with `caption`; true with the port
    // it proved. Empty: Add Port stays disabled.
    std::function<bool(HWND owner, const std::wstring& caption, PortDescriptor& port)> addPort;
};

// Message 4 of "KQ_UTILITY_APP" (appTexts hold that screen), or its English
// default: the port is in use by another application.
std::wstring PortInUseText(const CLangResMgr& appTexts);

class CPrinterSelectDlg : public fw::Dialog {
public:
    // Private messages.
    static constexpr UINT kMsgLoaded = WM_USER + 300;   // wp: last result of Load
    static constexpr UINT kMsgProgress = WM_USER + 301; // wp: progress bar position
    static constexpr UINT kMsgPhase =
        WM_USER + 302; // first Load returned; wp 1: waiting phase follows
    static constexpr UINT_PTR kProgressTimer = 1;
    static constexpr uint32_t kLoadWaitMs = 120000;
    static constexpr uint32_t kLoadRetryMs = 500;
    static constexpr DWORD kWorkerExitMs = 5000;

    CPrinterSelectDlg();
    ~CPrinterSelectDlg() override;

    // A copy of the whole record plus the services; call before anything else.
    void SetContext(const AppData& data, const PrinterSelectContext& context);
    // The dialog's copy of the record (selected port, language, ...).
    const AppData& GetAppData() const noexcept { return *data_; }
    AppData& AppDataCopy() noexcept { return *data_; }

    // --- Operations of start-up (usable without showing the dialog) ---
    // Refreshes the registered ports and queues; the registered port whose
    // device path ends in "/" + portName, or null. Also sets the matched
    // queue and SetSelectedPort(result). The pointer is valid until the next refresh.
    PortDescriptor* FindPortEntry(const wchar_t* portName);
    // KQC_CommunicationTest; the result is kept (CommunicationStatus) and returned.
    KQResult TestCommunication(PortDescriptor* port);
    // SetPort, GetPort, Open(1) (0x80000002 accepted), Initialize; 0x8000000B: port in use.
    KQResult OpenPort(PortDescriptor* port);
    // The figures OpenPort gives the port opener (comm/port_opener.h).
    static PortOpenRule OpenRule();
    // The figures of the loading worker's device-information wait (engines/device_info_wait.h).
    static DeviceInfoWaitRule LoadWaitRule();
    // Copies the descriptor into the record's selected port and sets its interface kind.
    void SetSelectedPort(const PortDescriptor* port);
    // The matched queue's name into buffer (260 characters); false when there is none.
    bool GetMatchedQueueName(wchar_t* buffer);
    void SetDriverName(const wchar_t* name);
    void SetDriverPrinter(const wchar_t* name);
    KQResult CommunicationStatus() const noexcept { return commStatus_; }
    // Before DoModal: the device ports are read while the window is made, and the list's first
    // fill takes them.
    void PrepareDeviceList() { lists_->StartDeviceScan(); }

    // --- For tests and tools ---
    select::CPortLists& Lists() noexcept { return *lists_; }
    CSelectLangDlg& LanguageDialog() noexcept { return *langDlg_; }
    const CLangResMgr& ScreenTexts() const noexcept { return screenLang_; }
    int MatchedQueueIndex() const noexcept { return matchedQueue_; }
    bool Loading() const noexcept { return worker_.valid(); }
    HWND ProgressWindow() const noexcept;
    // The result the dialog ended with; 0 while it has not ended.
    INT_PTR EndResult() const noexcept { return endResult_; }
    // Screen message 3 with the model name put in.
    std::wstring LoadFailedText() const;

    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    bool OnCommand(WORD id, WORD code, HWND control) override;

private:
    // Screen load: 2 chosen language, 1 fallback to English, -1 no language file.
    int ScreenLoad();
    void RefreshList();
    void UpdateButtons();
    void SetRowHeight();
    PortDescriptor* SelectedRowPort() const;
    void WriteLanguage() const;
    void Finish(INT_PTR result);
    void CancelPath();
    void OnAddPort();
    void SelectRowOf(const PortDescriptor& port);
    void OnDeletePort();
    void OnSelectLanguage();
    LRESULT OnNotify(const NMHDR* header);
    int Show(uint32_t kind, const std::wstring& text) const;
    std::wstring ModelName() const;
    bool DriverStartMode() const noexcept;

    // Loading worker (printer_select_loader.cpp).
    void StartLoading();
    static DWORD WINAPI LoaderThread(void* self);
    int32_t RunLoader();
    void OnProgressTick();
    void OnPhase(WPARAM waiting);
    void OnLoaded(int32_t result);
    void Notify(UINT msg, WPARAM wp) const; // posts to the dialog while it wants to hear
    void JoinWorker();                      // the worker has reported its result
    void CancelWorker();                    // the dialog goes away, whatever the worker is doing
    void LoadFailed();
    // A failed open on OK: port in use is the application's message 4, any
    // other failure screen message 3.
    void OpenFailed(KQResult result);

    std::unique_ptr<AppData> data_;
    PrinterSelectContext ctx_;
    std::unique_ptr<select::KqcPortLibrary> library_;
    std::unique_ptr<select::CPortLists> lists_;
    std::unique_ptr<CSelectLangDlg> langDlg_;
    std::unique_ptr<CStaticItem> guide_;
    std::unique_ptr<CStaticPictureItem> picture_;
    CLangResMgr portLang_;   // PORT_ADD_DLG
    CLangResMgr screenLang_; // PRT_SELECT_DLG
    KQResult commStatus_ = kKqcNotLoaded;
    int matchedQueue_ = -1;
    std::wstring driverName_;
    std::wstring driverPrinter_;
    std::wstring languageLabel_;
    INT_PTR endResult_ = 0;

    std::unique_ptr<CProgressDlg> progress_;
    Handle worker_;
    Handle loadedEvent_;
    std::atomic<HWND> notifyWindow_{nullptr};
    std::atomic<bool> cancelLoad_{false};
    int progressPos_ = 0;
};

} // namespace kq
