/*
 * Implements the export and restore jobs behind the backup manager. A caller sets parameters
 * through SetParam on the job or on its single part, then calls Prepare, then Run with a file
 * path. A SetParam on the job clears the prepared flag, so Run refuses until Prepare runs again.
 * Export gathers the main window's record, several texts and the plug-in blocks into a Content in
 * Prepare; its Run encodes that content and writes the file through a temporary beside the target.
 * Restore reads and decodes the file in Run and writes each block into the data manager it was
 * given. After a successful Run both jobs keep the block count and the content's texts for
 * BlockCount and GetText, and each failure leaves its reason for ErrorText.
 */
#include "standins/backup/backup_jobs.h"

#include <windows.h>

#include <cstring>
#include <new>
#include <vector>

#include "base/text.h"
#include "base/win_handles.h"
#include "kq/app_data.h"
#include "kq/engine_managers.h"
#include "kq/engine_ops.h"
#include "kq/main_frame.h"
#include "kq/plugin_data.h"
#include "kq/request_app.h"

namespace kq::backup {

namespace {

// Cap on the source profile file read in ExportJob::Prepare: a larger file is refused before
// anything is read, and the export goes on without it.
constexpr std::size_t kMaxSourceFile = 1024 * 1024;

// The whole file, when it is no larger than `limit`.
bool ReadWholeFile(const wchar_t* path, std::size_t limit, std::vector<uint8_t>& out) {
    // Other readers may keep the file open while it is read. An open failure leaves f empty, and
    // the check below catches that.
    FileHandle f(::CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER size{};
    // A negative size, or one above limit, is refused before the resize. The buffer therefore
    // never grows past limit, and out is left as it was.
    if (!f || !::GetFileSizeEx(f.get(), &size) || size.QuadPart < 0 ||
        static_cast<uint64_t>(size.QuadPart) > limit)
        return false;
    out.resize(static_cast<std::size_t>(size.QuadPart));
    std::size_t have = 0;
    while (have < out.size()) {
        DWORD got = 0;
        // Each request is at most 1 MiB, so it always fits a DWORD. For example, a 1,500,000-byte
        // file is read as 1,048,576 bytes and then 451,424.
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(out.size() - have, 1u << 20));
        if (!::ReadFile(f.get(), out.data() + have, want, &got, nullptr)) return false;
        // A zero-byte read ends the loop when the file ends before its reported size. The resize
        // below then trims out to the bytes actually read.
        if (got == 0) break;
        have += got;
    }
    out.resize(have);
    return true;
}

// Written beside `path` and moved over it only when every byte is on disk.
bool WriteIntoPlace(const std::wstring& path, const std::vector<uint8_t>& bytes) {
    // The temporary name is the target plus ".new". CREATE_ALWAYS overwrites any file that already
    // has that name.
    const std::wstring part = path + L".new";
    bool ok = false;
    {
        // The handle lives only inside this block, so it is closed before MoveFileExW renames the
        // file it was writing.
        FileHandle f(::CreateFileW(part.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!f) return false;
        std::size_t done = 0;
        ok = true;
        while (ok && done < bytes.size()) {
            DWORD wrote = 0;
            const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 20));
            // A short write counts as a failure: ok becomes false and the loop stops at that
            // chunk.
            ok = ::WriteFile(f.get(), bytes.data() + done, chunk, &wrote, nullptr) && wrote == chunk;
            done += wrote;
        }
        // The flush puts the data on disk before the rename, so the target is either the old file
        // or the complete new one.
        ok = ok && ::FlushFileBuffers(f.get());
    }
    // REPLACE_EXISTING lets the move replace an earlier backup. WRITE_THROUGH returns only once
    // the move itself is on disk.
    ok = ok && ::MoveFileExW(part.c_str(), path.c_str(),
                             MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    // On any failure the partial temporary is removed and the target keeps its previous contents.
    if (!ok) ::DeleteFileW(part.c_str());
    return ok;
}

// The length is bounded by capacity, so a fixed field that is full and has no zero is still read
// only to its end. For example, capacity 4 holding "ABCD" gives "ABCD".
std::string Utf8Of(const wchar_t* text, std::size_t capacity) {
    std::size_t n = 0;
    while (n < capacity && text[n])
        ++n;
    return WideToUtf8(std::wstring_view(text, n));
}

// The memcpy reads four bytes at any alignment, in host byte order.
uint32_t U32At(const uint8_t* p) {
    uint32_t v = 0;
    std::memcpy(&v, p, 4);
    return v;
}

} // namespace

// The part takes only the main-window handle, which ExportJob::FindRecord reads. It does not clear
// the job's prepared flag.
int32_t JobPart::SetParam(int32_t key, intptr_t value) {
    if (key != kBackupMainWindow) return kBackupBadArgument;
    window_ = reinterpret_cast<HWND>(value);
    return kBackupOk;
}

// Keys outside the job's Takes list are refused. For the two text keys, the text is copied into
// strings_ at once, so the caller's buffer need not outlive the call. The raw pointer is still
// stored in params_, so GetParam returns it. A null text is refused and changes neither map.
int32_t JobBase::SetParam(int32_t key, intptr_t value) {
    if (!Takes(key)) return kBackupBadArgument;
    if (key == kBackupModel || key == kBackupSourceFile) {
        const auto* text = reinterpret_cast<const wchar_t*>(value);
        if (!text) return kBackupBadArgument;
        strings_[key] = text;
    }
    params_[key] = value;
    prepared_ = false; // what was gathered may no longer hold
    return kBackupOk;
}

// A key that was never set is refused here, while Param reads it as 0.
int32_t JobBase::GetParam(int32_t key, intptr_t* value) {
    auto it = params_.find(key);
    if (!value || it == params_.end()) return kBackupBadArgument;
    *value = it->second;
    return kBackupOk;
}

// A missing key reads as 0, and the pointer parameters treat 0 as no object.
intptr_t JobBase::Param(int32_t key) const {
    auto it = params_.find(key);
    return it == params_.end() ? 0 : it->second;
}

std::wstring JobBase::Text(int32_t key) const {
    auto it = strings_.find(key);
    return it == strings_.end() ? std::wstring() : it->second;
}

// Capacity counts wide characters including the zero. A 5-character text needs 6; with 5 the call
// returns kBackupTooSmall and leaves the buffer untouched. Texts exist only after a successful
// Run.
int32_t JobBase::GetText(int32_t key, wchar_t* buffer, int32_t capacity) {
    auto it = texts_.find(key);
    if (!buffer || capacity <= 0 || it == texts_.end()) return kBackupBadArgument;
    if (it->second.size() + 1 > static_cast<std::size_t>(capacity)) return kBackupTooSmall;
    std::memcpy(buffer, it->second.c_str(), (it->second.size() + 1) * sizeof(wchar_t));
    return kBackupOk;
}

// Uses the same sizing rule as GetText. Before any Fail, error_ is empty, so any capacity of at
// least 1 receives an empty string.
int32_t JobBase::ErrorText(wchar_t* buffer, int32_t capacity) {
    if (!buffer || capacity <= 0) return kBackupBadArgument;
    if (error_.size() + 1 > static_cast<std::size_t>(capacity)) return kBackupTooSmall;
    std::memcpy(buffer, error_.c_str(), (error_.size() + 1) * sizeof(wchar_t));
    return kBackupOk;
}

// Records the reason and passes the code through, so a caller can write return Fail(...).
int32_t JobBase::Fail(int32_t code, const std::wstring& why) {
    error_ = why;
    return code;
}

// Called after a successful Run with the content just written or read. Each key is replaced, so
// the texts always reflect the latest successful Run.
void JobBase::KeepTexts(const Content& content) {
    texts_[kBackupTextModel] = Utf8ToWide(content.model);
    texts_[kBackupTextPrinter] = Utf8ToWide(content.printer);
    texts_[kBackupTextPort] = Utf8ToWide(content.port);
    texts_[kBackupTextDeviceName] = Utf8ToWide(content.deviceName);
    // The source file is a UTF-16 profile file, its byte-order mark first.
    std::wstring source;
    const auto& bytes = content.sourceFile;
    // Bytes are paired little-endian: 41 00 gives 'A'. An odd trailing byte is dropped.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const wchar_t c = static_cast<wchar_t>(bytes[i] | bytes[i + 1] << 8);
        // The bytes FF FE give 0xFEFF. That value is skipped only at offset 0; anywhere else it is
        // kept as a character.
        if (!(i == 0 && c == 0xFEFF)) source += c;
    }
    texts_[kBackupTextSourceFile] = source;
}

