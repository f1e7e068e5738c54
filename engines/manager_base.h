#pragma once
// Common part of every engine manager: the library, the engine's instance
// handle and the four entry points that every engine exports.

#include <string>

#include "base/library.h"
#include "base/win_handles.h"
#include "kq/engine_managers.h"

namespace kq {

// A manager's own interface and CManagerBase both declare the callback
// operations; one override serves both and forwards to the common exports.
#define KQ_MANAGER_CALLBACKS                                                                       \
    int32_t RegisterCallback(EngineArg cb, EngineArg ctx) override {                               \
        return CManagerBase::RegisterCallback(cb, ctx);                                            \
    }                                                                                              \
    int32_t UnregisterCallback() override {                                                        \
        return CManagerBase::UnregisterCallback();                                                 \
    }

class CManagerBase : public IManagerBase {
public:
    CManagerBase() = default;
    CManagerBase(const CManagerBase&) = delete;
    CManagerBase& operator=(const CManagerBase&) = delete;
    ~CManagerBase() override;

    int32_t RegisterCallback(EngineArg callback, EngineArg context) override;
    int32_t UnregisterCallback() override;
    // Base behaviour: comm may be null; path is the library's full path.
    // 1 loaded, 0 Initialize gave no instance, -5000 empty path, -5002 library or entry missing.
    virtual int32_t LoadEngine(IKQCommEx* comm, const std::wstring& path);
    virtual void UnloadEngine();

    EngineHandle Instance() const { return instance_; }

protected:
    // Loads <folder>\<library>, resolves the manager's own entries through
    // ResolveEntries and initializes the engine with comm. 1 or -5002.
    int32_t LoadNamedEngine(IKQCommEx* comm, const std::wstring& folder, const wchar_t* library);
    // Resolves the engine's own entry points; false when a required one is missing.
    virtual bool ResolveEntries() { return true; }
    virtual void ClearEntries() {}

    template <typename F> F Entry(const char* name) const {
        return LibraryExport<F>(lib_.get(), name);
    }

    EngineHandle instance_ = 0;

private:
    Module lib_;
    EngineInitializeFn initialize_ = nullptr;
    EngineFinalizeFn finalize_ = nullptr;
    EngineRegisterCallbackFn register_ = nullptr;
    EngineUnregisterCallbackFn unregister_ = nullptr;
};

} // namespace kq
