#include "plugin/plugin_data_mgr.h"

#include <cstring>
#include <new>

#include "base/win_handles.h"

namespace kq {

namespace {

constexpr int32_t kHeaderSize = 32;
constexpr DWORD kFileHeaderSize = 136;
constexpr char kBlockMagic[4] = {'P', 'N', 'D', 0};
constexpr char kFileMagic[4] = {'P', 'S', 'D', 0};
constexpr wchar_t kRegistryFile[] = L"PrinterSetting.INI";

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

bool ReadExact(HANDLE f, void* buf, DWORD size) {
    DWORD got = 0;
    return ::ReadFile(f, buf, size, &got, nullptr) && got == size;
}

void PutInt(uint8_t* at, int32_t v) {
    std::memcpy(at, &v, 4);
}

} // namespace

int32_t CPluginDataMgr::Register(const PluginBlockDesc* desc) {
    if (desc == nullptr || desc->size < kHeaderSize + 1) return kPluginBadSize;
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
    Block& b = blocks_[static_cast<size_t>(i)];
    // The header is stamped into the caller's image, and the block never grows
    // past the size it was registered with.
    if (image == nullptr || size < kHeaderSize || size > b.size) return kPluginBadImage;
    auto* bytes = static_cast<uint8_t*>(image);
    PutInt(bytes + 12, size);
    std::memcpy(b.current.data(), bytes, static_cast<size_t>(size));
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

void CPluginDataMgr::RemoveAt(int32_t index) {
    if (index >= 0 && static_cast<size_t>(index) < blocks_.size())
        blocks_.erase(blocks_.begin() + index);
}

int32_t CPluginDataMgr::LoadFromFile(const std::wstring& path) {
    FileHandle f(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!f) return -2;
    int32_t rc = kPluginDataOk;
    try {
        uint8_t header[kFileHeaderSize];
        if (!ReadExact(f.get(), header, kFileHeaderSize)) {
            rc = -4;
        } else if (std::memcmp(header, kFileMagic, 4) != 0) {
            rc = -3;
        } else {
            int32_t count;
            std::memcpy(&count, header + 12, 4);
            for (int32_t n = 0; n < count && rc == kPluginDataOk; ++n) {
                PluginBlockHeader bh;
                if (!ReadExact(f.get(), &bh, sizeof bh)) {
                    rc = -4;
                    break;
                }
                if (std::memcmp(bh.magic, kBlockMagic, 4) != 0 || bh.size <= kHeaderSize) {
                    rc = -3;
                    break;
                }
                std::vector<uint8_t> image(static_cast<size_t>(bh.size));
                std::memcpy(image.data(), &bh, sizeof bh);
                if (!ReadExact(f.get(), image.data() + kHeaderSize,
                               static_cast<DWORD>(bh.size - kHeaderSize))) {
                    rc = -4;
                    break;
                }
                PluginBlockDesc d{bh.id, bh.kind, 0, bh.size};
                rc = Register(&d);
                if (rc != kPluginDataOk) break;
                if (WriteBlock(bh.id, image.data(), bh.size) != kPluginDataOk) {
                    RemoveAt(FindIndex(bh.id));
                    rc = -3;
                }
            }
        }
    } catch (const std::bad_alloc&) {
        rc = kPluginNoMemory;
    }
    if (rc != kPluginDataOk) Clear();
    return rc;
}

bool CPluginDataMgr::WriteBytes(HANDLE file, const void* data, DWORD size) {
    DWORD written = 0;
    return ::WriteFile(file, data, size, &written, nullptr) && written == size;
}

bool CPluginDataMgr::WriteSettingFile(HANDLE file, int32_t format1, int32_t format2,
                                      const std::string& model) {
    uint8_t header[kFileHeaderSize] = {};
    std::memcpy(header, kFileMagic, 4);
    PutInt(header + 4, format1);
    PutInt(header + 8, format2);
    PutInt(header + 12, GetCount());
    std::memcpy(header + 48, "ZYMET", 5);
    // The model field holds 56 bytes; a longer text is cut, keeping a terminator.
    std::memcpy(header + 80, model.data(), model.size() < 55 ? model.size() : 55);
    if (!WriteBytes(file, header, kFileHeaderSize)) return false;
    for (const Block& b : blocks_)
        if (!WriteBytes(file, b.current.data(), static_cast<DWORD>(b.size))) return false;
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

std::wstring CPluginDataMgr::SafeFileName(const std::wstring& name) {
    std::wstring out = name;
    for (wchar_t& c : out)
        if (c < 0x20 || std::wcschr(L"\\/:*?\"<>|", c) != nullptr) c = L'_';
    return out;
}

std::wstring CPluginDataMgr::SettingFilePath(const std::wstring& work, const std::wstring& dir,
                                             const std::wstring& device) {
    return work + L"\\" + dir + L"\\" + SafeFileName(device) + L"_Setting.DAT";
}

int32_t CPluginDataMgr::LoadPrinterRegistry(const std::wstring& folder,
                                            const std::wstring& workFolder) {
    const std::wstring file = Join(folder, kRegistryFile);
    if (!FileExists(file)) return 0;
    int count = static_cast<int>(::GetPrivateProfileIntW(L"INFO", L"COUNT", 0, file.c_str()));
    for (int i = 0; i < count; ++i) {
        std::wstring section = L"PORT_" + std::to_wstring(i);
        PrinterEntry e;
        e.deviceName = ReadProfile(file, section, L"DeviceName");
        e.portName = ReadProfile(file, section, L"PortName");
        e.dir = ReadProfile(file, section, L"Dir");
        e.settingFile = SettingFilePath(workFolder, e.dir, e.deviceName);
        printers_.push_back(std::move(e));
    }
    return static_cast<int32_t>(printers_.size());
}

int32_t CPluginDataMgr::SavePrinterRegistry(const std::wstring& folder) {
    if (printers_.empty()) return 0;
    const std::wstring file = Join(folder, kRegistryFile);
    ::WritePrivateProfileStringW(L"INFO", L"COUNT", std::to_wstring(printers_.size()).c_str(),
                                 file.c_str());
    for (size_t i = 0; i < printers_.size(); ++i) {
        std::wstring section = L"PORT_" + std::to_wstring(i);
        const PrinterEntry& e = printers_[i];
        ::WritePrivateProfileStringW(section.c_str(), L"DeviceName", e.deviceName.c_str(),
                                     file.c_str());
        ::WritePrivateProfileStringW(section.c_str(), L"PortName", e.portName.c_str(),
                                     file.c_str());
        ::WritePrivateProfileStringW(section.c_str(), L"Dir", e.dir.c_str(), file.c_str());
    }
    return static_cast<int32_t>(printers_.size());
}

void CPluginDataMgr::AddPrinter(const std::wstring& workFolder, const std::wstring& device,
                                const std::wstring& port) {
    if (FindPrinter(device, port) != nullptr) return;
    PrinterEntry e{device, port, L"PORT_" + std::to_wstring(printers_.size()), {}};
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