// ------------------------------------------------------------------ export

bool ExportJob::Takes(int32_t key) const {
    // kBackupDataManager is not in this list, so an export job refuses it.
    switch (key) {
    case kBackupDeviceInfo:
    case kBackupCustomize:
    case kBackupStartMode:
    case kBackupMenuList:
    case kBackupModel:
    case kBackupCertificate:
    case kBackupSourceFile:
    case kBackupExportCertificate:
        return true;
    default:
        return false;
    }
}

// The main window hands out the selected-port record of the application data
// record (service 9); the record is the object it lies in.
AppData* ExportJob::FindRecord() {
    // Without a live main window no record is found, and Prepare fails with kBackupNoObject.
    HWND window = part_.Window();
    if (!window || !::IsWindow(window)) return nullptr;
    // The window answers through the LPARAM, writing into selected the address it hands out. Null
    // means it gave nothing.
    void* selected = nullptr;
    ::SendMessageW(window, kMsgServiceRequest, kServiceSelectedPort,
                   reinterpret_cast<LPARAM>(&selected));
    if (!selected) return nullptr;
    // Steps back from the member to the start of its AppData with offsetof. This holds only when
    // the pointer is the selected member of an AppData.
    return reinterpret_cast<AppData*>(static_cast<char*>(selected) - offsetof(AppData, selected));
}

