#include "app/backup_export.h"

#include "base/trace.h"
#include "base/win_handles.h"

namespace kq {

int32_t RunBackupExport(const BackupExportRequest&) {
    kq::Module library(::LoadLibraryW(kBackupLibrary));
    if (!library) return kBackupLibraryMissing;
    // The backup manager's contract comes with the batch save; until then a
    // library that is present cannot be driven either.
    Trace(L"KQUBackupRestore.dll present, backup manager not bound");
    return kBackupLibraryMissing;
}

int32_t ExportIntoPlace(const BackupExporter& exporter, BackupExportRequest request,
                        const std::wstring& target) {
    if (!exporter) return kBackupLibraryMissing;
    if (target.empty()) return -1; // no output file was named
    const std::wstring part = target + L".part";
    ::DeleteFileW(part.c_str());
    request.outputFile = part;
    int32_t result = exporter(request);
    if (result == 0 && ::MoveFileExW(part.c_str(), target.c_str(),
                                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return 0;
    ::DeleteFileW(part.c_str());
    return result == 0 ? -1 : result;
}

} // namespace kq
