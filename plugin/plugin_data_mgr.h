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
    // The utility's display name, given at start-up.
    void SetDisplayName(std::wstring name) { displayName_ = std::move(name); }
    const std::wstring& DisplayName() const { return displayName_; }
    int32_t SaveFlag() const { return saveFlag_; }

    // 0; -2 missing; -3 bad format; -4 short read; -5/-7 from Register.
    int32_t LoadFromFile(const std::wstring& path);
    // Writes only with the save flag 1. The old file is replaced only when the
    // new one was written completely.
    bool SaveToFile(const std::wstring& path, int32_t format1, int32_t format2,
                    const std::string& modelText);

    int32_t LoadPrinterRegistry(const std::wstring& folder, const std::wstring& workFolder);
    int32_t SavePrinterRegistry(const std::wstring& folder);
    void AddPrinter(const std::wstring& workFolder, const std::wstring& device,
                    const std::wstring& port);
    std::wstring GetSettingFile(const std::wstring& device, const std::wstring& port) const;
    const std::vector<PrinterEntry>& Printers() const { return printers_; }

    void RemoveAt(int32_t index);
    void Clear() { blocks_.clear(); }

    // A device name as it may stand in a file name: path separators and
    // characters that Windows does not allow become "_".
    static std::wstring SafeFileName(const std::wstring& name);

protected:
    // One write to the setting file; tests replace it to make a write fail.
    virtual bool WriteBytes(HANDLE file, const void* data, DWORD size);

private:
    struct Block {
        int32_t id;
        int32_t kind;
        int32_t reserved;
        int32_t size;
        std::vector<uint8_t> current;
        std::vector<uint8_t> initial;
    };

    const PrinterEntry* FindPrinter(const std::wstring& device, const std::wstring& port) const;
    bool WriteSettingFile(HANDLE file, int32_t format1, int32_t format2, const std::string& model);
    static std::wstring SettingFilePath(const std::wstring& work, const std::wstring& dir,
                                        const std::wstring& device);

    std::vector<Block> blocks_;
    std::vector<PrinterEntry> printers_;
    int32_t saveFlag_ = 0;
    std::wstring displayName_;
};

} // namespace kq
