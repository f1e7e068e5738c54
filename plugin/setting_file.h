#pragma once
// The per-printer setting file as bytes: a 136-byte header followed by the
// plug-ins' block images. Pure (no Win32): the manager reads the file and
// hands its bytes here, and the parser is fuzzed natively.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "kq/plugin_data.h"

namespace kq::setting_file {

inline constexpr std::size_t kFileHeaderSize = 136;
inline constexpr std::size_t kBlockHeaderSize = 32;
// A block holds its 32-byte header and at least one byte of the plug-in's.
inline constexpr std::int32_t kMinBlockSize = kPluginMinBlockSize;
// Larger sizes in a file are damage, never a block: nothing that big is read
// or allocated, and nothing that big is registered or written either, so
// that every block in memory can be saved and read back.
inline constexpr std::int32_t kMaxBlockSize = kPluginMaxBlockSize;

// Result codes of a read, as LoadFromFile answers them.
inline constexpr std::int32_t kOk = 0;
inline constexpr std::int32_t kBadFormat = -3;
inline constexpr std::int32_t kShortRead = -4;

struct Block {
    std::int32_t id = 0;
    std::int32_t kind = 0;
    std::vector<std::uint8_t> image; // header included; image.size() is the block size
};

struct Contents {
    std::int32_t result = kOk; // kOk, or the code of the first fault met
    std::vector<Block> blocks; // every block read correctly, in file order
};

// Reads a setting file. A block whose header still tells where the next one
// starts (a size of 33 bytes to 16 MB that lies within the file) costs only
// itself when its magic is wrong; a size that cannot be right, or one that
// runs past the end of the file, ends the reading there. Either way every
// block read before the fault is kept. Nothing is allocated beyond the
// blocks' images, whose sizes together never exceed the bytes given.
Contents Parse(std::span<const std::uint8_t> bytes);

// The file header: "PSD\0", the two format values, the block count, "ZYMET"
// at 48 and the model text at 80 (cut to 55 bytes, so it stays terminated).
std::array<std::uint8_t, kFileHeaderSize> FileHeader(std::int32_t format1, std::int32_t format2,
                                                     std::int32_t count, std::string_view model);

// A block image's header as the file carries it: the image's own first 32
// bytes with the image's real size stamped at offset 12 (a block that was
// registered but never written still holds 0 there in memory).
std::array<std::uint8_t, kBlockHeaderSize> StampedHeader(std::span<const std::uint8_t> image);

} // namespace kq::setting_file
