#pragma once
// The backup file export of the save-file start modes, run by the main frame
// when it closes. The export itself is done by the outside library
// KQUBackupRestore.dll through its backup manager (kq/backup.h).

#include "app/main_frame.h"
#include "kq/backup.h"

namespace kq {

inline constexpr int32_t kBackupLibraryMissing = -5002;

// Loads the backup library, creates its manager, stores the command line's
// device name in engine 1, asks for an export job and sets its parameters,
// prepares it and runs it into request.outputFile (through
// request.runBehindDialog); the manager is released and the library unloaded
// at every exit. 0 written; -5002 the library or its exports are missing;
// -5000 no manager or no job; otherwise the job's answer.
int32_t RunBackupExport(const BackupExportRequest& request);

// Runs `exporter` into a file of its own beside `target` and puts that file
// in place of `target` only when the export answered 0, so `target` is never
// left half written: a failed export leaves no file behind and an existing
// target untouched. The exporter's answer, or -1 when the file could not be
// put in place.
int32_t ExportIntoPlace(const BackupExporter& exporter, BackupExportRequest request,
                        const std::wstring& target);

} // namespace kq
