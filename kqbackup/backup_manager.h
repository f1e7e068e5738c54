#pragma once
// The backup library's manager for the length of one job (the shell's export,
// the restore tool's restore): the library is loaded by the project's search,
// and at every exit the manager is released and the library unloaded. A
// library without both exports, or a manager it did not make, is never called.

#include "base/win_handles.h"
#include "kq/backup.h"

namespace kq {

class BackupManager {
public:
    BackupManager();
    ~BackupManager();
    BackupManager(const BackupManager&) = delete;
    BackupManager& operator=(const BackupManager&) = delete;

    // The library is there with both exports.
    bool Bound() const { return create_ && release_; }
    // The manager, made on the first call; null when the library made none.
    IBakFileManager* Get();

private:
    Module library_; // declared first: unloaded after the manager's release
    PFN_CreateBakFileManager create_ = nullptr;
    PFN_ReleaseBakFileManager release_ = nullptr;
    IBakFileManager* manager_ = nullptr;
};

} // namespace kq
