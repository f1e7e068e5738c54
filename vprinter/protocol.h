#pragma once
// Command set of the KQ virtual printer, in the style of receipt-printer
// command languages. Pure codec: bytes in, values out; no Win32, so it builds
// natively, is fuzzed, and is shared by every program that talks to the
// virtual printer (the communication library stand-in, the engine stand-ins,
// the tests). docs/virtual-printer.md describes the wire format.
//
// Host to printer (requests):
//   10 04 n               real-time status, n = 1..4          -> one status byte
//   10 14 07 m            m = 0 automatic status off, 1 on,
//                         2 second status, 4 extended status, 5 battery
//   1B 40                 initialize (clears nothing persistent)
//   1D 49 n               identity query, n = IdentityField     -> text reply
//   1D 28 45 pL pH fn d.. setting mode, pL + 256*pH bytes follow (fn and d)
//   1D 72 n               transmit status (n 1 paper, 2 drawer)  -> one status byte
//   1D 28 41 02 00 n m    test print: the printer prints its own test page
// Everything else is print data, which the printer prints (print_commands.h).
//
// Printer to host (replies), framed by the first byte:
//   (b & 0x93) == 0x10    automatic status word, 4 bytes
//   (b & 0x93) == 0x12    real-time status, 1 byte
//   37 tag payload.. 00   block reply; payload bytes are never 00
//   37 28 "BUSY" 00       sent instead of service to a connection the port
//                         cannot take (another client holds it), then closed

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kq::vprinter {

using Bytes = std::vector<std::uint8_t>;

// TCP port on which a network port (known by its IP address only) is served.
inline constexpr std::uint16_t kDataTcpPort = 9100;
// Default TCP port of the control channel (loopback only).
inline constexpr std::uint16_t kControlTcpPort = 9101;
// No block reply is longer than this, terminator included.
inline constexpr std::size_t kMaxBlockSize = 512;
// No setting-mode command carries more than this after pL pH.
inline constexpr std::size_t kMaxSettingData = 256;

// ---- status -----------------------------------------------------------------

// The 4-byte status word, byte 0 first (the order the status view indexes).
// Byte 0 always has bit 0x10 set and bits 0x01, 0x02, 0x80 clear, which is
// what frames it on the wire.
struct StatusWord {
    std::array<std::uint8_t, 4> b{0x10, 0, 0, 0};

    // Byte 0 in the low byte, as a client stores it in a 32-bit word.
    std::uint32_t Value() const {
        return b[0] | (b[1] << 8) | (b[2] << 16) | (std::uint32_t(b[3]) << 24);
    }
    static StatusWord FromValue(std::uint32_t v);
    // Forces the framing bits of byte 0.
    StatusWord Normalized() const;
    bool operator==(const StatusWord&) const = default;
};

// Named bits of the status word (byte index, mask).
namespace status_bit {
inline constexpr std::uint8_t kOffline = 0x08;         // byte 0
inline constexpr std::uint8_t kCoverOpen = 0x20;       // byte 0
inline constexpr std::uint8_t kFeedButton = 0x40;      // byte 0
inline constexpr std::uint8_t kMechanical = 0x04;      // byte 1
inline constexpr std::uint8_t kCutter = 0x08;          // byte 1
inline constexpr std::uint8_t kUnrecoverable = 0x20;   // byte 1
inline constexpr std::uint8_t kAutoRecoverable = 0x40; // byte 1
inline constexpr std::uint8_t kPaperNearEnd = 0x02;    // byte 2
inline constexpr std::uint8_t kPaperEnd = 0x08;        // byte 2
} // namespace status_bit

// Extended status: the flag bytes at reply offsets 2..7. Only the low six bits
// of each carry flags; on the wire bit 0x40 is set so no byte is zero.
struct ExtendedStatus {
    std::array<std::uint8_t, 6> flags{};
    // Flag byte at reply offset `offset` (2..7).
    std::uint8_t At(std::size_t offset) const { return flags.at(offset - 2); }
    bool operator==(const ExtendedStatus&) const = default;
};

// ---- requests ---------------------------------------------------------------

enum class AutoStatusMode : std::uint8_t {
    Off = 0,
    On = 1,
    SecondStatus = 2,
    Extended = 4,
    Battery = 5,
};

enum class IdentityField : std::uint8_t {
    Firmware = 'A',
    Manufacturer = 'B',
    TypeName = 'C',
    SerialNumber = 'D',
    Language = 'E',
    ProductName = 'F',
    ModelId = 'G',
    InterfaceUnit = 'H',
    ProductId = 'I', // decimal text
    MacAddress = 'J',
    Bluetooth = 'K', // "1" or "0"
};

enum class SettingFn : std::uint8_t {
    Enter = 1,             // data "IN"
    Leave = 2,             // data "OUT"; the printer restarts when settings changed
    WriteMemorySwitch = 3, // data: switch number, 8 chars '0'/'1'/'2' (bit 0 first, '2' keeps)
    ReadMemorySwitch = 4,  // data: switch number
    WriteCustomize = 5,    // data: id (16-bit LE), value (32-bit LE)
    ReadCustomize = 6,     // data: id (16-bit LE)
    Restart = 7,           // data: none; restarts without leaving new settings pending
};

enum class RequestKind : std::uint8_t {
    PrintData,      // byte(s) that form no command
    RealTimeStatus, // arg = n
    AutoStatus,     // arg = AutoStatusMode
    Initialize,
    Identity,       // arg = IdentityField
    Setting,        // fn, data
    TransmitStatus, // GS r n: arg = n (1 paper sensors, 2 drawer), answered like 10 04 4 / 10 04 1
    TestPrint,      // GS ( A 02 00 n m: arg = m (the test), data = {n, m}; printed, not answered
};

struct Request {
    RequestKind kind = RequestKind::PrintData;
    std::uint8_t arg = 0;
    SettingFn fn{};
    Bytes data; // setting-mode data after fn
    bool operator==(const Request&) const = default;
};

// Real-time requests are answered even while the printer is busy.
inline bool IsRealTime(const Request& r) {
    return r.kind == RequestKind::RealTimeStatus || r.kind == RequestKind::AutoStatus;
}

Bytes EncodeRealTimeStatusRequest(std::uint8_t n);
Bytes EncodeAutoStatus(AutoStatusMode mode);
Bytes EncodeInitialize();
Bytes EncodeIdentityQuery(IdentityField field);
Bytes EncodeTransmitStatus(std::uint8_t n);
Bytes EncodeSetting(SettingFn fn, std::span<const std::uint8_t> data = {});
Bytes EncodeEnterSettingMode();
Bytes EncodeLeaveSettingMode();
Bytes EncodeWriteMemorySwitch(std::uint8_t sw, std::uint8_t value);
Bytes EncodeReadMemorySwitch(std::uint8_t sw);
Bytes EncodeWriteCustomize(std::uint16_t id, std::uint32_t value);
Bytes EncodeReadCustomize(std::uint16_t id);
// GS ( A: the printer's own test print; `test` 2 (or '2') the settings page,
// 3 (or '3') the settings page and a rolling pattern.
Bytes EncodeTestPrint(std::uint8_t test);

// Result of parsing the front of a byte stream.
enum class ParseState : std::uint8_t {
    Complete, // `consumed` bytes form one item
    NeedMore, // a prefix of an item; wait for more bytes
    Invalid,  // the first `consumed` bytes (at least 1) are to be dropped
};

struct RequestParse {
    ParseState state = ParseState::NeedMore;
    std::size_t consumed = 0;
    Request request;
};

// Never reads past `in`; a print-data run is reported as one PrintData item.
RequestParse ParseRequest(std::span<const std::uint8_t> in);

// ---- replies ----------------------------------------------------------------

namespace tag {
inline constexpr std::uint8_t kMemorySwitch = 0x21; // payload: sw, 8 chars, or sw "NG"
inline constexpr std::uint8_t kExtendedStatus = 0x23;
inline constexpr std::uint8_t kSecondStatus = 0x24; // 8 hex digits
inline constexpr std::uint8_t kBattery = 0x25;      // 4 hex digits
inline constexpr std::uint8_t kAck = 0x26;          // payload: fn, "OK" or "NG"
inline constexpr std::uint8_t kCustomize = 0x27;    // "id" 1F "value", or "id" 1F "NG"
inline constexpr std::uint8_t kBusy = 0x28;         // "BUSY": another client holds the port
inline constexpr std::uint8_t kIdentity = 0x49;     // payload: field, text
} // namespace tag

enum class ReplyKind : std::uint8_t {
    AutoStatus,     // status
    RealTimeStatus, // byte
    ExtendedStatus, // extended
    SecondStatus,   // value
    Battery,        // value (16 bits)
    Identity,       // field, text
    Ack,            // fn, ok
    MemorySwitch,   // number, value, ok
    Customize,      // number, value, ok
    Busy,           // no fields
    Unknown,        // a well-framed block with an unknown tag: tag, text = payload
};

struct Reply {
    ReplyKind kind = ReplyKind::Unknown;
    StatusWord status;
    ExtendedStatus extended;
    std::uint8_t byte = 0;    // real-time status byte, tag of an unknown block
    std::uint32_t value = 0;  // second status, battery, memory switch, customize value
    std::uint32_t number = 0; // memory switch number, customize id
    IdentityField field{};
    SettingFn fn{};
    bool ok = true; // false for an "NG" answer
    std::string text;
};

Bytes EncodeStatusWord(const StatusWord& s);
Bytes EncodeRealTimeStatus(std::uint8_t value); // framing bits forced
Bytes EncodeExtendedStatus(const ExtendedStatus& e);
Bytes EncodeSecondStatus(std::uint32_t value);
Bytes EncodeBattery(std::uint16_t value);
// NUL characters of `text` are dropped, and it is cut to fit one block.
Bytes EncodeIdentity(IdentityField field, std::string_view text);
Bytes EncodeAck(SettingFn fn, bool ok);
Bytes EncodeMemorySwitch(std::uint8_t sw, std::optional<std::uint8_t> value);
Bytes EncodeCustomize(std::uint16_t id, std::optional<std::uint32_t> value);
Bytes EncodeBusy();

struct ReplyParse {
    ParseState state = ParseState::NeedMore;
    std::size_t consumed = 0;
    Reply reply;
};

// Frames and decodes the front of a reply stream. A block whose payload does
// not decode for its tag is Invalid (its whole frame is consumed).
ReplyParse ParseReply(std::span<const std::uint8_t> in);

// Accumulates received bytes and hands out whole replies, dropping bytes that
// frame nothing. Keeps at most a few blocks' worth of unframed bytes.
class ReplyReader {
public:
    void Feed(std::span<const std::uint8_t> bytes);
    std::optional<Reply> Next();
    std::size_t Buffered() const { return buf_.size(); }
    // Bytes dropped so far because they framed nothing.
    std::size_t Dropped() const { return dropped_; }

private:
    Bytes buf_;
    std::size_t dropped_ = 0;
};

// Text helpers shared by the codec's users.
std::string HexBytes(std::span<const std::uint8_t> bytes); // "10 14 07 01"

} // namespace kq::vprinter
