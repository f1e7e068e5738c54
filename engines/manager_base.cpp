/*
 * Wraps one engine library. LoadEngine loads it, resolves the four common exports and calls
 * Initialize, whose instance handle the callback calls, UnloadEngine and the destructor then use.
 * LoadNamedEngine splits this so that a derived manager can resolve its own exports between
 * loading and initialising.
 */
#include "engines/manager_base.h"

namespace kq {

CManagerBase::~CManagerBase() {
    // This runs in the destructor body, and lib_ is destroyed only afterwards, so the library is
    // still loaded while Finalize runs.
    if (instance_ != 0 && finalize_ != nullptr) finalize_(&instance_);
    instance_ = 0;
}

int32_t CManagerBase::RegisterCallback(EngineArg callback, EngineArg context) {
    if (instance_ == 0 || register_ == nullptr) return kEngineNotLoaded;
    return register_(instance_, callback, context);
}

int32_t CManagerBase::UnregisterCallback() {
    if (instance_ == 0 || unregister_ == nullptr) return kEngineNotLoaded;
    return unregister_(instance_);
}

int32_t CManagerBase::LoadEngine(IKQCommEx* comm, const std::wstring& path) {
    if (path.empty()) return kEngineMissingObject;
    if (lib_) UnloadEngine();
    lib_.reset(::LoadLibraryW(path.c_str()));
    if (!lib_) return kEngineNotLoaded;
    initialize_ = Entry<EngineInitializeFn>("Initialize");
    finalize_ = Entry<EngineFinalizeFn>("Finalize");
    register_ = Entry<EngineRegisterCallbackFn>("RegisterCallback");
    unregister_ = Entry<EngineUnregisterCallbackFn>("UnregisterCallback");
    if (!initialize_ || !finalize_ || !register_ || !unregister_) {
        UnloadEngine();
        return kEngineNotLoaded;
    }
    // A null comm stops here with the library and entries kept but instance_ still 0, which
    // LoadNamedEngine relies on.
    if (comm == nullptr) return kManagerLoaded;
    instance_ = initialize_(comm);
    if (instance_ != 0) return kManagerLoaded;
    UnloadEngine();
    return 0;
}

void CManagerBase::UnloadEngine() {
    // Finalize must run before lib_.reset because it is code inside the library. The nulled
    // pointers then make later callback calls return kEngineNotLoaded.
    if (instance_ != 0 && finalize_ != nullptr) finalize_(&instance_);
    instance_ = 0;
    ClearEntries();
    lib_.reset();
    initialize_ = nullptr;
    finalize_ = nullptr;
    register_ = nullptr;
    unregister_ = nullptr;
}

int32_t CManagerBase::LoadNamedEngine(IKQCommEx* comm, const std::wstring& folder,
                                      const wchar_t* library) {
    // "<folder>\<library>" even for an empty folder, so that a missing folder
    // never falls back to the DLL search path.
    const std::wstring path = folder + L"\\" + library;
    // Qualified so that a derived LoadEngine taking a folder is not re-entered with the full path.
    // For example, folder L"C:\\kq" and library L"a.dll" give L"C:\\kq\\a.dll".
    if (CManagerBase::LoadEngine(nullptr, path) != kManagerLoaded) return kEngineNotLoaded;
    if (!ResolveEntries()) {
        UnloadEngine();
        return kEngineNotLoaded;
    }
    // Engines run without a printer too (offline file mode), so a null comm is passed on.
    instance_ = initialize_(comm);
    if (instance_ == 0) {
        UnloadEngine();
        return kEngineNotLoaded;
    }
    return kManagerLoaded;
}

} // namespace kq
