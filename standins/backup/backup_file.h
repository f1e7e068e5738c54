#pragma once
// The backup file of KQUBackupRestore.dll as values (docs/backup-file.md): a
// header, tagged records, and an end record that carries the CRC-32 of
// everything before it, so that a cut or damaged file is told apart from a
// complete one. Pure: no file, no platform call.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kq::backup {

inline constexpr char kMagic[4] = {'K', 'Q', 'B', 'K'};
inline constexpr uint32_t kFormatVersion = 1;
inline constexpr std::size_t kHeaderSize = 16;
inline constexpr uint32_t kFlagCertificate = 1; // offline file mode's certificate marker

// Record tags.
enum : uint32_t {
    kTagModel = 1,       // UTF-8
    kTagPrinter = 2,     // UTF-8: the printer's device name
    kTagPort = 3,        // UTF-8: its port name
    kTagDeviceName = 4,  // UTF-8: the command line's device name (value 700)
    kTagStartMode = 5,   // int32
    kTagExportCert = 6,  // int32: 1 or -1
    kTagSourceFile = 7,  // the backup source file's bytes (a UTF-16 profile file)
    kTagScreen = 8,      // int32 item id, then the module name in UTF-8
    kTagBlock = 16,      // one data block image, its 32-byte header first
    kTagEnd = 0x21444E45 // "END!": uint32 CRC-32 of every byte before this record
};

// Bounds a reader keeps: blocks as the plug-in data manager takes them, the
// whole file as a setting file may be.
inline constexpr std::size_t kMinBlock = 33;
inline constexpr std::size_t kMaxBlock = 16u * 1024 * 1024;
inline constexpr std::size_t kMaxFile = 256u * 1024 * 1024;

struct Screen {
    int32_t itemId = 0;
    std::string module;
    bool operator==(const Screen&) const = default;
};

struct Content {
    bool certificate = false;
    std::string model;
    std::string printer;
    std::string port;
    std::string deviceName;
    int32_t startMode = 0;
    int32_t exportCertificate = -1;
    std::vector<uint8_t> sourceFile;
    std::vector<Screen> screens;
    std::vector<std::vector<uint8_t>> blocks; // each a whole block image
    bool operator==(const Content&) const = default;
};

enum class ReadResult {
    Ok,
    NotBackup, // no magic, or a format this reader does not know
    Truncated, // ends before its end record
    Damaged,   // a record out of bounds, a bad block, or the CRC does not match
};

std::vector<uint8_t> Encode(const Content& content);
// Fills `out` only when the whole file is good.
ReadResult Decode(const uint8_t* data, std::size_t size, Content& out);

uint32_t Crc32(const uint8_t* data, std::size_t size);

} // namespace kq::backup
