#include "plugin/setting_file.h"

#include <algorithm>
#include <cstring>

namespace kq::setting_file {

namespace {

constexpr char kFileMagic[4] = {'P', 'S', 'D', 0};
constexpr char kBlockMagic[4] = {'P', 'N', 'D', 0};

std::int32_t IntAt(const std::uint8_t* at) {
    std::int32_t v;
    std::memcpy(&v, at, 4);
    return v;
}

void PutInt(std::uint8_t* at, std::int32_t v) {
    std::memcpy(at, &v, 4);
}

} // namespace

Contents Parse(std::span<const std::uint8_t> bytes) {
    Contents out;
    if (bytes.size() < kFileHeaderSize) {
        out.result = kShortRead;
        return out;
    }
    if (std::memcmp(bytes.data(), kFileMagic, 4) != 0) {
        out.result = kBadFormat;
        return out;
    }
    auto fault = [&out](std::int32_t code) {
        if (out.result == kOk) out.result = code;
    };
    const std::int32_t count = IntAt(bytes.data() + 12);
    std::size_t at = kFileHeaderSize;
    // Every round consumes at least kMinBlockSize bytes or ends the reading,
    // so a huge count costs no more than the file's length.
    for (std::int32_t n = 0; n < count; ++n) {
        const std::size_t left = bytes.size() - at;
        if (left < kBlockHeaderSize) {
            fault(kShortRead);
            break;
        }
        const std::uint8_t* header = bytes.data() + at;
        const std::int32_t size = IntAt(header + 12);
        if (size < kMinBlockSize || size > kMaxBlockSize) {
            fault(kBadFormat); // nothing tells where the next block starts
            break;
        }
        if (static_cast<std::size_t>(size) > left) {
            fault(kShortRead);
            break;
        }
        if (std::memcmp(header, kBlockMagic, 4) != 0) {
            fault(kBadFormat); // this block only: its size still leads to the next
        } else {
            Block b;
            b.id = IntAt(header + 4);
            b.kind = IntAt(header + 8);
            b.image.assign(header, header + size);
            out.blocks.push_back(std::move(b));
        }
        at += static_cast<std::size_t>(size);
    }
    return out;
}

std::array<std::uint8_t, kFileHeaderSize> FileHeader(std::int32_t format1, std::int32_t format2,
                                                     std::int32_t count, std::string_view model) {
    std::array<std::uint8_t, kFileHeaderSize> h{};
    std::memcpy(h.data(), kFileMagic, 4);
    PutInt(h.data() + 4, format1);
    PutInt(h.data() + 8, format2);
    PutInt(h.data() + 12, count);
    std::memcpy(h.data() + 48, "ZYMET", 5);
    // The model field holds 56 bytes; a longer text is cut, keeping a terminator.
    std::memcpy(h.data() + 80, model.data(), std::min<std::size_t>(model.size(), 55));
    return h;
}

std::array<std::uint8_t, kBlockHeaderSize> StampedHeader(std::span<const std::uint8_t> image) {
    std::array<std::uint8_t, kBlockHeaderSize> h{};
    std::memcpy(h.data(), image.data(), std::min(image.size(), kBlockHeaderSize));
    PutInt(h.data() + 12, static_cast<std::int32_t>(image.size()));
    return h;
}

} // namespace kq::setting_file