int32_t ExportJob::ReadBlocks(IPluginDataMgr& data) {
    // A block is skipped silently when its info or read fails or its size is outside the plug-in
    // limits. The return value counts only the blocks kept.
    const int32_t count = data.GetCount();
    for (int32_t i = 0; i < count; ++i) {
        PluginBlockDesc d{};
        if (data.GetBlockInfo(i, &d) != kPluginDataOk) continue;
        if (d.size < kPluginMinBlockSize || d.size > kPluginMaxBlockSize) continue;
        std::vector<uint8_t> image(static_cast<std::size_t>(d.size));
        if (data.ReadBlock(d.id, image.data(), d.size) != kPluginDataOk) continue;
        // A block registered but never written holds 0 there: the file says what it holds.
        const uint32_t size = static_cast<uint32_t>(d.size);
        // Bytes 12 to 15 of each image are set to the block size in host order. For example, a
        // 64-byte block gets 40 00 00 00 there.
        std::memcpy(image.data() + 12, &size, 4);
        content_.blocks.push_back(std::move(image));
    }
    return static_cast<int32_t>(content_.blocks.size());
}

int32_t ExportJob::Prepare() {
    // The flag and content are cleared first, so a failed Prepare leaves nothing from an earlier
    // one for Run to write.
    prepared_ = false;
    content_ = Content{};
    AppData* record = FindRecord();
    if (!record) return Fail(kBackupNoObject, L"The main window gives no application data record.");
    if (!record->pluginData) return Fail(kBackupNoObject, L"There is no plug-in data manager.");
    content_.model = WideToUtf8(Text(kBackupModel));
    // The printer and port names are fixed fields of at most kPortTextLen characters each.
    content_.printer = Utf8Of(record->selected.port.printerName, kPortTextLen);
    content_.port = Utf8Of(record->selected.port.portName, kPortTextLen);
    // An explicit start-mode parameter overrides the record's value. An export certificate that
    // was never set is stored as -1. The certificate flag is true whenever its key was set,
    // whatever the value.
    content_.startMode = Has(kBackupStartMode) ? static_cast<int32_t>(Param(kBackupStartMode))
                                               : record->startMode;
    content_.exportCertificate =
        Has(kBackupExportCertificate) ? static_cast<int32_t>(Param(kBackupExportCertificate)) : -1;
    content_.certificate = Has(kBackupCertificate);
    if (auto* engine = reinterpret_cast<IDeviceInfoManager*>(Param(kBackupDeviceInfo))) {
        // The buffer is zeroed and one byte shorter is offered, so the name always ends in a zero.
        // If the engine call fails, deviceName stays empty.
        char name[kPortTextLen * 3] = {};
        if (engine->GetValue(kDeviceInfoBackupNameKey, name, sizeof name - 1) == kEngineSuccess)
            content_.deviceName = name;
    }
    const std::wstring source = Text(kBackupSourceFile);
    // A missing or unreadable source file does not fail the export, because the result of the read
    // is ignored.
    if (!source.empty()) ReadWholeFile(source.c_str(), kMaxSourceFile, content_.sourceFile);
    if (const auto* menu = reinterpret_cast<const MenuList*>(Param(kBackupMenuList))) {
        // A null entries pointer adds nothing, whatever the count. Entries with an empty module
        // name are skipped.
        for (int32_t i = 0; menu->entries && i < menu->count; ++i) {
            const MenuListEntry& e = menu->entries[i];
            if (e.moduleName[0])
                content_.screens.push_back({e.itemId, Utf8Of(e.moduleName, kMenuModuleNameLen)});
        }
    }
    // The result is ignored, so an export with no readable blocks still prepares.
    ReadBlocks(*record->pluginData);
    prepared_ = true;
    return kBackupOk;
}

