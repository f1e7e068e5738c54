#pragma once
// A host for the installed setting-screen modules, as the shell hosts them:
// the module loaded by LoadLibraryW from the installation folder and driven
// through its FORMVIEWDLL_ entry points, inside a real main frame (with
// recording panes), with the real engine registry, model information and
// plug-in data manager, and, when online, a virtual printer KQ-R80 opened
// through KQComm.dll.

#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/recording_panes.h"
#include "comm/connection_manager.h"
#include "engines/engine_manager.h"
#include "kq/plugin_exports.h"
#include "model/model_info_manager.h"
#include "plugin/plugin_data_mgr.h"
#include "standins/plugins/common/setting_values.h"
#include "installed_folder.h"
#include "vprinter/vprinter_fixture.h"

namespace kq::test {

// The services of the shell a screen asks the main frame for.
class ScreenServices : public TestServices {
public:
    explicit ScreenServices(const std::wstring& commandLine = L"") : TestServices(commandLine) {}
    CEngineManager engines;
    CModelInfoManager models;
    std::unique_ptr<CPluginDataMgr> data = std::make_unique<CPluginDataMgr>();
    AppData* record = nullptr; // service 9 hands out its selected port
    int32_t GetService(uint32_t type, void** out) override;
};

// One installed module, bound by the names of the plug-in contract.
class PluginModule {
public:
    explicit PluginModule(const std::wstring& file);
    ~PluginModule();
    PluginModule(const PluginModule&) = delete;
    PluginModule& operator=(const PluginModule&) = delete;

    bool Bound() const;
    // The shell's start of a menu entry: Initialize; its block, registered
    // with the module's defaults unless the data manager has it already; the
    // show query. Initialize's result, or the show query's when not 1.
    int32_t Start(HWND frame, HWND pane, AppData& record, IPluginDataMgr& data);
    void Finalize();
    HWND View() const { return FORMVIEWDLL_GetActiveView ? FORMVIEWDLL_GetActiveView() : nullptr; }
    HWND Item(int id) const { return ::GetDlgItem(View(), id); }

    HMODULE module = nullptr;
    bool initialized = false;
    int32_t defaultsAsked = 0;
#define KQ_TEST_PLUGIN_MEMBER(name, result, params) PFN_##name name = nullptr;
    KQ_PLUGIN_EXPORTS(KQ_TEST_PLUGIN_MEMBER)
#undef KQ_TEST_PLUGIN_MEMBER
};

// Operating a screen's controls as the operator does, by messages.
std::wstring ListText(HWND view, int list, int row, int column);
int FindRow(HWND view, int list, const std::wstring& name); // by the second column; -1 none
bool ChooseRow(HWND view, int list, const std::wstring& name);
bool ChooseComboText(HWND view, int combo, const std::wstring& text); // CBN_SELCHANGE follows
void Click(HWND view, int button);
std::wstring ItemText(HWND view, int id);
// On a setting list screen: the value shown for `setting` ("(no row)" when it has none), and
// choosing `value` for it.
std::wstring SettingValue(HWND view, const std::wstring& setting);
bool ChooseSetting(HWND view, const std::wstring& setting, const std::wstring& value);

// Pumps the thread's messages until `done` holds or `ms` pass.
bool WaitFor(const std::function<bool()>& done, DWORD ms = 10000);

struct ScreenHostOptions {
    bool online = true; // a virtual printer; else the offline file mode
    std::wstring model = L"KQ-R80";
    int32_t startMode = -1;   // -1: 0 online, 7 offline
    uint32_t restartMs = 0;   // the printer's restart time; 0: its default
    std::wstring commandLine; // the shell's command line (service 2)
};

// The main frame, services, record and (online) the printer; modules opened in it.
class ScreenHost {
public:
    explicit ScreenHost(ScreenHostOptions options = {});
    ~ScreenHost();

    // Starts everything; false with a reason in error().
    bool Start();
    const std::string& error() const { return error_; }

    // Loads and starts a module and makes it the current screen (the
    // previous current one is left first).
    PluginModule* Open(const std::wstring& file);
    void MakeCurrent(PluginModule* module);
    // Finalizes and frees every module (the menu view's end).
    void CloseAll();

    // Entries of a block in the data manager.
    std::vector<screens::SettingEntry> Block(int32_t blockId) const;
    std::optional<screens::SettingEntry> Entry(int32_t blockId, uint32_t key) const;

    VirtualPrinter printer;
    CConnectionManager manager;
    ScreenServices services;
    std::unique_ptr<AppData> record = std::make_unique<AppData>();
    CRITICAL_SECTION lock{};
    RecordingFrame frame;
    std::vector<std::unique_ptr<PluginModule>> modules;
    PluginModule* current = nullptr;

private:
    ScreenHostOptions options_;
    std::string error_;
    std::wstring tempFolder_;
};

} // namespace kq::test
