#pragma once
// Packets of the network-settings protocol (UDP 3289): constants, the 14-byte header, object
// identifiers and the data layout of every object, as pure functions over bytes. Shared by the
// client (netcfg/) and the printer-side responder; both directions are provided where both
// sides need them. No Win32 here: the MD5 digest comes from a function the caller supplies.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kq::netcfg {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;
using Mac = std::array<std::uint8_t, 6>;

inline constexpr std::uint16_t kPort = 3289;
inline constexpr std::uint16_t kSnmpPort = 161;
inline constexpr std::size_t kHeaderSize = 14;
inline constexpr std::size_t kBufferSize = 1024; // largest datagram either side reads
inline constexpr char kMagic[] = "ZYMET";        // 5 letters, no terminator on the wire
inline constexpr std::size_t kMagicSize = 5;

// Header offsets.
inline constexpr std::size_t kOffType = 5;
inline constexpr std::size_t kOffObject = 6;
inline constexpr std::size_t kOffResult = 10;
inline constexpr std::size_t kOffLength = 12;

// Type letters (byte 5). Replies carry the lower-case letter of the request.
inline constexpr char kQuery = 'Q';
inline constexpr char kSet = 'S';
inline constexpr char kControl = 'C';
inline constexpr char kQueryByMac = 'P'; // a query sent by broadcast
inline constexpr char kSetByMac = 'I';   // a set sent by broadcast

// Result codes of replies.
inline constexpr std::uint16_t kResultOk = 0x0000;
inline constexpr std::uint16_t kResultExtended = 0xE000;
inline constexpr std::uint16_t kResultRefused = 0x1000;
inline constexpr std::uint16_t kResultNotFinal = 0x2000;

// Object identifiers, the four header bytes read as one big-endian number.
inline constexpr std::uint32_t kObjNic = 0x00000000;
inline constexpr std::uint32_t kObjSequence = 0x00000100; // query: MAC read; set: sequence packets
inline constexpr std::uint32_t kObjIpSettings = 0x00000010;
inline constexpr std::uint32_t kObjLocation = 0x00000003;
inline constexpr std::uint32_t kObjAdmin = 0x00000004;
inline constexpr std::uint32_t kObjDnsNames = 0x00000011;
inline constexpr std::uint32_t kObjDnsServers = 0x00000012;
inline constexpr std::uint32_t kObjWlanChannel = 0x00000051;
inline constexpr std::uint32_t kObjWlanMode = 0x00000064;
inline constexpr std::uint32_t kObjWepKeys = 0x00000052;
inline constexpr std::uint32_t kObjWlanStatus = 0x00000061;
inline constexpr std::uint32_t kObjInfo02 = 0x02000000;
inline constexpr std::uint32_t kObjInfo03 = 0x03000001;
inline constexpr std::uint32_t kObjSerial = 0x03000003;
inline constexpr std::uint32_t kObjAsb = 0x03000010;
inline constexpr std::uint32_t kObjBufferSize = 0x03000014;
inline constexpr std::uint32_t kObjConnectionIp = 0x03000017;
inline constexpr std::uint32_t kObjReset = 0x03000012;        // control, data 0x01
inline constexpr std::uint32_t kObjClearBuffer = 0x03000013;  // control
inline constexpr std::uint32_t kObjForceSend = 0x03000015;    // control, data one byte
inline constexpr std::uint32_t kObjClearTimeout = 0x03000016; // control

// Sub-commands of the sequence packets (S 00 00 01 00), three bytes as one number.
inline constexpr std::uint32_t kSubProbe = 0x500000;
inline constexpr std::uint32_t kSubLogin = 0xF0000A;
inline constexpr std::uint32_t kSubFactoryReset = 0xFE0101;
inline constexpr std::uint32_t kSubCloseStore = 0x010012;
inline constexpr std::uint32_t kSubClose = 0x000000;

// Packet offset at which a reply carries the target MAC (matching by MAC).
inline constexpr std::size_t kMacPosSequence = 14; // MAC read, probe, sequence, serial, wireless
inline constexpr std::size_t kMacPosIp = 15;
inline constexpr std::size_t kMacPosNic = 54;

