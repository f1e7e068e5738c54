/*
 * Binds one plug-in module so that its exports can be called safely. Load resolves the module from
 * a PluginPath and looks up each named export into entries_. It refuses the module unless all of
 * the first kPluginRequiredExports exports exist. Each wrapper fetches its entry through Entry,
 * which yields null while loaded_ is false, and answers a fallback code instead of calling through
 * a null pointer. Load calls Unload first, so loading again drops the previous module.
 */
#include "plugin/menu_dll_proc.h"

#include "base/library.h"
#include "base/trace.h"

namespace kq {

namespace {

// The module's own imports are looked for beside it and in the system
// folder, never in the current directory or along the PATH.
constexpr DWORD kBesideModule = LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32;

// True only for an existing file. A directory of that name counts as absent, so a Bare path falls
// back to the system folder.
bool FileExists(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Inside always loads the full path. Bare uses the path only when a file is there, otherwise it
// loads the bare name from the system folder alone. Any other kind, Refused included, yields null,
// which Load reports as -1.
HMODULE LoadFrom(const PluginPath& where) {
    switch (where.kind) {
    case PluginPath::Kind::Inside:
        return ::LoadLibraryExW(where.path.c_str(), nullptr, kBesideModule);
    case PluginPath::Kind::Bare:
        if (FileExists(where.path))
            return ::LoadLibraryExW(where.path.c_str(), nullptr, kBesideModule);
        return ::LoadLibraryExW(where.name.c_str(), nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    default:
        return nullptr;
    }
}

} // namespace

int32_t CMenuDLLProc::Load(const PluginPath& where) {
    // Unloading first means a failed Load leaves the binding empty rather than holding the
    // previous module.
    Unload();
    module_.reset(LoadFrom(where));
    if (!module_) return -1;
    // Every export is looked up, optional ones included. Missing ones stay null, which makes their
    // wrappers answer fallback codes.
    for (int i = 0; i < kPluginExportCount; ++i)
        entries_[i] = LibraryExport<RawEntry>(module_.get(), kPluginExportNames[i]);
    // The required exports are the first kPluginRequiredExports indexes of the table. If any one
    // is missing, the module is freed again and Load answers -1.
    for (int i = 0; i < kPluginRequiredExports; ++i) {
        if (!entries_[i]) {
            Trace(L"CMenuDLLProc::Load missing export");
            Unload();
            return -1;
        }
    }
    // Set only after every check has passed, since Entry hands out nothing while it is false.
    loaded_ = true;
    return 0;
}

void CMenuDLLProc::Unload() noexcept {
    // Cleared before the module is freed, so Entry stops returning pointers into the module before
    // its image goes away.
    loaded_ = false;
    for (auto& e : entries_)
        e = nullptr;
    module_.reset();
}

int32_t CMenuDLLProc::GetMenuName(const wchar_t* key, int32_t keyLength, wchar_t* buffer,
                                  int32_t bufferLength, int32_t* needed) {
    // This wrapper answers kBindingNotLoaded and kBindingNoMenuName rather than the
    // kPluginNotLoaded used by the other wrappers.
    if (!loaded_) return kBindingNotLoaded;
    auto fn = Entry<PFN_FORMVIEWDLL_GetMenuName>(kEntryGetMenuName);
    if (!fn) return kBindingNoMenuName;
    return fn(key, keyLength, buffer, bufferLength, needed);
}

int32_t CMenuDLLProc::Initialize(HWND mainFrame, HWND contentPane, AppData* record) {
    auto fn = Entry<PFN_FORMVIEWDLL_Initialize>(kEntryInitialize);
    return fn ? fn(mainFrame, contentPane, record) : kPluginNotLoaded;
}

int32_t CMenuDLLProc::Finalize() {
    auto fn = Entry<PFN_FORMVIEWDLL_Finalize>(kEntryFinalize);
    return fn ? fn() : kPluginNotLoaded;
}

HWND CMenuDLLProc::GetActiveView() {
    auto fn = Entry<PFN_FORMVIEWDLL_GetActiveView>(kEntryGetActiveView);
    return fn ? fn() : nullptr;
}

int32_t CMenuDLLProc::ChangeMenuState(int32_t state) {
    auto fn = Entry<PFN_FORMVIEWDLL_ChangeMenuState>(kEntryChangeMenuState);
    return fn ? fn(state) : kPluginNotLoaded;
}

int32_t CMenuDLLProc::GetPluginInfo(PluginInfo* info) {
    auto fn = Entry<PFN_FORMVIEWDLL_GetPluginInfo>(kEntryGetPluginInfo);
    return fn ? fn(info) : kPluginNotLoaded;
}

int32_t CMenuDLLProc::ReadPrinterSettings() {
    auto fn = Entry<PFN_FORMVIEWDLL_ReadPrinterSettings>(kEntryReadPrinterSettings);
    return fn ? fn() : kPluginNotLoaded;
}

int32_t CMenuDLLProc::SetDefaltDataToPluginDataMgr(int32_t blockId) {
    auto fn = Entry<PFN_FORMVIEWDLL_SetDefaltDataToPluginDataMgr>(kEntrySetDefaltData);
    return fn ? fn(blockId) : kPluginNotLoaded;
}

int32_t CMenuDLLProc::GetDependPluginData(PluginInfo* records, int32_t* count) {
    auto fn = Entry<PFN_FORMVIEWDLL_GetDependPluginData>(kEntryGetDependPluginData);
    return fn ? fn(records, count) : kPluginNotLoaded;
}

int32_t CMenuDLLProc::CallFunction(int32_t code, intptr_t argument) {
    // The explicit check separates not loaded (kPluginNotLoaded) from loaded without the export
    // (kPluginNotHandled). Entry alone returns null in both cases and cannot tell them apart.
    if (!loaded_) return kPluginNotLoaded;
    auto fn = Entry<PFN_FORMVIEWDLL_CallFunction>(kEntryCallFunction);
    return fn ? fn(code, argument) : kPluginNotHandled;
}

int32_t CMenuDLLProc::CheckMenuState() {
    auto fn = Entry<PFN_FORMVIEWDLL_CheckMenuState>(kEntryCheckMenuState);
    return fn ? fn() : 0;
}

// Null while unloaded as well as when the export is absent, because the lookup goes through Entry.
PFN_FORMVIEWDLL_CallFunction CMenuDLLProc::CallFunctionEntry() const noexcept {
    return Entry<PFN_FORMVIEWDLL_CallFunction>(kEntryCallFunction);
}

PFN_FORMVIEWDLL_ReadPrinterSettings CMenuDLLProc::ReadPrinterSettingsEntry() const noexcept {
    return Entry<PFN_FORMVIEWDLL_ReadPrinterSettings>(kEntryReadPrinterSettings);
}

} // namespace kq
