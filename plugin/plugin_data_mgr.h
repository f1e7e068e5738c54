#pragma once
// The plug-ins' data blocks in memory, the per-printer setting file they are
// saved to, and the registry of printers that have one (PrinterSetting.INI).

#include <windows.h>

#include <string>
#include <vector>

#include "kq/plugin_data.h"

namespace kq {

struct PrinterEntry {
    std::wstring deviceName;
    std::wstring portName;
    std::wstring dir;         // "PORT_<index at the time it was added>"
    std::wstring settingFile; // <work>\<dir>\<device>_Setting.DAT
};

class CPluginDataMgr : public IPluginDataMgr {
public:
    CPluginDataMgr() = default;

    int32_t Register(const PluginBlockDesc* desc) override;
    int32_t RegisterInfo(const PluginInfo* info) override;
    int32_t FindIndex(int32_t id) override;
    int32_t WriteBlock(int32_t id, void* image, int32_t size) override;
    int32_t ReadBlock(int32_t id, void* buffer, int32_t size) override;
    int32_t GetCount() override { return static_cast<int32_t>(blocks_.size()); }
    bool SettingFileExists(const wchar_t* deviceName, const wchar_t* portName) override;
    void SetSaveFlag(int32_t flag) override { saveFlag_ = flag; }
    int32_t GetBlockInfo(int32_t index, PluginBlockDesc* out) override;
    // The utility's display name, given at start-up.
    void SetDisplayName(std::wstring name) { displayName_ = std::move(name); }
    const std::wstring& DisplayName() const { return displayName_; }
    int32_t SaveFlag() const { return saveFlag_; }

    // 0; -2 missing; -3 bad format; -4 short read or file error; -7 out of
    // memory. Whatever the result, every block read correctly is kept: a
    // damaged block costs only itself where the file still tells where the
    // next one starts, and nothing after a fault that does not.
    int32_t LoadFromFile(const std::wstring& path);
    // Writes only with the save flag 1. The old file is replaced only when the
    // new one was written completely.
    bool SaveToFile(const std::wstring& path, int32_t format1, int32_t format2,
                    const std::string& modelText);

    // Reads at most 1000 printers, and none whose folder would lie outside
    // the work folder. Returns the number of printers held.
    int32_t LoadPrinterRegistry(const std::wstring& folder, const std::wstring& workFolder);
    // Writes the whole registry into a new UTF-16 file that then replaces the
    // old one. The number of printers written; 0 with none (nothing is
    // written); kRegistryNotWritten when the file could not be written.
    int32_t SavePrinterRegistry(const std::wstring& folder);
    static constexpr int32_t kRegistryNotWritten = -1;
    // Adds the printer unless it is registered or the registry is full; its
    // folder is PORT_<registry size>, or the next number no printer uses.
    void AddPrinter(const std::wstring& workFolder, const std::wstring& device,
                    const std::wstring& port);
    std::wstring GetSettingFile(const std::wstring& device, const std::wstring& port) const;
    const std::vector<PrinterEntry>& Printers() const { return printers_; }

    void RemoveAt(int32_t index);
    void Clear() { blocks_.clear(); }

protected:
    // One write to the setting file; tests replace it to make a write fail.
    virtual bool WriteBytes(HANDLE file, const void* data, DWORD size);

private:
    struct Block {
        int32_t id;
        int32_t kind;
        int32_t reserved;
        int32_t size;                 // of the last write (the registered size until then)
        std::vector<uint8_t> current; // exactly size bytes
        std::vector<uint8_t> initial;
    };

    const PrinterEntry* FindPrinter(const std::wstring& device, const std::wstring& port) const;
    bool WriteSettingFile(HANDLE file, int32_t format1, int32_t format2, const std::string& model);
    bool WriteRegistry(const std::wstring& file) const;
    static std::wstring SettingFilePath(const std::wstring& work, const std::wstring& dir,
                                        const std::wstring& device);

    std::vector<Block> blocks_;
    std::vector<PrinterEntry> printers_;
    int32_t saveFlag_ = 0;
    std::wstring displayName_;
};

} // namespace kq