// Smallest usable replies, whole packet lengths.
inline constexpr std::size_t kMinNicReply = 68;
inline constexpr std::size_t kMinNicReplyExtended = 76; // fields up to data offset 61
inline constexpr std::size_t kMinMacReply = 25;
inline constexpr std::size_t kMinProbeReply = 41;
inline constexpr std::size_t kMinSequenceReply = 25;
inline constexpr std::size_t kMinIpQueryReply = 35;
inline constexpr std::size_t kMinIpSetReply = 37;
inline constexpr std::size_t kMinWlanChannelReply = 80;
inline constexpr std::size_t kMinWlanModeReply = 34;
inline constexpr std::size_t kMinInfo02Reply = 20;
inline constexpr std::size_t kMinInfo03Reply = 184;
inline constexpr std::size_t kMinBufferSizeReply = 22;
// Short replies that still read (ZeroFilled): a text needs only its header, the DNS names their
// two flags.
inline constexpr std::size_t kMinTextReply = 14;
inline constexpr std::size_t kMinDnsNamesReply = 16;
inline constexpr std::size_t kTextPacket = 270;
inline constexpr std::size_t kDnsNamesPacket = 331;

inline constexpr std::size_t kTextSize = 256; // location and administrator
inline constexpr std::size_t kDnsName1Size = 63;
inline constexpr std::size_t kDnsName2Size = 252;
inline constexpr std::size_t kDnsMaxServers = 8;
inline constexpr std::size_t kMaxPassword = 16;
inline constexpr std::size_t kHashedFieldSize = 32;
inline constexpr std::size_t kSerialMax = 79;
inline constexpr std::size_t kInfo03Size = 170;
inline constexpr std::size_t kInfo02Block1Max = 512;
inline constexpr std::size_t kInfo02Block2Max = 256;

// The maker's private enterprise number in the self-test OID (two BER bytes: 128..16383).
inline constexpr std::uint16_t kSnmpEnterprise = 4207;
inline constexpr std::size_t kSnmpMessageSize = 48;

// ---- Header ----------------------------------------------------------------------------------

struct Header {
    char type = 0;
    std::uint32_t object = 0;
    std::uint16_t result = 0;
    std::uint16_t length = 0; // data bytes after the header, as the header states
};

// Header of a datagram: at least 14 bytes beginning with "ZYMET", else nothing.
std::optional<Header> DecodeHeader(ByteView packet);

// A whole packet: header (length = data size) followed by the data.
Bytes BuildPacket(char type, std::uint32_t object, ByteView data = {},
                  std::uint16_t result = kResultOk);

// The reply to a request: lower-case letter, the request's object, the given result.
Bytes BuildReply(const Header& request, std::uint16_t result, ByteView data = {});

// Letter a reply carries for a request letter; 0 for letters that are never answered.
char ReplyLetter(char requestLetter);
// Letter of a request addressed by MAC: Q becomes P, S becomes I, others stay.
char ByMacLetter(char requestLetter);

// Reading a reply that is shorter than its object. Where the bytes a device left off are
// optional (the rest of a zero-padded text or name, the extended NIC fields), the reply reads as
// if they were zero: the reply extended with zeros to `full` bytes. A reply shorter than
// `required`, the bytes its object cannot do without, gives nothing.
std::optional<Bytes> ZeroFilled(ByteView reply, std::size_t required, std::size_t full);

std::uint16_t GetBe16(ByteView b, std::size_t off);
std::uint32_t GetBe32(ByteView b, std::size_t off);
void PutBe16(std::uint8_t* p, std::uint16_t v);
void PutBe32(std::uint8_t* p, std::uint32_t v);

// ---- Reply matching --------------------------------------------------------------------------

enum class Verdict {
    Drop,     // not the reply: keep waiting
    NotFinal, // the reply, but result 0x2000: keep waiting
    Accept,
};

