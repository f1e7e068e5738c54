#pragma once
// The binding of one setting-screen plug-in module: the module and its
// entry-point table (kq/plugin_exports.h). One is embedded in every menu
// entry. Each wrapper checks its entry and answers the contract's failure
// code when the module is not loaded (-5002) or lacks an optional export.
//
// Threads: the wrappers are called on the GUI thread, except
// ReadPrinterSettings (the printer information view's worker) and
// CallFunction with the batch write's step codes (the batch save worker).
// Load and Unload happen on the GUI thread while no worker runs.

#include <windows.h>

#include <string>

#include "base/win_handles.h"
#include "kq/plugin_exports.h"
#include "plugin/plugin_path.h"

namespace kq {

class CMenuDLLProc {
public:
    CMenuDLLProc() = default;
    virtual ~CMenuDLLProc() = default; // frees the module (no Finalize: see CMenuItem)
    CMenuDLLProc(const CMenuDLLProc&) = delete;
    CMenuDLLProc& operator=(const CMenuDLLProc&) = delete;

    // Loads the module and binds its entry points: 0 loaded and bound; -1 not
    // loaded (no file, refused path, or one of the eight required exports
    // missing, in which case the module is freed again).
    int32_t Load(const PluginPath& where);
    // Frees the module and clears the table.
    void Unload() noexcept;

    bool IsLoaded() const noexcept { return loaded_; }
    HMODULE ModuleHandle() const noexcept { return module_.get(); }

    // The contract's only virtual operation on the binding: -1 not loaded,
    // -7 the module has no FORMVIEWDLL_GetMenuName, else its answer.
    virtual int32_t GetMenuName(const wchar_t* key, int32_t keyLength, wchar_t* buffer,
                                int32_t bufferLength, int32_t* needed);

    int32_t Initialize(HWND mainFrame, HWND contentPane, AppData* record);
    int32_t Finalize();
    HWND GetActiveView();
    int32_t ChangeMenuState(int32_t state);
    int32_t GetPluginInfo(PluginInfo* info);
    int32_t ReadPrinterSettings();
    int32_t SetDefaltDataToPluginDataMgr(int32_t blockId);
    int32_t GetDependPluginData(PluginInfo* records, int32_t* count);
    // -5002 not loaded, -9995 no FORMVIEWDLL_CallFunction.
    int32_t CallFunction(int32_t code, intptr_t argument);
    // Accepts (0) when the module has no FORMVIEWDLL_CheckMenuState.
    int32_t CheckMenuState();

    // The entry points themselves, for lists handed to other threads or
    // modules (the main frame's menu list); null when absent.
    PFN_FORMVIEWDLL_CallFunction CallFunctionEntry() const noexcept;
    PFN_FORMVIEWDLL_ReadPrinterSettings ReadPrinterSettingsEntry() const noexcept;
    bool Has(int index) const noexcept {
        return index >= 0 && index < kPluginExportCount && entries_[index] != nullptr;
    }

private:
    template <typename Fn> Fn Entry(int index) const noexcept {
        return loaded_ ? reinterpret_cast<Fn>(entries_[index]) : nullptr;
    }

    // void(*)() converts to and from every function pointer type without a warning.
    using RawEntry = void (*)();
    Module module_;
    RawEntry entries_[kPluginExportCount] = {};
    bool loaded_ = false;
};

// Indexes of the entry table (kPluginExportNames).
enum PluginEntry : int {
    kEntryInitialize,
    kEntryFinalize,
    kEntryGetActiveView,
    kEntryChangeMenuState,
    kEntryGetPluginInfo,
    kEntryReadPrinterSettings,
    kEntrySetDefaltData,
    kEntryGetDependPluginData,
    kEntryGetMenuName,
    kEntryCallFunction,
    kEntryCheckMenuState,
};

} // namespace kq
