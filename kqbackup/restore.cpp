/*
 * Restores a backup file into a printer's setting file in two passes through plug-in data
 * managers. The backup library's restore job decodes the file into a fresh in-memory manager and
 * reports the printer, port and model the backup names. A second manager then loads the work
 * folder's printer registry and any existing setting file for that printer, takes every block from
 * the first, and is saved back along with the registry. Each failed step returns its own code and
 * message, and the BackupManager instance releases the library's manager on every return path.
 */
#include "kqbackup/restore.h"

#include <windows.h>

#include <vector>

#include "base/text.h"
#include "base/win_handles.h"
#include "base/work_folder.h"
#include "kq/backup.h"
#include "kqbackup/backup_manager.h"
#include "plugin/plugin_data_mgr.h"

namespace kq {

namespace {

constexpr int32_t kSettingFormat = 0x10000;

std::wstring JobText(IBakJob& job, int32_t key) {
    // The zero-filled buffer yields "" both when the call fails and when the text is empty;
    // RestoreBackup treats an empty printer name as a backup that names no printer.
    std::vector<wchar_t> text(4096, L'\0');
    if (job.GetText(key, text.data(), static_cast<int32_t>(text.size())) != kBackupOk) return L"";
    return text.data();
}

std::wstring JobError(IBakJob& job) {
    wchar_t text[512] = {};
    // When no error text is available, this returns "", so the failure message becomes just the
    // file name followed by a colon.
    return job.ErrorText(text, 512) == kBackupOk ? text : L"";
}

// Every block of `from` into `to`, replacing blocks of the same id.
bool CopyBlocks(CPluginDataMgr& from, CPluginDataMgr& to) {
    // If any step fails, this returns at once; blocks already copied stay in `to`, but nothing
    // reaches the disk because saving happens only afterwards in RestoreBackup.
    for (int32_t i = 0; i < from.GetCount(); ++i) {
        PluginBlockDesc d{};
        if (from.GetBlockInfo(i, &d) != kPluginDataOk) return false;
        std::vector<uint8_t> image(static_cast<size_t>(d.size));
        if (from.ReadBlock(d.id, image.data(), d.size) != kPluginDataOk) return false;
        // A block is registered only when its id is new; an existing id is simply overwritten by
        // WriteBlock. Blocks that exist only in `to` are kept.
        if (to.FindIndex(d.id) < 0 && to.Register(&d) != kPluginDataOk) return false;
        if (to.WriteBlock(d.id, image.data(), d.size) != kPluginDataOk) return false;
    }
    return true;
}

bool EnsureFolder(const std::wstring& folder) {
    // Succeeds when the folder is created or already exists; any other failure, such as a missing
    // parent folder, returns false.
    return ::CreateDirectoryW(folder.c_str(), nullptr) || ::GetLastError() == ERROR_ALREADY_EXISTS;
}

} // namespace

std::wstring RestoreWorkFolder(const std::wstring& commonAppData, const std::wstring& name) {
    return WorkFolderPath(commonAppData, name);
}

RestoreOutcome RestoreBackup(const std::wstring& file, const std::wstring& workFolder) {
    BackupManager backup;
    IBakFileManager* manager = backup.Get();
    IBakJob* job = manager ? manager->CreateJob(kBackupJobRestore) : nullptr;
    if (!job) return {kRestoreNoLibrary, L"KQUBackupRestore.dll is missing or gives no restore."};
    CPluginDataMgr incoming;
    // The job writes the decoded blocks into `incoming` through this pointer, so `incoming` must
    // outlive the job's Run call.
    job->SetParam(kBackupDataManager,
                  reinterpret_cast<intptr_t>(static_cast<IPluginDataMgr*>(&incoming)));
    if (job->Prepare() != kBackupOk || job->Run(file.c_str()) != kBackupOk)
        return {kRestoreNotBackup, file + L": " + JobError(*job)};
    const std::wstring printer = JobText(*job, kBackupTextPrinter);
    const std::wstring port = JobText(*job, kBackupTextPort);
    const std::wstring model = JobText(*job, kBackupTextModel);
    if (printer.empty()) return {kRestoreNoPrinter, file + L": the backup names no printer."};
    if (workFolder.empty()) return {kRestoreNotWritten, L"No work folder."};

    const size_t cut = workFolder.find_last_of(L"\\/");
    // Creating the parent first lets a missing ZYMET folder be made before the work folder below
    // it; the result is ignored because the next call reports any failure.
    if (cut != std::wstring::npos) EnsureFolder(workFolder.substr(0, cut));
    if (!EnsureFolder(workFolder))
        return {kRestoreNotWritten, workFolder + L": the work folder cannot be made."};
    CPluginDataMgr data;
    // The registry is loaded before the lookup so that a printer already registered maps to its
    // existing setting file and keeps the blocks the backup does not carry.
    data.LoadPrinterRegistry(workFolder, workFolder);
    const std::wstring existing = data.GetSettingFile(printer, port);
    // A damaged setting file keeps what it holds of good blocks.
    if (!existing.empty()) data.LoadFromFile(existing);
    if (!CopyBlocks(incoming, data)) return {kRestoreNotWritten, L"The blocks cannot be taken."};
    data.SetSaveFlag(1);
    data.AddPrinter(workFolder, printer, port);
    // Looked up again after AddPrinter, because a printer that is new to the registry has no
    // setting file name until it is registered.
    const std::wstring setting = data.GetSettingFile(printer, port);
    if (setting.empty() ||
        !data.SaveToFile(setting, kSettingFormat, kSettingFormat, WideToUtf8(model)) ||
        data.SavePrinterRegistry(workFolder) < 0)
        return {kRestoreNotWritten, setting + L": the setting file cannot be written."};
    return {kRestoreDone, L"Restored " + std::to_wstring(job->BlockCount()) + L" blocks of " +
                              printer + (port.empty() ? L"" : L" on " + port) + L" into " +
                              setting};
}

} // namespace kq