// Decides whether `reply` answers `request`. With `mac` given (addressing by MAC) the reply
// must also carry that MAC at packet offset `macPos` (when macPos is not 0).
Verdict CheckReply(ByteView request, ByteView reply, const Mac* mac = nullptr,
                   std::size_t macPos = 0);

// ---- Password field --------------------------------------------------------------------------

// MD5 of `size` bytes into `digest`; false when it cannot be computed.
using Md5Function = bool (*)(const std::uint8_t* data, std::size_t size, std::uint8_t* digest);

// The text hashed for the password field: password, then the MAC as "AA:BB:CC:DD:EE:FF".
std::string HashInput(std::string_view password, const Mac& mac);
// Plain: the password's bytes. Hashed: 32 lower-case hex digits of MD5(HashInput), or 32 zero
// bytes when the digest cannot be computed.
Bytes PasswordField(std::string_view password, const Mac& mac, bool hashed, Md5Function md5);

// ---- Sequence packets (S 00 00 01 00) ---------------------------------------------------------

struct Sequence {
    Mac mac{};
    std::uint32_t sub = 0;
    Bytes password; // the field as sent
};
Bytes EncodeSequence(const Sequence& s); // data bytes
std::optional<Sequence> DecodeSequence(ByteView packet);
// The probe reply's scheme (1 or 2) when the reply is usable, else nothing.
std::optional<std::uint8_t> ProbeScheme(ByteView reply);
// Probe reply data as a device sends it (result 0xE000; scheme at data offset 26).
Bytes EncodeProbeReplyData(const Mac& mac, std::uint8_t scheme);

// ---- NIC information (00 00 00 00) -------------------------------------------------------------

struct NicInfo {
    std::array<char, 32> texts{}; // model text (16) and second text (16), not terminated
    std::uint32_t value1 = 0;
    std::uint8_t hwMajor = 0, hwMinor = 0, swMajor = 0, swMinor = 0;
    Mac mac{};
    std::uint32_t value2 = 0, value3 = 0;
    std::array<std::uint8_t, 4> ext{}; // data offsets 54..57, only with result 0xE000
    std::uint32_t caps = 0;            // data offsets 58..61, only with result 0xE000
};
// Data bytes: 54, or 62 with the extended fields.
Bytes EncodeNicData(const NicInfo& n, bool extended);
// Needs 68 bytes; else nothing. With result 0xE000 the extended fields are read as far as the
// reply carries them, the rest as zero (as in a reply without them).
std::optional<NicInfo> DecodeNic(ByteView packet);

struct NicFlags {
    bool wireless = false;
    bool serialQuery = false;
    bool hardwareGeneration = false;
};
NicFlags DeriveFlags(std::uint16_t result, const NicInfo& n);

// Whether a discovery reply is kept in the listing.
bool ListingRetains(std::uint16_t result, const NicInfo& n);
// A discovery reply: "ZYMET", letter p, object 00 00 00 00.
bool IsListingReply(ByteView packet);

// ---- IP settings (00 00 00 10) ----------------------------------------------------------------

inline constexpr std::uint16_t kMethodAuto = 0x0004;
inline constexpr std::uint16_t kMethodFixed = 0x8000;

struct IpSettings {
    Mac mac{};
    std::uint16_t method = 0;
    std::uint32_t address = 0; // the four bytes as sent, in memory order (network order)
    std::uint32_t mask = 0;
    std::uint32_t gateway = 0;
};
Bytes EncodeIpSettings(const IpSettings& s);                 // 21 data bytes, data offset 0 is 0x01
std::optional<IpSettings> DecodeIpSettings(ByteView packet); // needs 35 bytes

// ---- Texts (00 00 00 03 location, 00 00 00 04 administrator) ----------------------------------

Bytes EncodeText(std::string_view text); // 256 data bytes, zero-padded, cut at 256
// The first 256 data bytes and a terminator; needs the whole field (270 bytes).
std::optional<std::array<char, kTextSize + 1>> DecodeText(ByteView packet);

// ---- DNS (00 00 00 11 names, 00 00 00 12 servers) ---------------------------------------------

