/*
 * Turns a backup Content into bytes and reads them back. Encode writes a 16-byte header (magic,
 * format version, flags, record count), then tag, length and data records in a fixed order, then
 * an end record holding the CRC-32 of every earlier byte. Decode walks the records by their length
 * fields, checking each one against the bytes left. It accepts the file only when the end record
 * follows exactly the counted records, ends the file and carries a matching CRC. Every integer is
 * little-endian.
 */
#include "standins/backup/backup_file.h"

#include <array>
#include <cstring>

namespace kq::backup {

namespace {

constexpr std::size_t kFixedRecords = 7; // tags 1 to 7, once each

// Least significant byte first: 0x01020304 is written as 04 03 02 01.
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

uint32_t GetU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

void PutRecord(std::vector<uint8_t>& out, uint32_t tag, const void* data, std::size_t size) {
    PutU32(out, tag);
    PutU32(out, static_cast<uint32_t>(size));
    const auto* bytes = static_cast<const uint8_t*>(data);
    out.insert(out.end(), bytes, bytes + size);
}

void PutText(std::vector<uint8_t>& out, uint32_t tag, const std::string& text) {
    PutRecord(out, tag, text.data(), text.size());
}

// Integers travel as 4-byte records, so Decode can reject any start mode or certificate record
// whose length is not 4.
void PutInt(std::vector<uint8_t>& out, uint32_t tag, int32_t value) {
    std::vector<uint8_t> v;
    PutU32(v, static_cast<uint32_t>(value));
    PutRecord(out, tag, v.data(), v.size());
}

// A block image as the plug-in data manager holds it: "PND\0", then a size
// field that matches the image.
bool GoodBlock(const uint8_t* p, std::size_t size) {
    // The size bounds are checked before the bytes are read, so bytes 0 to 15 always lie inside
    // the image, which is at least 33 bytes long.
    return size >= kMinBlock && size <= kMaxBlock && std::memcmp(p, "PND\0", 4) == 0 &&
           GetU32(p + 12) == size;
}

const std::array<uint32_t, 256>& CrcTable() {
    // Built once, on the first call, from the reflected CRC-32 polynomial.
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    return table;
}

} // namespace

uint32_t Crc32(const uint8_t* data, std::size_t size) {
    const auto& table = CrcTable();
    // All-ones start and final XOR, so an empty input gives 0.
    uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i)
        c = table[(c ^ data[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

std::vector<uint8_t> Encode(const Content& content) {
    std::vector<uint8_t> out(kMagic, kMagic + 4);
    PutU32(out, kFormatVersion);
    PutU32(out, content.certificate ? kFlagCertificate : 0);
    // Records before the end record: the 7 fixed ones, the screens, the blocks.
    PutU32(out,
           static_cast<uint32_t>(kFixedRecords + content.screens.size() + content.blocks.size()));
    PutText(out, kTagModel, content.model);
    PutText(out, kTagPrinter, content.printer);
    PutText(out, kTagPort, content.port);
    PutText(out, kTagDeviceName, content.deviceName);
    PutInt(out, kTagStartMode, content.startMode);
    PutInt(out, kTagExportCert, content.exportCertificate);
    PutRecord(out, kTagSourceFile, content.sourceFile.data(), content.sourceFile.size());
    for (const Screen& s : content.screens) {
        std::vector<uint8_t> v;
        PutU32(v, static_cast<uint32_t>(s.itemId));
        v.insert(v.end(), s.module.begin(), s.module.end());
        PutRecord(out, kTagScreen, v.data(), v.size());
    }
    for (const auto& block : content.blocks)
        PutRecord(out, kTagBlock, block.data(), block.size());
    // The CRC covers the header and every record before the end record, but not the end record
    // itself; Decode recomputes it over data[0, at).
    const uint32_t crc = Crc32(out.data(), out.size());
    std::vector<uint8_t> v;
    PutU32(v, crc);
    PutRecord(out, kTagEnd, v.data(), v.size());
    return out;
}

ReadResult Decode(const uint8_t* data, std::size_t size, Content& out) {
    if (!data || size < kHeaderSize || std::memcmp(data, kMagic, 4) != 0 ||
        GetU32(data + 4) != kFormatVersion)
        return ReadResult::NotBackup;
    if (size > kMaxFile) return ReadResult::Damaged;
    Content c;
    c.certificate = (GetU32(data + 8) & kFlagCertificate) != 0;
    const uint32_t count = GetU32(data + 12);
    std::size_t at = kHeaderSize;
    for (uint32_t n = 0;; ++n) {
        // at never passes size, because each step adds 8 + length only after that length was shown
        // to fit, so this subtraction cannot wrap.
        if (size - at < 8) return ReadResult::Truncated;
        const uint32_t tag = GetU32(data + at);
        const std::size_t length = GetU32(data + at + 4);
        const uint8_t* p = data + at + 8;
        // Compared as size - at - 8 rather than at + 8 + length, so a length near 2^32 cannot
        // overflow the sum.
        if (length > size - at - 8) return ReadResult::Truncated;
        if (tag == kTagEnd) {
            // Example: one screen and no blocks give a count of 8, so the end record must be
            // record n == 8, and its 12 bytes must end the file exactly; trailing bytes count as
            // Damaged.
            if (n != count || length != 4 || at + 12 != size) return ReadResult::Damaged;
            if (GetU32(p) != Crc32(data, at)) return ReadResult::Damaged;
            out = std::move(c);
            return ReadResult::Ok;
        }
        // A record past the header's count, before the end record, means the count and the records
        // disagree.
        if (n >= count) return ReadResult::Damaged;
        const std::string text(reinterpret_cast<const char*>(p), length);
        switch (tag) {
        case kTagModel:
            c.model = text;
            break;
        case kTagPrinter:
            c.printer = text;
            break;
        case kTagPort:
            c.port = text;
            break;
        case kTagDeviceName:
            c.deviceName = text;
            break;
        case kTagStartMode:
        case kTagExportCert:
            if (length != 4) return ReadResult::Damaged;
            (tag == kTagStartMode ? c.startMode : c.exportCertificate) =
                static_cast<int32_t>(GetU32(p));
            break;
        case kTagSourceFile:
            c.sourceFile.assign(p, p + length);
            break;
        case kTagScreen:
            if (length < 4) return ReadResult::Damaged;
            // substr(4) drops the 4 bytes of the item id and keeps the module name.
            c.screens.push_back({static_cast<int32_t>(GetU32(p)), text.substr(4)});
            break;
        case kTagBlock:
            if (!GoodBlock(p, length)) return ReadResult::Damaged;
            c.blocks.emplace_back(p, p + length);
            break;
        default:
            // A skipped record still counts toward n, so it must be included in the header's
            // count.
            break; // a record a later writer added: skipped
        }
        at += 8 + length;
    }
}

} // namespace kq::backup
