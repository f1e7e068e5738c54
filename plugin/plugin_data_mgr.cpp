#include "plugin/plugin_data_mgr.h"

#include <cstring>
#include <new>

#include "base/profile.h"
#include "base/trace.h"
#include "base/win_handles.h"
#include "plugin/printer_registry_rules.h"
#include "plugin/setting_file.h"

namespace kq {

namespace sf = setting_file;
namespace reg = printer_registry;

namespace {

constexpr char kBlockMagic[4] = {'P', 'N', 'D', 0};
constexpr wchar_t kRegistryFile[] = L"PrinterSetting.INI";
// A setting file is read whole; one larger than this is read as far as this,
// which leaves the blocks beyond it unread (a short read).
constexpr LONGLONG kMaxSettingFile = 256LL * 1024 * 1024;

std::wstring Join(const std::wstring& a, const std::wstring& b) {
    return a + L"\\" + b;
}

std::wstring ReadProfile(const std::wstring& file, const std::wstring& section,
                         const wchar_t* key) {
    wchar_t buf[260] = {};
    ::GetPrivateProfileStringW(section.c_str(), key, L"", buf, 260, file.c_str());
    return buf;
}

bool FileExists(const std::wstring& path) {
    DWORD a = ::GetFileAttributesW(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

void PutInt(uint8_t* at, int32_t v) {
    std::memcpy(at, &v, 4);
}

bool ValidBlockSize(int32_t size) {
    return size >= sf::kMinBlockSize && size <= sf::kMaxBlockSize;
}

// The whole file, or as much of it as the manager reads; false on a file error.
bool ReadWhole(HANDLE f, std::vector<uint8_t>& bytes) {
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(f, &size)) return false;
    bytes.resize(
        static_cast<size_t>(size.QuadPart < kMaxSettingFile ? size.QuadPart : kMaxSettingFile));
    size_t have = 0;
    while (have < bytes.size()) {
        DWORD got = 0;
        if (!::ReadFile(f, bytes.data() + have, static_cast<DWORD>(bytes.size() - have), &got,
                        nullptr))
            return false;
        if (got == 0) break; // the file became shorter while it was read
        have += got;
    }
    bytes.resize(have);
    return true;
}

} // namespace

int32_t CPluginDataMgr::Register(const PluginBlockDesc* desc) {
    // A block larger than a setting file may hold could be saved but never read back.
    if (desc == nullptr || !ValidBlockSize(desc->size)) return kPluginBadSize;
    try {
        Block b{desc->id, desc->kind, desc->reserved, desc->size, {}, {}};
        b.current.assign(static_cast<size_t>(desc->size), 0);
        std::memcpy(b.current.data(), kBlockMagic, 4);
        PutInt(&b.current[4], desc->id);
        PutInt(&b.current[8], desc->kind);
        b.initial = b.current;
        blocks_.push_back(std::move(b));
    } catch (const std::bad_alloc&) {
        return kPluginNoMemory;
    }
    return kPluginDataOk;
}

int32_t CPluginDataMgr::RegisterInfo(const PluginInfo* info) {
    if (info == nullptr) return kPluginBadSize;
    PluginBlockDesc d{info->blockId, info->blockKind, 0, info->blockSize};
    return Register(&d);
}

int32_t CPluginDataMgr::FindIndex(int32_t id) {
    for (size_t i = 0; i < blocks_.size(); ++i)
        if (blocks_[i].id == id) return static_cast<int32_t>(i);
    return -1;
}

int32_t CPluginDataMgr::WriteBlock(int32_t id, void* image, int32_t size) {
    int32_t i = FindIndex(id);
    if (i < 0) return kPluginNoBlock;
    // The block takes the size of every write, smaller or larger than before,
    // within the sizes a setting file can carry.
    if (image == nullptr || !ValidBlockSize(size)) return kPluginBadImage;
    Block& b = blocks_[static_cast<size_t>(i)];
    auto* bytes = static_cast<uint8_t*>(image);
    PutInt(bytes + 12, size);
    try {
        b.current.assign(bytes, bytes + size);
    } catch (const std::bad_alloc&) {
        return kPluginNoMemory;
    }
    b.size = size;
    // The shell's own header fields stay right whatever the image held, so
    // one careless writer cannot make the whole setting file unreadable.
    std::memcpy(b.current.data(), kBlockMagic, 4);
    PutInt(&b.current[4], b.id);
    PutInt(&b.current[8], b.kind);
    return kPluginDataOk;
}

int32_t CPluginDataMgr::ReadBlock(int32_t id, void* buffer, int32_t size) {
    if (buffer != nullptr && size > 0) std::memset(buffer, 0, static_cast<size_t>(size));
    int32_t i = FindIndex(id);
    if (i < 0) return kPluginNoBlock;
    const Block& b = blocks_[static_cast<size_t>(i)];
    if (buffer != nullptr && size > 0)
        std::memcpy(buffer, b.current.data(), static_cast<size_t>(size < b.size ? size : b.size));
    return kPluginDataOk;
}

int32_t CPluginDataMgr::GetBlockInfo(int32_t index, PluginBlockDesc* out) {
    if (out == nullptr || index < 0 || static_cast<size_t>(index) >= blocks_.size())
        return kPluginNoBlock;
    const Block& b = blocks_[static_cast<size_t>(index)];
    *out = PluginBlockDesc{b.id, b.kind, b.reserved, b.size};
    return kPluginDataOk;
}

void CPluginDataMgr::RemoveAt(int32_t index) {
    if (index >= 0 && static_cast<size_t>(index) < blocks_.size())
        blocks_.erase(blocks_.begin() + index);
}

int32_t CPluginDataMgr::LoadFromFile(const std::wstring& path) {
    FileHandle f(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!f) return -2;
    try {
        std::vector<uint8_t> bytes;
        if (!ReadWhole(f.get(), bytes)) return sf::kShortRead;
        f.reset();
        sf::Contents contents = sf::Parse(bytes);
        bytes = {};
        // Every block read correctly is kept, even when a later one is
        // damaged: the plug-ins of the damaged ones start from their defaults.
        for (sf::Block& fb : contents.blocks) {
            if (FindIndex(fb.id) < 0) {
                PluginBlockDesc d{fb.id, fb.kind, 0, static_cast<int32_t>(fb.image.size())};
                if (int32_t rc = Register(&d); rc != kPluginDataOk) return rc;
            }
            // A block already there (or the same id twice) takes the later image.
            if (int32_t rc =
                    WriteBlock(fb.id, fb.image.data(), static_cast<int32_t>(fb.image.size()));
                rc != kPluginDataOk)
                return rc;
            fb.image = {};
        }
        if (contents.result != sf::kOk) Trace(L"CPluginDataMgr::LoadFromFile damaged file");
        return contents.result;
    } catch (const std::bad_alloc&) {
        return kPluginNoMemory;
    }
}

bool CPluginDataMgr::WriteBytes(HANDLE file, const void* data, DWORD size) {
    DWORD written = 0;
    return ::WriteFile(file, data, size, &written, nullptr) && written == size;
}

bool CPluginDataMgr::WriteSettingFile(HANDLE file, int32_t format1, int32_t format2,
                                      const std::string& model) {
    const auto header = sf::FileHeader(format1, format2, GetCount(), model);
    if (!WriteBytes(file, header.data(), static_cast<DWORD>(header.size()))) return false;
    for (const Block& b : blocks_) {
        // Each block's header carries the image's real size, also for a block
        // that was registered but never written.
        const auto blockHeader = sf::StampedHeader(b.current);
        if (!WriteBytes(file, blockHeader.data(), static_cast<DWORD>(blockHeader.size())) ||
            !WriteBytes(file, b.current.data() + blockHeader.size(),
                        static_cast<DWORD>(b.current.size() - blockHeader.size())))
            return false;
    }
    return ::FlushFileBuffers(file) != FALSE;
}

bool CPluginDataMgr::SaveToFile(const std::wstring& path, int32_t format1, int32_t format2,
                                const std::string& modelText) {
    if (saveFlag_ != 1) return false;
    size_t slash = path.find_last_of(L"\\/");
    if (slash != std::wstring::npos) {
        std::wstring dir = path.substr(0, slash);
        if (::GetFileAttributesW(dir.c_str()) == INVALID_FILE_ATTRIBUTES &&
            !::CreateDirectoryW(dir.c_str(), nullptr))
            return false;
    }
    // Written beside the old file first, so a failed or interrupted save
    // leaves the previous settings in place.
    const std::wstring temp = path + L".new";
    bool ok;
    {
        FileHandle f(::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!f) return false;
        ok = WriteSettingFile(f.get(), format1, format2, modelText);
    }
    if (ok)
        ok = ::MoveFileExW(temp.c_str(), path.c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
    if (!ok) ::DeleteFileW(temp.c_str());
    return ok;
}

std::wstring CPluginDataMgr::SettingFilePath(const std::wstring& work, const std::wstring& dir,
                                             const std::wstring& device) {
    return work + L"\\" + dir + L"\\" + reg::SafeFileName(device) + L"_Setting.DAT";
}

int32_t CPluginDataMgr::LoadPrinterRegistry(const std::wstring& folder,
                                            const std::wstring& workFolder) {
    const std::wstring file = Join(folder, kRegistryFile);
    if (!FileExists(file)) return 0;
    const int32_t count = reg::PrinterCount(ReadProfile(file, L"INFO", L"COUNT"));
    for (int32_t i = 0; i < count && printers_.size() < reg::kMaxPrinters; ++i) {
        std::wstring section = L"PORT_" + std::to_wstring(i);
        PrinterEntry e;
        e.dir = ReadProfile(file, section, L"Dir");
        // A folder outside the work folder is never read or written.
        if (!reg::IsSafeFolderName(e.dir)) continue;
        e.deviceName = ReadProfile(file, section, L"DeviceName");
        e.portName = ReadProfile(file, section, L"PortName");
        e.settingFile = SettingFilePath(workFolder, e.dir, e.deviceName);
        printers_.push_back(std::move(e));
    }
    return static_cast<int32_t>(printers_.size());
}

bool CPluginDataMgr::WriteRegistry(const std::wstring& file) const {
    // A profile file that starts with the UTF-16LE byte-order mark is written
    // in UTF-16 by the profile functions, so names in any script survive.
    {
        FileHandle f(::CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
        static const uint8_t kBom[2] = {0xFF, 0xFE};
        DWORD written = 0;
        if (!f || !::WriteFile(f.get(), kBom, 2, &written, nullptr) || written != 2) return false;
    }
    // One call per section: keys and values as "key=value\0", ended by a second "\0".
    auto section = [&file](const std::wstring& name, const std::wstring& keys) {
        return ::WritePrivateProfileSectionW(name.c_str(), keys.c_str(), file.c_str()) != FALSE;
    };
    using namespace std::string_literals;
    if (!section(L"INFO", L"COUNT="s + std::to_wstring(printers_.size()) + L'\0')) return false;
    for (size_t i = 0; i < printers_.size(); ++i) {
        const PrinterEntry& e = printers_[i];
        if (!section(L"PORT_" + std::to_wstring(i), L"DeviceName="s + e.deviceName + L'\0' +
                                                        L"PortName=" + e.portName + L'\0' +
                                                        L"Dir=" + e.dir + L'\0'))
            return false;
    }
    FlushProfile(file);
    return true;
}

int32_t CPluginDataMgr::SavePrinterRegistry(const std::wstring& folder) {
    if (printers_.empty()) return 0;
    // Written whole into a new file that then replaces the old one, so the
    // registry on disk is always one complete version.
    wchar_t temp[MAX_PATH] = {};
    bool ok = ::GetTempFileNameW(folder.c_str(), L"kqp", 0, temp) != 0;
    if (ok) {
        ok = WriteRegistry(temp) &&
             ::MoveFileExW(temp, Join(folder, kRegistryFile).c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
        if (!ok) ::DeleteFileW(temp);
    }
    if (!ok) {
        Trace(L"CPluginDataMgr::SavePrinterRegistry not written, error " +
              std::to_wstring(::GetLastError()));
        return kRegistryNotWritten;
    }
    return static_cast<int32_t>(printers_.size());
}

void CPluginDataMgr::AddPrinter(const std::wstring& workFolder, const std::wstring& device,
                                const std::wstring& port) {
    if (FindPrinter(device, port) != nullptr) return;
    if (printers_.size() >= reg::kMaxPrinters) {
        Trace(L"CPluginDataMgr::AddPrinter registry full");
        return;
    }
    // PORT_<registry size>, or the next number no other printer's folder has.
    size_t n = printers_.size();
    auto taken = [this](const std::wstring& dir) {
        for (const auto& e : printers_)
            if (_wcsicmp(e.dir.c_str(), dir.c_str()) == 0) return true;
        return false;
    };
    while (taken(L"PORT_" + std::to_wstring(n)))
        ++n;
    PrinterEntry e{device, port, L"PORT_" + std::to_wstring(n), {}};
    e.settingFile = SettingFilePath(workFolder, e.dir, device);
    printers_.push_back(std::move(e));
}

const PrinterEntry* CPluginDataMgr::FindPrinter(const std::wstring& device,
                                                const std::wstring& port) const {
    if (device.empty()) return nullptr;
    for (const auto& e : printers_)
        if (e.deviceName == device && e.portName == port) return &e;
    return nullptr;
}

std::wstring CPluginDataMgr::GetSettingFile(const std::wstring& device,
                                            const std::wstring& port) const {
    const PrinterEntry* e = FindPrinter(device, port);
    return e ? e->settingFile : std::wstring();
}

bool CPluginDataMgr::SettingFileExists(const wchar_t* deviceName, const wchar_t* portName) {
    if (deviceName == nullptr || portName == nullptr) return false;
    const PrinterEntry* e = FindPrinter(deviceName, portName);
    return e != nullptr && FileExists(e->settingFile);
}

} // namespace kq
