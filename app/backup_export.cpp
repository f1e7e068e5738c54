/*
 * Runs a backup export through the backup library's manager and job interfaces. ExportIntoPlace
 * puts the exported file in place of the target only after a successful export. RunBackupExport
 * sets the job's parameters, prepares the job, and then runs it either through the caller's
 * runBehindDialog or inside the framework's message-pumping helper. ExportIntoPlace takes any
 * exporter with the same signature, so a test can supply its own.
 */
#include "app/backup_export.h"

#include "base/text.h"
#include "base/win_handles.h"
#include "fw/app.h"
#include "kq/command_line.h"
#include "kq/engine_managers.h"
#include "kq/engine_ops.h"
#include "kqbackup/backup_manager.h"

namespace kq {

namespace {

constexpr int32_t kNoObject = -5000;

// Pointers are passed to the job as integer parameters.
intptr_t Value(const void* p) {
    return reinterpret_cast<intptr_t>(p);
}

} // namespace

int32_t RunBackupExport(const BackupExportRequest& request) {
    BackupManager backup;
    if (!backup.Bound()) return kBackupLibraryMissing;
    IBakFileManager* manager = backup.Get();
    if (!manager) return kNoObject;
    if (request.deviceInfo && !request.deviceName.empty()) {
        const std::string name = WideToUtf8(request.deviceName);
        // The device name is converted to UTF-8 and stored in the device information engine before
        // the job is created.
        request.deviceInfo->SetValue(kDeviceInfoBackupNameKey, name.c_str(), 0);
    }
    IBakJob* job = manager->CreateJob(kBackupJobExport);
    if (!job) return kNoObject;
    if (IBakJobPart* part = job->Part(0)) part->SetParam(kBackupMainWindow, Value(request.frame));
    job->SetParam(kBackupDeviceInfo, Value(request.deviceInfo));
    job->SetParam(kBackupCustomize, Value(request.customize));
    job->SetParam(kBackupStartMode, request.startMode);
    job->SetParam(kBackupMenuList, Value(request.menu));
    job->SetParam(kBackupModel, Value(request.modelText.c_str()));
    // Offline-file mode sets the certificate parameter to 0 and never passes a source file. Other
    // modes pass a source file only when one was named.
    if (request.startMode == kStartOfflineFile)
        job->SetParam(kBackupCertificate, 0);
    else if (!request.sourceFile.empty())
        job->SetParam(kBackupSourceFile, Value(request.sourceFile.c_str()));
    job->SetParam(kBackupExportCertificate, request.exportCertificate ? 1 : -1);
    const int32_t prepared = job->Prepare();
    if (prepared != kBackupOk) return prepared;
    const std::wstring output = request.outputFile;
    // output is a local copy, so the file name stays fixed for as long as this call runs the
    // lambda.
    auto write = [job, &output] { return job->Run(output.c_str()); };
    if (request.runBehindDialog) return request.runBehindDialog(write);
    // result keeps -5000 if the lambda is not run.
    int32_t result = kNoObject;
    fw::RunWhilePumping([&] { result = write(); });
    return result;
}

int32_t ExportIntoPlace(const BackupExporter& exporter, BackupExportRequest request,
                        const std::wstring& target) {
    if (!exporter) return kBackupLibraryMissing;
    if (target.empty()) return -1; // no output file was named
    const std::wstring part = target + L".part";
    ::DeleteFileW(part.c_str());
    request.outputFile = part;
    int32_t result = exporter(request);
    // MOVEFILE_REPLACE_EXISTING lets the part file overwrite an existing target.
    // MOVEFILE_WRITE_THROUGH makes the call return only after the move has been flushed.
    if (result == 0 && ::MoveFileExW(part.c_str(), target.c_str(),
                                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return 0;
    ::DeleteFileW(part.c_str());
    // An export that succeeded but could not be moved into place answers -1. A failed export keeps
    // its own code.
    return result == 0 ? -1 : result;
}

} // namespace kq