// Run leaves prepared_ set, so the same content can be written again to another path.
int32_t ExportJob::Run(const wchar_t* path) {
    if (!path || !path[0]) return Fail(kBackupBadArgument, L"No backup file was named.");
    if (!prepared_) return Fail(kBackupNotPrepared, L"The export was not prepared.");
    std::vector<uint8_t> bytes;
    try {
        bytes = Encode(content_);
    } catch (const std::bad_alloc&) {
        return Fail(kBackupNoMemory, L"Out of memory.");
    }
    if (!WriteIntoPlace(path, bytes))
        return Fail(kBackupFileError, L"The backup file could not be written.");
    // The block count and texts are updated only once the file is in place. A failed Run keeps
    // those of the last successful one.
    blockCount_ = static_cast<int32_t>(content_.blocks.size());
    KeepTexts(content_);
    return kBackupOk;
}

// ----------------------------------------------------------------- restore

int32_t RestoreJob::Prepare() {
    // Restore needs only a non-zero data manager here; the file is not touched until Run.
    prepared_ = Param(kBackupDataManager) != 0;
    return prepared_ ? kBackupOk : Fail(kBackupNoObject, L"No data manager to restore into.");
}

// Bytes 4 to 7 of each image give its id and bytes 8 to 11 its kind. An id the manager lacks is
// registered with the image's size before the image is written. A failure stops at that block:
// earlier blocks stay written and the save flag is not set.
int32_t RestoreJob::WriteBlocks(IPluginDataMgr& data, const Content& content) {
    for (const auto& block : content.blocks) {
        const int32_t id = static_cast<int32_t>(U32At(block.data() + 4));
        const int32_t kind = static_cast<int32_t>(U32At(block.data() + 8));
        const int32_t size = static_cast<int32_t>(block.size());
        if (data.FindIndex(id) < 0) {
            PluginBlockDesc desc{id, kind, 0, size};
            if (data.Register(&desc) != kPluginDataOk)
                return Fail(kBackupNoMemory, L"A block could not be registered.");
        }
        std::vector<uint8_t> image(block);
        if (data.WriteBlock(id, image.data(), size) != kPluginDataOk)
            return Fail(kBackupNoMemory, L"A block could not be written.");
    }
    // The save flag is set only after every block has been written.
    data.SetSaveFlag(1);
    return kBackupOk;
}

int32_t RestoreJob::Run(const wchar_t* path) {
    if (!path || !path[0]) return Fail(kBackupBadArgument, L"No backup file was named.");
    if (!prepared_) return Fail(kBackupNotPrepared, L"The restore was not prepared.");
    std::vector<uint8_t> bytes;
    try {
        // kMaxFile bounds the size of the whole backup file that is read.
        if (!ReadWholeFile(path, kMaxFile, bytes))
            return Fail(kBackupFileError, L"The backup file cannot be read.");
        Content content;
        // Truncated and damaged files return the same code as a non-backup file; only the error
        // text tells them apart.
        switch (Decode(bytes.data(), bytes.size(), content)) {
        case ReadResult::Ok:
            break;
        case ReadResult::NotBackup:
            return Fail(kBackupNotBackup, L"The file is not a backup file.");
        case ReadResult::Truncated:
            return Fail(kBackupNotBackup, L"The backup file is incomplete.");
        case ReadResult::Damaged:
            return Fail(kBackupNotBackup, L"The backup file is damaged.");
        }
        // Prepare found this non-zero. Any later SetParam clears prepared_, so Run cannot reach
        // here with a changed value unprepared.
        auto* data = reinterpret_cast<IPluginDataMgr*>(Param(kBackupDataManager));
        const int32_t rc = WriteBlocks(*data, content);
        if (rc != kBackupOk) return rc;
        blockCount_ = static_cast<int32_t>(content.blocks.size());
        KeepTexts(content);
    } catch (const std::bad_alloc&) {
        return Fail(kBackupNoMemory, L"Out of memory.");
    }
    return kBackupOk;
}

} // namespace kq::backup
