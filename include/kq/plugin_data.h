#pragma once
// Data blocks that plug-in setting screens keep in the shell, and the
// interface through which they reach them. Slot order is the plug-in contract.

#include <cstddef>
#include <cstdint>

namespace kq {

// Plug-in information record: one data block a plug-in keeps or depends on.
struct PluginInfo {
    int32_t blockId;
    int32_t blockKind;
    int32_t blockSize; // bytes, header included
};
static_assert(sizeof(PluginInfo) == 12);
static_assert(offsetof(PluginInfo, blockId) == 0);
static_assert(offsetof(PluginInfo, blockKind) == 4);
static_assert(offsetof(PluginInfo, blockSize) == 8);

// Register's descriptor.
struct PluginBlockDesc {
    int32_t id;
    int32_t kind;
    int32_t reserved;
    int32_t size;
};
static_assert(sizeof(PluginBlockDesc) == 16);
static_assert(offsetof(PluginBlockDesc, id) == 0);
static_assert(offsetof(PluginBlockDesc, kind) == 4);
static_assert(offsetof(PluginBlockDesc, reserved) == 8);
static_assert(offsetof(PluginBlockDesc, size) == 12);

// The first 32 bytes of every block image.
struct PluginBlockHeader {
    char magic[4]; // "PND\0"
    int32_t id;
    int32_t kind;
    int32_t size; // image size, header included
    uint8_t pluginOwned[16];
};
static_assert(sizeof(PluginBlockHeader) == 32);
static_assert(offsetof(PluginBlockHeader, magic) == 0);
static_assert(offsetof(PluginBlockHeader, id) == 4);
static_assert(offsetof(PluginBlockHeader, kind) == 8);
static_assert(offsetof(PluginBlockHeader, size) == 12);
static_assert(offsetof(PluginBlockHeader, pluginOwned) == 16);

// Block sizes, header included: a block holds its header and at least one
// byte; a setting file carries no block above 16 MB.
inline constexpr int32_t kPluginMinBlockSize = 33;
inline constexpr int32_t kPluginMaxBlockSize = 16 * 1024 * 1024;

// The printer information block: what the printer information read learnt
// about the connected printer. The status strip shows its names, plug-ins
// read it. The shell registers it (with every field zero) before the setting
// file of the printer is restored, so a block saved in an earlier run is kept
// until the first read of this run replaces it. Texts are UTF-16 and always
// terminated within their fields; a longer text is cut.
inline constexpr int32_t kPrinterInfoBlockId = 0x10001;
inline constexpr int32_t kPrinterInfoBlockKind = 0x10000;
inline constexpr int32_t kPrinterInfoBlockSize = 1172;
inline constexpr int kPrinterInfoNameLen = 128;
inline constexpr int kPrinterInfoMakerLen = 96;
inline constexpr int kPrinterInfoTextLen = 64;

#if defined(_WIN32) // UTF-16 texts: wchar_t is 2 bytes on Windows only
struct PrinterInfoBlock {
    PluginBlockHeader header;                 // "PND", 0x10001, 0x10000, 1172
    int32_t filled;                           // 1 once a read filled the block
    int32_t portConnector;                    // 1: the command emulator takes the port
    int32_t supported[2];                     // the library's answer to feature 3, twice
    int32_t reserved[2];                      // zero
    wchar_t productName[kPrinterInfoNameLen]; // the printer's name (the strip's printer line)
    wchar_t
        modelNameSetting[kPrinterInfoNameLen]; // the name stored in the printer ("display name")
    wchar_t manufacturer[kPrinterInfoMakerLen];
    wchar_t firmwareVersion[kPrinterInfoTextLen];
    wchar_t serialNumber[kPrinterInfoTextLen];
    wchar_t language[kPrinterInfoTextLen];
    uint8_t reservedTail[28]; // zero
};
static_assert(sizeof(PrinterInfoBlock) == kPrinterInfoBlockSize);
static_assert(offsetof(PrinterInfoBlock, header) == 0);
static_assert(offsetof(PrinterInfoBlock, filled) == 32);
static_assert(offsetof(PrinterInfoBlock, portConnector) == 36);
static_assert(offsetof(PrinterInfoBlock, supported) == 40);
static_assert(offsetof(PrinterInfoBlock, reserved) == 48);
static_assert(offsetof(PrinterInfoBlock, productName) == 56);
static_assert(offsetof(PrinterInfoBlock, modelNameSetting) == 312);
static_assert(offsetof(PrinterInfoBlock, manufacturer) == 568);
static_assert(offsetof(PrinterInfoBlock, firmwareVersion) == 760);
static_assert(offsetof(PrinterInfoBlock, serialNumber) == 888);
static_assert(offsetof(PrinterInfoBlock, language) == 1016);
static_assert(offsetof(PrinterInfoBlock, reservedTail) == 1144);
#endif

inline constexpr int32_t kPluginDataOk = 0;
inline constexpr int32_t kPluginNoBlock = -1;
inline constexpr int32_t kPluginBadImage = -3; // WriteBlock: no image, or a size out of range
inline constexpr int32_t kPluginBadSize = -5;  // Register: a size out of range
inline constexpr int32_t kPluginNoMemory = -7;

class IPluginDataMgr {
public:
    virtual ~IPluginDataMgr() = default;
    virtual int32_t Register(const PluginBlockDesc* desc) = 0;
    virtual int32_t RegisterInfo(const PluginInfo* info) = 0;
    virtual int32_t FindIndex(int32_t id) = 0;
    // Stamps size into bytes 12..15 of the caller's image, then stores it:
    // the block's size becomes size, smaller or larger than before.
    virtual int32_t WriteBlock(int32_t id, void* image, int32_t size) = 0;
    // Copies the smaller of size and the block's size; the rest stays zero.
    virtual int32_t ReadBlock(int32_t id, void* buffer, int32_t size) = 0;
    virtual int32_t GetCount() = 0;
    virtual bool SettingFileExists(const wchar_t* deviceName, const wchar_t* portName) = 0;
    // Plug-ins enable the save of the setting file at exit (1) or keep it off.
    virtual void SetSaveFlag(int32_t flag) = 0;
    // Added after SetSaveFlag, moving no earlier slot: the block at `index`
    // (0 .. GetCount() - 1, registration order) as its id, kind, reserved
    // value and current size. 0; -1 (kPluginNoBlock) for an index out of
    // range or a null `out`, which is then left as it was. The backup file
    // export walks the blocks with it.
    virtual int32_t GetBlockInfo(int32_t index, PluginBlockDesc* out) = 0;
};

} // namespace kq
