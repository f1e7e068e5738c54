#include "kqbackup/backup_manager.h"

#include "base/library.h"

namespace kq {

BackupManager::BackupManager() : library_(LoadAppLibrary(kBackupLibrary)) {
    if (!library_) return;
    create_ = LibraryExport<PFN_CreateBakFileManager>(library_.get(), kCreateBakFileManagerName);
    release_ = LibraryExport<PFN_ReleaseBakFileManager>(library_.get(), kReleaseBakFileManagerName);
}

BackupManager::~BackupManager() {
    if (manager_) release_(&manager_);
}

IBakFileManager* BackupManager::Get() {
    if (manager_ || !Bound()) return manager_;
    // A manager handed out along a failure is not used, but it is the library's to free.
    if (create_(&manager_) != kBackupOk && manager_) {
        release_(&manager_);
        manager_ = nullptr;
    }
    return manager_;
}

} // namespace kq
