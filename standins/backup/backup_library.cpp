// KQUBackupRestore.dll: the backup manager (kq/backup.h) and its exports. The
// manager owns every job it makes; ReleaseBakFileManager frees them all.
// No exception leaves the library.

#define KQ_BACKUP_LIBRARY
#include "kq/backup.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <vector>

#include "standins/backup/backup_jobs.h"

namespace {

using namespace kq;
using namespace kq::backup;

// Owns every job it creates. Destroying the manager destroys its jobs, so job pointers become
// invalid once ReleaseBakFileManager frees it.
class Manager final : public IBakFileManager {
public:
    ~Manager() = default;
    int32_t Version() override { return kBackupContractVersion; }
    // Only a job made by this manager and not yet released is freed. A foreign or repeated pointer
    // returns kBackupBadArgument.
    int32_t ReleaseJob(IBakJob* job) override {
        auto it = std::find_if(jobs_.begin(), jobs_.end(),
                               [job](const auto& j) { return j.get() == job; });
        if (!job || it == jobs_.end()) return kBackupBadArgument;
        jobs_.erase(it);
        return kBackupOk;
    }
    // An unknown kind, or a nothrow allocation that fails, returns nullptr and adds nothing.
    IBakJob* CreateJob(int32_t kind) override {
        std::unique_ptr<JobBase> job;
        if (kind == kBackupJobExport)
            job.reset(new (std::nothrow) ExportJob);
        else if (kind == kBackupJobRestore)
            job.reset(new (std::nothrow) RestoreJob);
        if (!job) return nullptr;
        jobs_.push_back(std::move(job));
        return jobs_.back().get();
    }

private:
    std::vector<std::unique_ptr<JobBase>> jobs_;
};

// The managers handed out and not yet released: a pointer that is not one of
// them is never freed.
std::mutex gLock;
// The set is created on first use, and every access below holds gLock.
std::set<Manager*>& Live() {
    static std::set<Manager*> live;
    return live;
}

} // namespace

// Checks that the exported functions match the pointer types callers load them as.
static_assert(std::is_same_v<decltype(&CreateBakFileManager), PFN_CreateBakFileManager>);
static_assert(std::is_same_v<decltype(&ReleaseBakFileManager), PFN_ReleaseBakFileManager>);

extern "C" int32_t __stdcall CreateBakFileManager(IBakFileManager** out) {
    if (!out) return kBackupBadArgument;
    *out = nullptr;
    try {
        // The pointer enters the live set before the caller sees it. If an exception is thrown,
        // the unique_ptr frees the manager and *out stays null.
        auto manager = std::make_unique<Manager>();
        std::lock_guard<std::mutex> lock(gLock);
        Live().insert(manager.get());
        *out = manager.release();
        return kBackupOk;
    } catch (...) {
        return kBackupNoMemory;
    }
}

extern "C" int32_t __stdcall ReleaseBakFileManager(IBakFileManager** manager) {
    // A null manager counts as already released.
    if (!manager || !*manager) return kBackupOk;
    auto* m = static_cast<Manager*>(*manager);
    {
        std::lock_guard<std::mutex> lock(gLock);
        // A pointer that is not in the set, including a second release of the same manager, is
        // refused before any delete.
        if (Live().erase(m) == 0) return kBackupBadArgument;
    }
    delete m;
    *manager = nullptr;
    return kBackupOk;
}
