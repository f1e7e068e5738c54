#pragma once
// The engine registry: loads an engine library the first time its type is
// asked for, shares its manager with a reference count, and unloads it when
// the last user releases it.

#include <windows.h>

#include <map>
#include <memory>
#include <string>

#include "engines/manager_base.h"

namespace kq {

class CEngineManager : public IEngineManager {
public:
    CEngineManager();
    ~CEngineManager() override;
    CEngineManager(const CEngineManager&) = delete;
    CEngineManager& operator=(const CEngineManager&) = delete;

    int32_t GetEngine(int32_t type, void** out) override;
    int32_t ReleaseEngine(int32_t type) override;

    // Finalises and unloads every engine still in the map, whatever its count
    // (application exit: while the communication library they hold is loaded).
    void UnloadAll();

    // Set whenever the application (re)connects: engines loaded later get these.
    void SetEngineFolder(const std::wstring& folder);
    void SetCommInterface(IKQCommEx* comm);

    // For tests and diagnostics: the reference count of a type, 0 when not loaded.
    int32_t RefCount(int32_t type);

private:
    struct Entry {
        std::unique_ptr<CManagerBase> manager;
        void* itf = nullptr; // the interface handed out
        int32_t count = 0;
    };

    CRITICAL_SECTION lock_;
    std::wstring folder_;
    IKQCommEx* comm_ = nullptr;
    std::map<int32_t, Entry> engines_;
};

} // namespace kq
