#pragma once
// The backup library KQUBackupRestore.dll: its backup manager writes the
// settings of every setting screen into a backup file (the export the main
// window runs when it closes in the file modes) and reads such a file back
// into a plug-in data manager (the restore of kqbackup.exe). The shell, the
// library and the restore tool include this one header.
//
// Exports (plain names, __stdcall):
//   CreateBakFileManager(IBakFileManager** out): 0 and *out set; -3 for a
//     null out; -7 when no manager could be made (*out null).
//   ReleaseBakFileManager(IBakFileManager** manager): frees the manager with
//     every job it made, sets *manager to null; 0 (also for null).
//
// The manager, its jobs and their parts belong to the library: no destructor
// is part of the contract (the destructors are protected and not virtual),
// and nothing the library hands out is used after ReleaseBakFileManager.
// Slots are numbered from 0 in the order of declaration; docs/abi.md lists
// them. Every value of a parameter is pointer-sized (it may be an address, a
// window handle or a number); texts handed in are copied during the call.

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace kq {

inline constexpr const wchar_t* kBackupLibrary = L"KQUBackupRestore.dll";

// ------------------------------------------------------------ job kinds
inline constexpr int32_t kBackupJobExport = 255; // every block, into a backup file
inline constexpr int32_t kBackupJobRestore = 1;  // a backup file, into a data manager

// ---------------------------------------------------------- parameters
// Keys of IBakJob::SetParam (and kBackupMainWindow of IBakJobPart::SetParam
// on part 0). The values the shell's export sets, in its order:
enum BackupParamKey : int32_t {
    kBackupMainWindow = 16,        // part 0: HWND of the main window
    kBackupDeviceInfo = 7,         // IDeviceInfoManager* (engine 1)
    kBackupCustomize = 8,          // ICustomizeValueManager* (engine 3)
    kBackupStartMode = 6,          // the start mode (6 or 7)
    kBackupMenuList = 11,          // const MenuList* (kq/main_frame.h)
    kBackupModel = 12,             // const wchar_t*: the model text (query code 1)
    kBackupCertificate = 13,       // offline file mode: the certificate marker, no value (0)
    kBackupSourceFile = 4,         // const wchar_t*: the backup source file (function 65)
    kBackupExportCertificate = 14, // 1 the model reports Support/ExportCertificate, else -1
    // The restore job's own:
    kBackupDataManager = 32, // IPluginDataMgr*: where a restore writes the blocks
};

// Texts a job gives back (IBakJob::GetText): what the last run wrote or read.
enum BackupTextKey : int32_t {
    kBackupTextModel = 1,       // the model text
    kBackupTextPrinter = 2,     // the printer's device name (the application data record's)
    kBackupTextPort = 3,        // its port name
    kBackupTextDeviceName = 4,  // the device name of the command line (value 700), if any
    kBackupTextSourceFile = 5,  // the backup source file's text
};

// ------------------------------------------------------------- results
inline constexpr int32_t kBackupOk = 0;
inline constexpr int32_t kBackupBadArgument = -3; // null text or path, unknown key or kind
inline constexpr int32_t kBackupNotBackup = -4;   // a file that is no complete backup file
inline constexpr int32_t kBackupNotPrepared = -5; // Run without a successful Prepare
inline constexpr int32_t kBackupFileError = -6;   // the file could not be read or written
inline constexpr int32_t kBackupNoMemory = -7;
inline constexpr int32_t kBackupTooSmall = -8;    // GetText / ErrorText: buffer too small
inline constexpr int32_t kBackupNoObject = -5000; // the main window, record or data manager is missing

// ------------------------------------------------------------ interfaces
// A part of a job. Part 0 takes the main window.
class IBakJobPart {
public:
    virtual int32_t Index() = 0;                                // 0
    virtual int32_t SetParam(int32_t key, intptr_t value) = 0; // 1: kBackupMainWindow; 0 or -3

protected:
    ~IBakJobPart() = default;
};

class IBakJob {
public:
    virtual int32_t Kind() = 0;                                        // 0
    virtual IBakJobPart* Part(int32_t index) = 0;                      // 1: 0 the window part, else null
    virtual int32_t SetParam(int32_t key, intptr_t value) = 0;         // 2: 0 or -3
    virtual int32_t GetParam(int32_t key, intptr_t* value) = 0;        // 3: 0; -3 never set
    virtual int32_t GetText(int32_t key, wchar_t* buffer, int32_t capacity) = 0; // 4: 0, -3, -8
    virtual int32_t BlockCount() = 0;                                  // 5: blocks of the last run
    virtual int32_t ErrorText(wchar_t* buffer, int32_t capacity) = 0;  // 6: why the last step failed
    // 7: gathers what the job needs (export: the blocks, through the main
    // window's record; restore: the data manager). Runs on the thread that
    // owns the main window. 0, or a result code.
    virtual int32_t Prepare() = 0;
    // 8: export: writes the backup file at `path` (beside it first, moved
    // into place only when complete); restore: reads `path` into the data
    // manager. 0, or a result code. Needs no window: may run on any thread.
    virtual int32_t Run(const wchar_t* path) = 0;

protected:
    ~IBakJob() = default;
};

class IBakFileManager {
public:
    virtual int32_t Version() = 0;                 // 0: kBackupContractVersion
    virtual int32_t ReleaseJob(IBakJob* job) = 0;  // 1: frees a job early; 0, -3 not one of its own
    virtual IBakJob* CreateJob(int32_t kind) = 0;  // 2: kBackupJobExport or kBackupJobRestore; null otherwise

protected:
    ~IBakFileManager() = default;
};

inline constexpr int32_t kBackupContractVersion = 1;

// ---------------------------------------------------------------- exports
using PFN_CreateBakFileManager = int32_t(__stdcall*)(IBakFileManager** out);
using PFN_ReleaseBakFileManager = int32_t(__stdcall*)(IBakFileManager** manager);
inline constexpr const char* kCreateBakFileManagerName = "CreateBakFileManager";
inline constexpr const char* kReleaseBakFileManagerName = "ReleaseBakFileManager";

// The keys and kinds are those the shell's calling order fixes.
static_assert(kBackupJobExport == 255 && kBackupMainWindow == 16);
static_assert(kBackupSourceFile == 4 && kBackupStartMode == 6 && kBackupDeviceInfo == 7 &&
              kBackupCustomize == 8 && kBackupMenuList == 11 && kBackupModel == 12 &&
              kBackupCertificate == 13 && kBackupExportCertificate == 14);
// A value carries an address or a window handle on the 64-bit program.
static_assert(sizeof(intptr_t) == sizeof(void*) && sizeof(HWND) == sizeof(intptr_t));
static_assert(sizeof(void*) == 8, "64-bit layout");
// No interface carries data or a virtual destructor: only its table pointer.
static_assert(sizeof(IBakFileManager) == sizeof(void*) && sizeof(IBakJob) == sizeof(void*) &&
              sizeof(IBakJobPart) == sizeof(void*));
static_assert(!std::has_virtual_destructor_v<IBakFileManager> &&
              !std::has_virtual_destructor_v<IBakJob> &&
              !std::has_virtual_destructor_v<IBakJobPart>);

} // namespace kq

#ifdef KQ_BACKUP_LIBRARY
extern "C" __declspec(dllexport) int32_t __stdcall CreateBakFileManager(kq::IBakFileManager** out);
extern "C" __declspec(dllexport) int32_t __stdcall ReleaseBakFileManager(
    kq::IBakFileManager** manager);
#endif
