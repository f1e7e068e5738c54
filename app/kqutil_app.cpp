/*
 * The application object. It owns the services (command line, message box, application info, model
 * information, engines, plugin data, localisation and connection) and hands them out through
 * GetService. InitInstance reads the command line, model, folders and settings, then binds the
 * communication library unless in offline-file mode and binds the engines. The printer-selection
 * dialog then builds the record data_, and the chosen printer's setting file is restored before
 * the main window opens. ExitInstance releases the engines before terminating the library,
 * restores a switched wireless network, saves the setting file and removes the temporary folder.
 * StartupOptions lets tests replace the folder, message sink, command line, administrator check
 * and printer dialog.
 */
#include "app/kqutil_app.h"

#include <commctrl.h>

#include "app/app_settings.h"
#include "app/splash.h"
#include "base/trace.h"
#include "base/bounded.h"
#include "base/text.h"
#include "extools/tool_paths.h"
#include "kq/model_info.h"
#include "ports/add_port_dlg.h"
#include "select/printer_select_dlg.h"
#include "wlan/wlan_client.h"

namespace kq {

namespace {

constexpr wchar_t kReinstall[] = L"Could not find the required files.\nPlease reinstall.";
constexpr wchar_t kNotAdministrator[] = L"You must have Administrator rights to run this software.";
constexpr wchar_t kAppScreen[] = L"KQ_UTILITY_APP";

// An empty appFolder means the folder of the running executable. Otherwise the given folder and
// bases are used.
CAppInfo MakeAppInfo(const StartupOptions& o) {
    if (o.appFolder.empty()) return CAppInfo();
    return CAppInfo(o.appFolder, o.folderBases);
}

IMessageBoxSink& SinkOf(const StartupOptions& o) {
    // A given sink replaces the platform message box.
    return o.messageSink ? *o.messageSink : PlatformMessageBoxSink();
}

} // namespace

CKQUtilApp::CKQUtilApp(StartupOptions options)
    : options_(std::move(options)), messageBox_(SinkOf(options_)), appInfo_(MakeAppInfo(options_)),
      connection_(options_.commLibrary.c_str()) {
    // The product-name query reaches the model information and the engines through the services.
    connection_.SetRequestApp(this);
    // A busy printer is asked again for its name, with the add-port proof's figures.
    connection_.SetDeviceInfoLoad([this](IDeviceInfoManager& engine) {
        return WaitForDeviceInfo(engine, ports::ValidationNameWaitRule(), WaitClock());
    });
    data_.reservedByte = 1;
    localize_.SetFolder(L"");
    // Until InitBeforePrinter reads SETTING.INI, localisation has no folder and uses 0x0409 both
    // as the language and as the fallback.
    localize_.SetLanguage(0x0409);
    localize_.SetFallback(0x0409);
}

CKQUtilApp::~CKQUtilApp() {
    // Members are destroyed in the reverse order of the member table, the
    // connection manager (and KQComm.dll) before the engine registry: engines
    // that still hold the library's interface are finalised here first.
    engines_.UnloadAll();
    CSplash::CloseAndWait(&splash_, 2000);
    // The flag keeps the lock from being deleted when start-up stopped before creating it, or when
    // ExitInstance has already deleted it.
    if (commLockReady_) ::DeleteCriticalSection(&commLock_);
}

int32_t CKQUtilApp::GetService(uint32_t type, void** out) {
    void* service = nullptr;
    switch (type) {
    case kServiceComm:
        // Offline-file mode and an unbound library both answer null.
        service = (cmdLine_.GetStartMode() == kStartOfflineFile || comm_ == nullptr)
                      ? nullptr
                      : static_cast<IKQCommEx*>(comm_);
        break;
    case kServiceCommandLine:
        service = static_cast<ICommandLineInfo*>(&cmdLine_);
        break;
    case kServiceMessageBox:
        service = static_cast<IMessageBox*>(&messageBox_);
        break;
    case kServiceEngines:
        service = static_cast<IEngineManager*>(&engines_);
        break;
    case kServiceAppInfo:
        service = static_cast<IAppInfo*>(&appInfo_);
        break;
    case kServiceModelInfo:
    case kServiceModelInfo2:
        service = static_cast<IModelInfoManager*>(&model_);
        break;
    case kServicePluginData:
        service = static_cast<IPluginDataMgr*>(&pluginData_);
        break;
    case kServiceSelectedPort:
        service = &data_.selected;
        break;
    case kServiceLocalize:
        service = static_cast<ILocalizeManager*>(&localize_);
        break;
    case kServiceConnection:
        service = static_cast<IConnectionManager*>(&connection_);
        break;
    case kServiceRequestApp:
        service = static_cast<IRequestApp*>(this);
        break;
    // Unknown types return 0 without touching *out, while known types write even a null service.
    default:
        return 0;
    }
    if (out != nullptr) *out = service;
    return 0;
}

bool CKQUtilApp::Refuse(const std::wstring& text) {
    // Refuse always answers false, so a start-up step can end with "return Refuse(...)".
    messageBox_.Show(nullptr, kMsgWarning, text.c_str(), nullptr);
    return false;
}

std::wstring CKQUtilApp::SettingIni() const {
    return std::wstring(FixedText(data_.appFolder)) + L"SETTING.INI";
}

std::wstring CKQUtilApp::ModelText() {
    std::string text;
    model_.GetCodeValue(model_code::kModelName, text, nullptr);
    return Utf8ToWide(text);
}

bool CKQUtilApp::HoldsEngine(int32_t type) const {
    switch (type) {
    case kEngineDeviceInfo:
        return deviceInfo_ != nullptr;
    case kEngineCustomizeValue:
        return customize_ != nullptr;
    case kEngineRealTimeCmd:
        return realtime_ != nullptr;
    default:
        return false;
    }
}

bool CKQUtilApp::AutoRestoreAndSave() const {
    const int32_t mode = cmdLine_.Fields().startMode;
    // True for an interactive start without a d switch, and for offline-file mode. These are the
    // modes whose setting file is restored at start and saved at exit.
    return (cmdLine_.InterfaceSelection() == 0 && mode == kStartInteractive) ||
           mode == kStartOfflineFile;
}

void CKQUtilApp::WriteCouponMarker(const wchar_t* value) {
    std::wstring work(FixedText(data_.workFolder));
    // Without a work folder no marker is written.
    if (work.empty()) return;
    ::WritePrivateProfileStringW(L"Coupon", L"Execute", value,
                                 extools::CouponMarkerPath(work).c_str());
}

void CKQUtilApp::StartSplash() {
    if (options_.showSplash) CSplash::Start(&splash_);
}

void CKQUtilApp::CloseSplash() {
    CSplash::CloseAndWait(&splash_, 2000);
}

// Everything of start-up up to the printer choice.
bool CKQUtilApp::InitBeforePrinter() {
    INITCOMMONCONTROLSEX icc{sizeof icc, 0xFF};
    ::InitCommonControlsEx(&icc);
    // The caption is set before any check can refuse, so every refusal message carries the utility
    // name.
    messageBox_.SetDefaultCaption(appInfo_.GetUtilityName());
    CreateDocTemplate();

    if (options_.useProcessCommandLine) {
        ParseCommandLine(cmdLine_, ::GetCommandLineW());
    } else {
        // The test path puts a program name in front, because SplitCommandLine drops the first
        // argument. Every argument is then passed with isLast false.
        for (const auto& arg :
             SplitCommandLine((L"KQUtility.exe " + options_.commandLine).c_str())) {
            bool isSwitch = !arg.empty() && (arg[0] == L'-' || arg[0] == L'/');
            cmdLine_.ParseParam(isSwitch ? arg.c_str() + 1 : arg.c_str(), isSwitch, false);
        }
    }

    model_.SetFolder(appInfo_.GetPath(0));
    // A failed model load refuses start-up before the single-instance and administrator checks
    // run.
    if (!model_.LoadModel(appInfo_.GetModelName())) return Refuse(kReinstall);
    if (!SingleInstanceCheck()) return false;
    bool admin = options_.isAdministrator ? options_.isAdministrator() : IsAdministrator();
    if (!admin) return Refuse(kNotAdministrator);

    ::InitializeCriticalSection(&commLock_);
    commLockReady_ = true;
    data_.commLock = &commLock_;

    // The result is not used. Folders that could not be made come back empty and are copied as
    // empty texts.
    appInfo_.CreateFolders();
    const std::wstring appFolder = appInfo_.GetPath(0);
    CopyBounded(data_.appFolder, std::wstring_view(appFolder));
    CopyBounded(data_.langFolder, std::wstring_view(appFolder + L"LANG"));
    CopyBounded(data_.workFolder, std::wstring_view(appInfo_.GetPath(1)));
    CopyBounded(data_.tempFolder, std::wstring_view(appInfo_.GetPath(2)));
    pluginData_.SetDisplayName(appInfo_.GetUtilityName());
    const std::wstring settingIni = SettingIni();

    int32_t width = 0;
    model_.GetIntByCode(0x106, &width, nullptr, 0);
    data_.paperWidth = width;
    int32_t dpi = 180;
    model_.GetIntByCode(model_code::kDpi, &dpi, nullptr, 0);
    data_.resolution = dpi;
    // These defaults hold until the printer settings file or the dialog's record replaces them.
    data_.paperSize = 6;

    // Settings-file mode takes the record from the file named by mC. Other modes first load the
    // printer registry from the work folder and then copy the command line into the record.
    if (cmdLine_.GetStartMode() == kStartSettingsFile) {
        ReadPrinterSettingsFile(cmdLine_.SettingsFilePath(), !cmdLine_.QueueName().empty(), data_);
    } else {
        const std::wstring work(FixedText(data_.workFolder));
        pluginData_.LoadPrinterRegistry(work, work);
        CopyCommandLineToAppData(cmdLine_, data_);
    }

    // The language is read after either branch, so it is set whichever mode ran.
    ReadLanguageSetting(settingIni, data_);
    localize_.SetFolder(std::wstring(FixedText(data_.langFolder)));
    localize_.SetLanguage(data_.langId);
    if (!localize_.PrepareScreen(kAppScreen, langMgr_)) return Refuse(kReinstall);

    data_.workText[0] = L'\0';
    data_.pluginData = &pluginData_;
    ReadFeatureSwitches(settingIni, data_);
    data_.reserved2 = 0;
    data_.reserved3a = 3;
    data_.reserved3b = 3;

    // The marker is set to 1 here and back to 0 at the end of ExitInstance.
    WriteCouponMarker(L"1");
    ReadSupportedInterfaces(
        settingIni, appInfo_.InfoFile(),
        LanguageFilePortAddTexts(std::wstring(FixedText(data_.langFolder)), data_.langId), data_);

    // Offline-file mode leaves comm_ null, so GetService and BindEngines pass no communication
    // interface.
    if (cmdLine_.GetStartMode() != kStartOfflineFile) {
        comm_ = &connection_.Binding();
        if (comm_->IsLoaded()) {
            // Only d selections 1 to 4 reach the library as the caller; anything else is passed as
            // 0.
            int32_t caller = (data_.ifSelect >= 1 && data_.ifSelect <= 4) ? data_.ifSelect : 0;
            comm_->KQC_SetCaller(caller);
            comm_->KQC_SetModelType(0);
        }
    }
    BindEngines();
    // The network to go back to, should the simple-AP setup switch it.
    wlan::SaveConnection(wlan_);
    return true;
}

bool CKQUtilApp::RunAddPort(HWND owner, const std::wstring& caption, PortDescriptor& port) {
    AddPortServices services;
    services.requestApp = this;
    services.messageBox = &messageBox_;
    services.wlanRestore = &wlan_;
    return RunAddPortDialog(owner, caption, services, port);
}

void CKQUtilApp::BindEngines() {
    IKQCommEx* comm = nullptr;
    GetService(kServiceComm, reinterpret_cast<void**>(&comm));
    engines_.SetCommInterface(comm);
    engines_.SetEngineFolder(appInfo_.GetPath(0));
    void* m = nullptr;
    // In offline-file mode the device information engine is never asked for, so deviceInfo_ stays
    // null.
    if (cmdLine_.GetStartMode() != kStartOfflineFile &&
        engines_.GetEngine(kEngineDeviceInfo, &m) == kEngineOk)
        deviceInfo_ = static_cast<IDeviceInfoManager*>(m);
    if (engines_.GetEngine(kEngineCustomizeValue, &m) == kEngineOk)
        customize_ = static_cast<ICustomizeValueManager*>(m);
    if (engines_.GetEngine(kEngineRealTimeCmd, &m) == kEngineOk)
        realtime_ = static_cast<IRealTimeCmdManager*>(m);
    data_.engines = &engines_;
}

bool CKQUtilApp::InitInstance() {
    BeginWaitCursor();
    // EndWait ends the wait cursor on every return, the early false returns included.
    struct EndWait {
        CKQUtilApp* app;
        ~EndWait() { app->EndWaitCursor(); }
    } endWait{this};
    Trace(L"CKQUtilApp::InitInstance in");

    if (!InitBeforePrinter()) return false;

    Trace(L"CPrinterSelectDlg dlg");
    PrinterSelectContext ctx;
    ctx.requestApp = this;
    ctx.messageBox = &messageBox_;
    ctx.commandLine = &cmdLine_;
    ctx.appInfo = &appInfo_;
    ctx.modelInfo = &model_;
    ctx.connection = &connection_;
    ctx.comm = comm_;
    ctx.deviceInfo = deviceInfo_;
    ctx.customizeValue = customize_;
    ctx.realTimeCmd = realtime_;
    ctx.wlanRestore = &wlan_;
    ctx.localize = &localize_;
    ctx.clock = &WaitClock();
    ctx.addPort = [this](HWND owner, const std::wstring& caption, PortDescriptor& port) {
        return RunAddPort(owner, caption, port);
    };
    std::unique_ptr<IPrinterSelectDialog> dlg = options_.printerDialog
                                                    ? options_.printerDialog(data_, ctx)
                                                    : CreatePrinterSelectDialog(data_, ctx);
    if (!dlg) return false;

    const int32_t mode = cmdLine_.GetStartMode();
    if (mode == kStartDriver) {
        // A driver start gives the dialog the driver name from AppInfo.ini and, when q carried
        // one, the queue to match.
        dlg->SetDriverName(appInfo_.GetDriverName());
        if (!cmdLine_.QueueName().empty()) dlg->SetDriverPrinter(cmdLine_.QueueName());
    }
    if (!ChoosePrinter(*dlg)) return false;

    commStatus_ =
        mode == kStartOfflineFile ? static_cast<KQResult>(0x80000005u) : dlg->CommTestResult();
    // The dialog's record replaces data_ as a whole, so the communication pointer and the language
    // are set again afterwards.
    data_ = dlg->Record();
    data_.comm = comm_ ? comm_->AsCommEx() : nullptr;
    localize_.SetLanguage(data_.langId);
    // A driver start whose record has no queue name takes the name the dialog matched.
    if (mode == kStartDriver && data_.queueName[0] == L'\0')
        CopyBounded(data_.queueName, std::wstring_view(dlg->GetMatchedQueueName()));
    dlg.reset();

    DrainReceivePath();
    ReadProductId();
    SetCapabilityFlags();

    // The screen is prepared again because the chosen record may carry another language.
    if (!localize_.PrepareScreen(kAppScreen, langMgr_)) {
        CloseSplash();
        return Refuse(kReinstall);
    }

    // The printer information block is the shell's: registered before the
    // setting file is restored, so the block saved in an earlier run shows
    // until this run's first read replaces it.
    if (pluginData_.FindIndex(kPrinterInfoBlockId) < 0) {
        const PluginBlockDesc info{kPrinterInfoBlockId, kPrinterInfoBlockKind, 0,
                                   kPrinterInfoBlockSize};
        pluginData_.Register(&info);
    }
    if (AutoRestoreAndSave()) {
        std::wstring file =
            pluginData_.GetSettingFile(std::wstring(FixedText(data_.selected.port.printerName)),
                                       std::wstring(FixedText(data_.selected.port.portName)));
        if (!file.empty()) pluginData_.LoadFromFile(file);
    }

    if (!OpenMainWindow()) return false;
    Trace(L"CKQUtilApp::InitInstance out");
    return true;
}

void CKQUtilApp::DrainReceivePath() {
    if (comm_ == nullptr || !comm_->IsLoaded()) return;
    // Bounded: a library that keeps answering 0 cannot hold start-up here.
    uint8_t buffer[256];
    // The loop stops at the first error or empty read, and reads at most 64 × 256 = 16384 bytes.
    for (int reads = 0; reads < 64; ++reads) {
        uint32_t count = 0;
        if (comm_->Read(buffer, sizeof buffer, &count, 2) != 0 || count == 0) break;
    }
}

int CKQUtilApp::ExitInstance() {
    // Held engines are released and unloaded before KQC_Terminate runs below.
    if (deviceInfo_) engines_.ReleaseEngine(kEngineDeviceInfo);
    if (customize_) engines_.ReleaseEngine(kEngineCustomizeValue);
    if (realtime_) engines_.ReleaseEngine(kEngineRealTimeCmd);
    deviceInfo_ = nullptr;
    customize_ = nullptr;
    realtime_ = nullptr;
    // Engines somebody still holds are finalised now, while the communication
    // library they were given is loaded and before it is terminated.
    engines_.UnloadAll();

    if (connection_.Binding().IsLoaded()) connection_.Binding().KQC_Terminate();

    // No window is left to tell the operator: a failure is traced (the diagnostic
    // line of the wireless layer says which call failed).
    if (wlan_.switched && wlan_.saved && wlan::RestoreConnection(wlan_) != wlan::kConnectDone)
        Trace(L"CKQUtilApp::ExitInstance previous wireless network not restored");

    if (AutoRestoreAndSave()) {
        const std::wstring work(FixedText(data_.workFolder));
        const std::wstring device(FixedText(data_.selected.port.printerName));
        const std::wstring port(FixedText(data_.selected.port.portName));
        // A printer without a device name has no setting file of its own.
        if (!work.empty() && !device.empty()) {
            // The registry is written only after the setting file has been saved.
            pluginData_.AddPrinter(work, device, port);
            std::wstring file = pluginData_.GetSettingFile(device, port);
            if (!file.empty()) {
                // Offline-file mode sets save flag 1 before writing.
                if (cmdLine_.GetStartMode() == kStartOfflineFile) pluginData_.SetSaveFlag(1);
                if (pluginData_.SaveToFile(file, 0x10000, 0x10000, WideToUtf8(ModelText())))
                    pluginData_.SavePrinterRegistry(work);
            }
        }
    }

    // Only a single-instance run tries to remove the temporary folder, and RemoveDirectoryW
    // removes only an empty folder.
    if (!cmdLine_.MultipleInstances() && data_.tempFolder[0] != L'\0')
        ::RemoveDirectoryW(data_.tempFolder);
    CloseSplash();
    if (commLockReady_) {
        ::DeleteCriticalSection(&commLock_);
        commLockReady_ = false;
        data_.commLock = nullptr;
    }
    mutex_.reset();
    WriteCouponMarker(L"0");
    // Only settings-file mode returns exitCode_; every other mode exits with kExitNormal.
    return cmdLine_.GetStartMode() == kStartSettingsFile ? exitCode_ : kExitNormal;
}

} // namespace kq
