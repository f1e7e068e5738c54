/*
 * Keeps one manager per engine type in a map guarded by a critical section. GetEngine creates and
 * loads a manager on the first request and counts every request. ReleaseEngine counts down and
 * unloads the manager at zero. UnloadAll unloads every manager whatever its count.
 */
#include "engines/engine_manager.h"

#include "engines/flat_managers.h"
#include "engines/object_managers.h"

namespace kq {

namespace {

// Holds the critical section for its scope, so every early return below still leaves it. Copying
// is deleted because a copy would leave it twice.
class Lock {
public:
    explicit Lock(CRITICAL_SECTION* cs) : cs_(cs) { ::EnterCriticalSection(cs_); }
    ~Lock() { ::LeaveCriticalSection(cs_); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

private:
    CRITICAL_SECTION* cs_;
};

// The manager of one engine type and the interface pointer callers receive.
template <typename M, typename I> std::pair<std::unique_ptr<CManagerBase>, void*> Make() {
    auto m = std::make_unique<M>();
    // The cast is made while the type is known: the managers derive from an interface and from
    // CManagerBase, so the interface pointer can differ from the manager's address.
    void* itf = static_cast<I*>(m.get());
    return {std::move(m), itf};
}

std::pair<std::unique_ptr<CManagerBase>, void*> CreateManager(int32_t type) {
    switch (type) {
    case kEngineDeviceInfo:
        return Make<CDeviceInfoManager, IDeviceInfoManager>();
    case kEngineDM:
        return Make<CDMManager, IDMManager>();
    case kEngineCustomizeValue:
        return Make<CCustomizeValueManager, ICustomizeValueManager>();
    case kEngineMemorySwitch:
        return Make<CMemorySwitchManager, IMemorySwitchManager>();
    case kEngineCutPaperCtrl:
        return Make<CCutPaperCtrlManager, ICutPaperCtrlManager>();
    case kEngineRealTimeCmd:
        return Make<CRealTimeCmdManager, IRealTimeCmdManager>();
    case kEnginePrinterStatus:
        return Make<CPrinterStatusManager, IPrinterStatusManager>();
    case kEngineReceiptEnhance:
        return Make<CReceiptEnhanceManager, IReceiptEnhanceManager>();
    case kEnginePrinterTest:
        return Make<CPrinterTestManager, IPrinterTestManager>();
    case kEnginePeripheralEquipment:
        return Make<CPeripheralEquipmentManager, IPeripheralEquipmentManager>();
    // An unknown type gives no manager, which GetEngine reports as kEngineUnknownType.
    default:
        return {nullptr, nullptr};
    }
}

} // namespace

CEngineManager::CEngineManager() {
    ::InitializeCriticalSection(&lock_);
}

CEngineManager::~CEngineManager() {
    // UnloadAll takes the lock, so it must run before the critical section is deleted.
    UnloadAll();
    ::DeleteCriticalSection(&lock_);
}

void CEngineManager::UnloadAll() {
    Lock lock(&lock_);
    for (auto& [type, entry] : engines_)
        entry.manager->UnloadEngine();
    engines_.clear();
}

void CEngineManager::SetEngineFolder(const std::wstring& folder) {
    Lock lock(&lock_);
    folder_ = folder;
}

void CEngineManager::SetCommInterface(IKQCommEx* comm) {
    Lock lock(&lock_);
    comm_ = comm;
}

int32_t CEngineManager::GetEngine(int32_t type, void** out) {
    if (out == nullptr) return kEngineNullOutput;
    Lock lock(&lock_);
    auto it = engines_.find(type);
    if (it == engines_.end()) {
        auto [manager, itf] = CreateManager(type);
        if (!manager) return kEngineUnknownType;
        // A manager whose load fails is dropped here and never enters the map, so a later request
        // tries to load it again.
        if (manager->LoadEngine(comm_, folder_) != kManagerLoaded) return kEngineLoadFailed;
        it = engines_.emplace(type, Entry{std::move(manager), itf, 0}).first;
    }
    *out = it->second.itf;
    ++it->second.count;
    return kEngineOk;
}

int32_t CEngineManager::ReleaseEngine(int32_t type) {
    Lock lock(&lock_);
    auto it = engines_.find(type);
    if (it == engines_.end()) return kEngineUnknownType;
    // At a count of 0 the engine is unloaded before erase destroys its manager.
    if (--it->second.count <= 0) {
        it->second.manager->UnloadEngine();
        engines_.erase(it);
    }
    return kEngineOk;
}

int32_t CEngineManager::RefCount(int32_t type) {
    Lock lock(&lock_);
    auto it = engines_.find(type);
    return it == engines_.end() ? 0 : it->second.count;
}

} // namespace kq