struct DnsNames {
    std::uint8_t flag1 = 0x00, flag2 = 0x01;
    std::array<char, kDnsName1Size + 1> name1{}; // terminated
    std::array<char, kDnsName2Size + 1> name2{};
};
Bytes EncodeDnsNames(const DnsNames& d);                 // 317 data bytes
std::optional<DnsNames> DecodeDnsNames(ByteView packet); // needs 331 bytes

struct DnsServers {
    std::uint8_t flag3 = 0x00, flag4 = 0x01;
    std::uint8_t count = 0;
    std::array<std::uint32_t, kDnsMaxServers> servers{}; // as sent
};
enum class DnsStatus { Ok, Short, TooMany };
Bytes EncodeDnsServers(const DnsServers& d); // 3 + 4 x count data bytes (count cut to 8)
DnsStatus DecodeDnsServers(ByteView packet, DnsServers& out);

// ---- Wireless (00 00 00 51 channel, 00 00 00 64 mode, 00 00 00 52 WEP keys, 00 00 00 61) -------

struct WlanChannel {
    Mac mac{};
    std::uint8_t channel = 0;
    std::array<std::uint8_t, 32> ssid{};
};
Bytes EncodeWlanChannel(const WlanChannel& w);                 // 66 data bytes
std::optional<WlanChannel> DecodeWlanChannel(ByteView packet); // needs 80 bytes

struct WlanMode {
    Mac mac{};
    std::uint8_t mode = 0, encryption = 0, keyIndex = 0;
};
Bytes EncodeWlanMode(const WlanMode& w);                 // 9 data bytes
std::optional<WlanMode> DecodeWlanMode(ByteView packet); // needs 23 bytes

struct WepKeys {
    Mac mac{};
    std::uint8_t presence = 0; // bit n: key n+1
    std::uint8_t keyLength = 0;
    std::vector<Bytes> keys; // the present keys in key order
};
Bytes EncodeWepKeys(const WepKeys& w);
std::optional<WepKeys> DecodeWepKeys(ByteView packet);

struct WlanStatus {
    std::uint8_t byte1 = 0;
    std::uint16_t value = 0;
    std::uint8_t byte2 = 0, byte3 = 0, byte4 = 0;
    Mac station{};
    std::array<std::uint8_t, 32> ssid{};
};
Bytes EncodeWlanStatus(const WlanStatus& w);                 // 50 data bytes
std::optional<WlanStatus> DecodeWlanStatus(ByteView packet); // needs 64 bytes

// ---- Printer objects (03 00 00 xx) and information blocks -------------------------------------

// Serial number: text from data offset 6, up to 79 bytes, bounded by what was received.
std::optional<std::array<char, kSerialMax + 1>> DecodeSerial(ByteView packet);
Bytes EncodeSerial(const Mac& mac, std::string_view serial);

struct Asb {
    std::array<std::uint8_t, 12> values{}; // three 4-byte values as sent
};
std::optional<Asb> DecodeAsb(ByteView packet); // needs data offset 12
Bytes EncodeAsb(const Asb& a);

struct BufferSizes {
    std::uint32_t receive = 0, send = 0;
};
std::optional<BufferSizes> DecodeBufferSizes(ByteView packet); // needs 22 bytes
Bytes EncodeBufferSizes(const BufferSizes& b);

std::optional<std::uint32_t> DecodeConnectionIp(ByteView packet); // as sent; needs 18 bytes

struct Info02 {
    std::uint8_t byte1 = 0;
    std::array<std::uint8_t, 2> bytes2{};
    Bytes block1; // N - 2 bytes from data offset 5
    Bytes block2; // every received byte after block 1
};
// Needs 20 bytes; block 1 must lie within the datagram and fit 512 bytes, block 2 256 bytes.
std::optional<Info02> DecodeInfo02(ByteView packet);
Bytes EncodeInfo02(const Info02& i);

std::optional<std::array<std::uint8_t, kInfo03Size>> DecodeInfo03(ByteView packet); // 184 bytes

// ---- SNMP self-test message (UDP 161) ---------------------------------------------------------

Bytes BuildSnmpSet(std::uint8_t value); // 48 bytes

} // namespace kq::netcfg
