/*
 * Hosts the setting-screen plug-ins in a test without the whole utility. ScreenHost fills an
 * application record, a service table and a main frame. Online, it opens a virtual KQ-R80 over its
 * pipe; offline, it runs in the file mode with no printer. Start must succeed before Open, which
 * loads a DLL from the distribution folder, binds its exports, starts it in the frame's content
 * pane and makes it current. The control helpers drive a screen's lists, combo boxes and buttons
 * with the messages a user's actions send, and Block and Entry read back what the screens stored
 * in the plug-in data manager.
 */
#include "screen_host.h"

#include <algorithm>
#include <filesystem>

#include "base/bounded.h"
#include "base/text.h"
#include "comm/comm_state_dlg.h"
#include "fw/gui_util.h"
#include "standins/plugins/common/setting_list_ids.h"

namespace kq::test {

namespace {

// The sample KQ-R80's settings (data/vprinter.json), as its model lists them.
VirtualPrinterOptions R80Options() {
    VirtualPrinterOptions o;
    // With TCP off, the printer is reached only through its pipe device, which Start opens.
    o.tcp = false;
    o.customizeJson = R"({"1": 5, "2": 0, "3": 6, "5": 0, "6": 1, "8": 0, "9": 30, "10": 0})";
    o.extraJson =
        R"("memory_switches": {"1": 0, "2": 0, "3": 0, "4": 0, "5": 8, "6": 0, "7": 0, "8": 0})";
    return o;
}

// Each call makes a folder unique to the process and the call, e.g. kqscreens-1234-1 and then
// kqscreens-1234-2 in process 1234.
std::wstring NewTempFolder() {
    static int made = 0;
    wchar_t temp[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, temp);
    std::wstring folder = std::wstring(temp) + L"kqscreens-" +
                          std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(++made);
    ::CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

} // namespace

// Answers the services the host owns itself and passes every other type to TestServices. For each
// type it answers it returns 0, also when out is null. Before Start attaches the record, a
// selected-port request returns 0 and leaves *out untouched.
int32_t ScreenServices::GetService(uint32_t type, void** out) {
    void* s = nullptr;
    switch (type) {
    case kServiceEngines:
        s = static_cast<IEngineManager*>(&engines);
        break;
    case kServiceModelInfo:
    case kServiceModelInfo2:
        s = static_cast<IModelInfoManager*>(&models);
        break;
    case kServicePluginData:
        s = static_cast<IPluginDataMgr*>(data.get());
        break;
    case kServiceSelectedPort:
        if (!record) return 0;
        s = &record->selected;
        break;
    default:
        return TestServices::GetService(type, out);
    }
    if (out) *out = s;
    return 0;
}

// ------------------------------------------------------------------ module

PluginModule::PluginModule(const std::wstring& file) {
    // The X-macro resolves each export named in KQ_PLUGIN_EXPORTS into the member of the same
    // name. An export the DLL lacks stays null, and Bound reports that.
    module = ::LoadLibraryW((DistFolder() + file).c_str());
    if (!module) return;
#define KQ_TEST_BIND(name, result, params)                                                         \
    name = reinterpret_cast<PFN_##name>(reinterpret_cast<void*>(::GetProcAddress(module, #name)));
    KQ_PLUGIN_EXPORTS(KQ_TEST_BIND)
#undef KQ_TEST_BIND
}

PluginModule::~PluginModule() {
    // Finalizes before FreeLibrary so that the plug-in's finalize runs while its code is still
    // mapped.
    Finalize();
    if (module) ::FreeLibrary(module);
}

// True only when the library loaded and every listed export resolved.
bool PluginModule::Bound() const {
    bool all = module != nullptr;
#define KQ_TEST_CHECK(name, result, params) all = all && name != nullptr;
    KQ_PLUGIN_EXPORTS(KQ_TEST_CHECK)
#undef KQ_TEST_CHECK
    return all;
}

// Initialize must succeed before anything else is called. The plug-in's info is registered only
// when its block id is unknown, and defaults are requested only when that registration returns 0;
// defaultsAsked counts those requests. A show query answering 1 or 0 yields 0, and any other
// answer is returned, which makes Open fail.
int32_t PluginModule::Start(HWND frame, HWND pane, AppData& record, IPluginDataMgr& data) {
    const int32_t rc = FORMVIEWDLL_Initialize(frame, pane, &record);
    if (rc != 0) return rc;
    initialized = true;
    PluginInfo info{};
    FORMVIEWDLL_GetPluginInfo(&info);
    if (data.FindIndex(info.blockId) < 0 && data.RegisterInfo(&info) == 0) {
        FORMVIEWDLL_SetDefaltDataToPluginDataMgr(info.blockId);
        ++defaultsAsked;
    }
    int32_t count = -1;
    FORMVIEWDLL_GetDependPluginData(nullptr, &count);
    const int32_t show = FORMVIEWDLL_CallFunction(kFnShowQuery, 0);
    return show == 1 ? 0 : show;
}

void PluginModule::Finalize() {
    // The initialized flag makes the plug-in's finalize run at most once across explicit calls and
    // the destructor, and never after a failed Initialize.
    if (initialized && FORMVIEWDLL_Finalize) FORMVIEWDLL_Finalize();
    initialized = false;
}

// --------------------------------------------------------------- controls

std::wstring ListText(HWND view, int list, int row, int column) {
    wchar_t text[256] = {};
    LVITEMW item{};
    // LVM_GETITEMTEXT takes the row in wParam and the column in iSubItem; cell texts longer than
    // the 256-character buffer come back cut.
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = 256;
    ::SendMessageW(::GetDlgItem(view, list), LVM_GETITEMTEXTW, static_cast<WPARAM>(row),
                   reinterpret_cast<LPARAM>(&item));
    return text;
}

// Compares column 1 exactly and returns the first matching row, or -1.
int FindRow(HWND view, int list, const std::wstring& name) {
    const int rows =
        static_cast<int>(::SendMessageW(::GetDlgItem(view, list), LVM_GETITEMCOUNT, 0, 0));
    for (int r = 0; r < rows; ++r)
        if (ListText(view, list, r, 1) == name) return r;
    return -1;
}

// On a state change the list view notifies its parent with LVN_ITEMCHANGED, which is how the
// screen sees the chosen row.
bool ChooseRow(HWND view, int list, const std::wstring& name) {
    const int row = FindRow(view, list, name);
    if (row < 0) return false;
    LVITEMW item{};
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    item.state = LVIS_SELECTED | LVIS_FOCUSED;
    ::SendMessageW(::GetDlgItem(view, list), LVM_SETITEMSTATE, static_cast<WPARAM>(row),
                   reinterpret_cast<LPARAM>(&item));
    return true;
}

std::wstring SettingValue(HWND view, const std::wstring& setting) {
    const int row = FindRow(view, IDC_SET_LIST, setting);
    // "(no row)" makes a failed comparison in a test show that the row is missing, not an empty
    // value.
    return row < 0 ? L"(no row)" : ListText(view, IDC_SET_LIST, row, 2);
}

bool ChooseSetting(HWND view, const std::wstring& setting, const std::wstring& value) {
    // Short-circuits, so the value combo is touched only when the setting's row was found.
    return ChooseRow(view, IDC_SET_LIST, setting) && ChooseComboText(view, IDC_SET_VALUE, value);
}

// CB_FINDSTRINGEXACT searches from the start without regard to case. CB_SETCURSEL sends no
// notification, so CBN_SELCHANGE is sent by hand, as a user's choice would send it.
bool ChooseComboText(HWND view, int combo, const std::wstring& text) {
    HWND box = ::GetDlgItem(view, combo);
    const LRESULT at = ::SendMessageW(box, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                      reinterpret_cast<LPARAM>(text.c_str()));
    if (at < 0) return false;
    ::SendMessageW(box, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
    ::SendMessageW(view, WM_COMMAND, MAKEWPARAM(combo, CBN_SELCHANGE),
                   reinterpret_cast<LPARAM>(box));
    return true;
}

// Sends BN_CLICKED with the button's handle, as a real click reports it.
void Click(HWND view, int button) {
    ::SendMessageW(view, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                   reinterpret_cast<LPARAM>(::GetDlgItem(view, button)));
}

std::wstring ItemText(HWND view, int id) {
    wchar_t text[512] = {};
    ::GetWindowTextW(::GetDlgItem(view, id), text, 512);
    return text;
}

bool WaitFor(const std::function<bool()>& done, DWORD ms) {
    return kqtest::PumpUntil(done, ms);
}

// ------------------------------------------------------------------- host

namespace {
VirtualPrinterOptions HostPrinterOptions(const ScreenHostOptions& options) {
    VirtualPrinterOptions o = R80Options();
    // A restartMs of zero keeps the printer's own default.
    if (options.restartMs) o.restartMs = options.restartMs;
    return o;
}
} // namespace

// The printer and the services take their settings from the parameter, and options_ keeps it for
// Start.
ScreenHost::ScreenHost(ScreenHostOptions options)
    : printer(HostPrinterOptions(options)), services(options.commandLine),
      options_(std::move(options)) {}

// Plug-ins are finalized while the frame still exists, then the frame goes, then the connection.
// The lock is deleted only when Start initialized it, and the temporary folder is removed with its
// errors ignored.
ScreenHost::~ScreenHost() {
    CloseAll();
    frame.frame.reset();
    if (options_.online) manager.Disconnect();
    if (record->commLock) ::DeleteCriticalSection(&lock);
    if (!tempFolder_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(std::filesystem::path(tempFolder_), ec);
    }
}

bool ScreenHost::Start() {
    // The record gets its lock, the English language files, the data manager, the engines and a
    // fresh temporary folder before the model loads.
    AppData& r = *record;
    ::InitializeCriticalSection(&lock);
    r.commLock = &lock;
    CopyBounded(r.langFolder, std::wstring_view(DistFolder() + L"LANG"));
    r.langId = 0x0409;
    r.pluginData = services.data.get();
    r.engines = &services.engines;
    services.record = &r;
    tempFolder_ = NewTempFolder();
    CopyBounded(r.tempFolder, std::wstring_view(tempFolder_));
    CopyBounded(r.printerName, L"KQ-R80");
    services.models.SetFolder(DistFolder().c_str());
    if (!services.models.LoadModel(options_.model.c_str())) {
        error_ = "model not loaded";
        return false;
    }
    std::wstring engines = DistFolder();
    // Drops the separator DistFolder ends with (other paths append names straight to it) to form
    // the engine folder.
    engines.pop_back();
    services.engines.SetEngineFolder(engines);
    MainFrameEnv env;
    // A 10 poll interval and a minimum shown time of 0 keep the communication dialog from holding
    // tests up.
    env.prepareCommDialog = [](CCommStateDlg& dlg) {
        dlg.SetPollInterval(10);
        dlg.SetMinimumShown(0);
    };
    if (options_.online) {
        if (!printer.Start()) {
            error_ = printer.error();
            return false;
        }
        r.selected.ifKind = kIfPortText;
        PortDescriptor& port = r.selected.port;
        port.fromTextA = -1;
        port.fromTextB = -1;
        port.fromPortText = 1;
        // The port is given by its device path, the virtual printer's pipe.
        CopyBounded(port.devicePath, std::wstring_view(Utf8ToWide(printer.pipeDevice())));
        if (manager.SelectAndOpen(&port, 1) != 0) {
            error_ = "the printer's port does not open";
            return false;
        }
        r.comm = manager.Binding().AsCommEx();
        services.engines.SetCommInterface(r.comm);
        env.comm = &manager.Binding();
    } else {
        r.startMode = 7; // the offline file mode: no printer
        services.engines.SetCommInterface(nullptr);
    }
    // A non-negative startMode option overrides both the online default and the offline mode 7.
    if (options_.startMode >= 0) r.startMode = options_.startMode;
    if (!frame.Create(services, record.get(), std::move(env))) {
        error_ = "no main frame";
        return false;
    }
    return true;
}

PluginModule* ScreenHost::Open(const std::wstring& file) {
    // When the exports are missing or Start fails, the module is freed here and null is returned;
    // only started modules are kept and made current.
    auto module = std::make_unique<PluginModule>(file);
    if (!module->Bound()) return nullptr;
    if (module->Start(frame.hwnd(), frame.frame->ContentPane(), *record, *services.data) != 0)
        return nullptr;
    PluginModule* m = module.get();
    modules.push_back(std::move(module));
    MakeCurrent(m);
    return m;
}

void ScreenHost::MakeCurrent(PluginModule* module) {
    // Leave goes to the previous screen before Enter goes to the new one; making the current
    // module current again sends Enter alone.
    if (current && current != module) current->FORMVIEWDLL_ChangeMenuState(kMenuStateLeave);
    current = module;
    module->FORMVIEWDLL_ChangeMenuState(kMenuStateEnter);
}

void ScreenHost::CloseAll() {
    // Finalizes in reverse order of opening.
    for (auto it = modules.rbegin(); it != modules.rend(); ++it)
        (*it)->Finalize();
    modules.clear();
    current = nullptr;
}

std::vector<screens::SettingEntry> ScreenHost::Block(int32_t blockId) const {
    screens::SettingBlockImage image{};
    // Any failed read gives an empty list. Otherwise the count is clamped to kMaxSettingEntries,
    // so a larger stored count cannot read past the image.
    if (services.data->ReadBlock(blockId, &image, sizeof image) != 0) return {};
    const uint32_t n = std::min<uint32_t>(image.count, screens::kMaxSettingEntries);
    return std::vector<screens::SettingEntry>(image.entries, image.entries + n);
}

std::optional<screens::SettingEntry> ScreenHost::Entry(int32_t blockId, uint32_t key) const {
    // Returns the first entry with the key, or nullopt when the key is absent or the block cannot
    // be read.
    for (const auto& e : Block(blockId))
        if (e.key == key) return e;
    return std::nullopt;
}

} // namespace kq::test
