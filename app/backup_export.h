#pragma once
// The backup file export of the save-file start modes, run by the main frame
// when it closes. The export itself is done by the outside library
// KQUBackupRestore.dll through its backup manager.

#include "app/main_frame.h"

namespace kq {

inline constexpr const wchar_t* kBackupLibrary = L"KQUBackupRestore.dll";
inline constexpr int32_t kBackupLibraryMissing = -5002;

// Runs the export into request.outputFile. -5002 while the backup library
// (or the contract of its backup manager, which comes with the batch save)
// is not there.
int32_t RunBackupExport(const BackupExportRequest& request);

// Runs `exporter` into a file of its own beside `target` and puts that file
// in place of `target` only when the export answered 0, so `target` is never
// left half written: a failed export leaves no file behind and an existing
// target untouched. The exporter's answer, or -1 when the file could not be
// put in place.
int32_t ExportIntoPlace(const BackupExporter& exporter, BackupExportRequest request,
                        const std::wstring& target);

} // namespace kq
