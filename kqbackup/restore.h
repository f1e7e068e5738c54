#pragma once
// The restore of a backup file into the printer's setting file, through the
// restore job of KQUBackupRestore.dll (kq/backup.h) and the shell's plug-in
// data manager (the setting file and PrinterSetting.INI).

#include <string>

namespace kq {

enum RestoreCode : int {
    kRestoreDone = 0,
    kRestoreUsage = 1,
    kRestoreNoLibrary = 2,
    kRestoreNotBackup = 3,
    kRestoreNotWritten = 4,
    kRestoreNoPrinter = 5,
};

struct RestoreOutcome {
    int code = kRestoreDone;
    std::wstring message;
};

// Reads `file` and writes its blocks into the setting file of the printer it
// names, under `workFolder` (created when missing): blocks of that setting
// file that the backup does not carry stay; the printer is registered in
// PrinterSetting.INI.
RestoreOutcome RestoreBackup(const std::wstring& file, const std::wstring& workFolder);

// <common application data>\ZYMET\<name> (KQUTL for an empty name).
std::wstring RestoreWorkFolder(const std::wstring& commonAppData, const std::wstring& name);

} // namespace kq
