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
