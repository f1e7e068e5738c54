#pragma once
// The application object: owns every application-wide service for the whole
// run, runs start-up and shut-down, and hands the services out through
// IRequestApp.

#include <windows.h>

#include <functional>
#include <string>

#include "app/app_info.h"
#include "app/command_line.h"
#include "app/main_frame.h"
#include "app/message_box.h"
#include "app/printer_select.h"
#include "base/clock.h"
#include "comm/connection_manager.h"
#include "engines/device_info_wait.h"
#include "engines/engine_manager.h"
#include "fw/app.h"
#include "fw/frame.h"
#include "kq/app_data.h"
#include "kq/printer_info.h"
#include "kq/request_app.h"
#include "lang/lang_res_mgr.h"
#include "lang/localize_manager.h"
#include "model/model_info_manager.h"
#include "plugin/plugin_data_mgr.h"
#include "wlan/restore_record.h"

namespace kq {

class CSplash;

// Where start-up can be varied: tests install the utility in a folder of
// their own and replace the calls that cannot be varied under Wine.
struct StartupOptions {
    std::wstring appFolder;     // empty: the executable's folder
    AppFolderBases folderBases; // empty members: the platform's folders
    std::wstring commandLine;   // used when useProcessCommandLine is false
    bool useProcessCommandLine = true;
    IMessageBoxSink* messageSink = nullptr; // null: the real message box
    std::function<bool()> isAdministrator;  // null: the access token is asked
    PrinterSelectFactory printerDialog;     // null: the real printer selection dialog
    std::wstring commLibrary = kKqCommLibrary;
    std::wstring prtInfMgrLibrary = kPrtInfMgrLibrary; // the product id without engine 1
    bool showSplash = true;
    Clock* clock = nullptr;      // the printer's waits at start-up; null: the system clock
    PaneFactories panes;         // empty members: the panes the shell has
    BackupExporter exportBackup; // empty: the backup library's export
};

// Process exit codes.
inline constexpr int kExitNormal = 1;
inline constexpr int kExitBadPortName = 5; // settings-file mode only

class CKQUtilApp : public fw::App, public IRequestApp {
public:
    explicit CKQUtilApp(StartupOptions options = {});
    ~CKQUtilApp() override;

    bool InitInstance() override;
    int ExitInstance() override;

    int32_t GetService(uint32_t type, void** out) override;
    int32_t Reserved(intptr_t, intptr_t) override { return 0; }

    // For tests and the main frame.
    AppData& Data() { return data_; }
    KQResult CommStatus() const { return commStatus_; }
    CPluginDataMgr& PluginData() { return pluginData_; }
    CModelInfoManager& Model() { return model_; }
    CEngineManager& Engines() { return engines_; }
    CExtCommandLineInfo& CommandLine() { return cmdLine_; }
    CAppInfo& AppInfo() { return appInfo_; }
    bool HoldsEngine(int32_t type) const;
    // The main window once start-up has made it, else null.
    CMainFrame* MainFrame() const;
    // The wireless-LAN restore record (saved at start-up, used at exit).
    WlanRestoreRecord& WlanRestore() { return wlan_; }
    // The figures of the device-information wait of the model match (direct-port mode).
    static DeviceInfoWaitRule ModelMatchWaitRule();

    // The single-instance mutex's name and the window property that marks a
    // running instance's window (base/instance_property.h).
    static std::wstring MutexName(const std::wstring& modelText);
    static std::wstring InstanceProperty(const std::wstring& modelName);

private:
    bool Refuse(const std::wstring& text);
    bool InitBeforePrinter();
    bool ChoosePrinter(IPrinterSelectDialog& dlg);
    bool ChooseDirectPort(IPrinterSelectDialog& dlg);
    void MatchModelToPrinter();
    Clock& WaitClock() const;
    void BindEngines();
    void DrainReceivePath();
    void ReadProductId();
    void SetCapabilityFlags();
    bool SingleInstanceCheck();
    std::wstring ModelText();
    std::wstring PrinterSelectMessage3();
    std::wstring SettingIni() const;
    void WriteCouponMarker(const wchar_t* value);
    void StartSplash();
    void CloseSplash();
    bool AutoRestoreAndSave() const;
    void CreateDocTemplate();
    bool OpenMainWindow();
    bool RunAddPort(HWND owner, const std::wstring& caption, PortDescriptor& port);

    StartupOptions options_;

    int exitCode_ = 0;
    AppData data_{};
    CPluginDataMgr pluginData_;
    KQResult commStatus_ = kKqcNotLoaded;
    CRITICAL_SECTION commLock_{};
    bool commLockReady_ = false;
    CKQCEx* comm_ = nullptr;
    CSplash* splash_ = nullptr;
    CLangResMgr langMgr_;
    kq::Handle mutex_;
    CEngineManager engines_;
    IDeviceInfoManager* deviceInfo_ = nullptr;
    ICustomizeValueManager* customize_ = nullptr;
    IRealTimeCmdManager* realtime_ = nullptr;
    CExtCommandLineInfo cmdLine_;
    CMessageBox messageBox_;
    CAppInfo appInfo_;
    CModelInfoManager model_;
    CLocalizeManager localize_;
    CConnectionManager connection_;
    WlanRestoreRecord wlan_;
    std::unique_ptr<fw::SingleDocTemplate> docTemplate_;
};

// The administrator check on the thread's (or else the process's) access token.
bool IsAdministrator();

} // namespace kq
