/*
 * Converts between structured values and the bytes of protocol packets: a 14-byte header (magic,
 * type letter, big-endian object, result and length) followed by object-specific data. Each
 * EncodeX returns only the data bytes, to be wrapped by BuildPacket or BuildReply. Each DecodeX
 * takes a whole packet, measures its offsets from the data start and checks the received size
 * before reading. CheckReply decides whether a received datagram answers a sent request. Numbers
 * are big-endian, except IP addresses and DNS servers, which stay in memory order as received.
 */
#include "netcfg/packet.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace kq::netcfg {

namespace {

// Bytes of the packet from data offset `d`, when `n` of them were received.
bool HasData(ByteView p, std::size_t d, std::size_t n) {
    // Header plus `d` plus `n`. For example, DecodeWlanMode asks for 9 data bytes, so a packet
    // needs at least 23.
    return p.size() >= kHeaderSize + d + n;
}

const std::uint8_t* Data(ByteView p) {
    return p.data() + kHeaderSize;
}

// No byte swap: the four bytes keep the order they had in the datagram.
std::uint32_t GetRaw32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

void PutRaw32(Bytes& out, std::uint32_t v) {
    std::uint8_t b[4];
    std::memcpy(b, &v, 4);
    out.insert(out.end(), b, b + 4);
}

void PutBytes(Bytes& out, const std::uint8_t* p, std::size_t n) {
    out.insert(out.end(), p, p + n);
}

// Copies a zero-padded field into a terminated array, stopping at the first zero.
template <std::size_t N>
void CopyField(std::array<char, N>& dst, const std::uint8_t* src, std::size_t n) {
    // The `N - 1` bound keeps one slot for the terminator. When `src` has no zero, copying stops
    // at the shorter of the field and the array.
    std::size_t len = 0;
    while (len < n && len < N - 1 && src[len] != 0)
        ++len;
    std::memcpy(dst.data(), src, len);
    dst[len] = 0;
}

// The field is always exactly `size` bytes. Longer text is cut, shorter text is padded with zeros.
void PutField(Bytes& out, std::string_view text, std::size_t size) {
    std::size_t n = std::min(text.size(), size);
    out.insert(out.end(), text.begin(), text.begin() + n);
    out.insert(out.end(), size - n, 0);
}

template <std::size_t N> std::string_view View(const std::array<char, N>& a) {
    // strnlen is bounded by N, so an array without a terminator still gives a view of at most N
    // characters.
    return {a.data(), ::strnlen(a.data(), N)};
}

} // namespace

std::optional<Bytes> ZeroFilled(ByteView reply, std::size_t required, std::size_t full) {
    // For example, DecodeNic passes 68 and 76. A 70-byte reply becomes 76 bytes with its last six
    // zero, and a 60-byte reply gives nothing.
    if (reply.size() < required) return std::nullopt;
    Bytes out(reply.begin(), reply.end());
    if (out.size() < full) out.resize(full, 0);
    return out;
}

std::uint16_t GetBe16(ByteView b, std::size_t off) {
    // There is no bounds check: the caller must ensure `off + 1` (`off + 3` for GetBe32) lies
    // within `b`.
    return static_cast<std::uint16_t>(b[off] << 8 | b[off + 1]);
}
std::uint32_t GetBe32(ByteView b, std::size_t off) {
    return std::uint32_t{b[off]} << 24 | std::uint32_t{b[off + 1]} << 16 |
           std::uint32_t{b[off + 2]} << 8 | b[off + 3];
}
void PutBe16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 8);
    p[1] = static_cast<std::uint8_t>(v);
}
void PutBe32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

std::optional<Header> DecodeHeader(ByteView packet) {
    // The stated length is only recorded. The decoders below go by the size of the datagram
    // itself.
    if (packet.size() < kHeaderSize || std::memcmp(packet.data(), kMagic, kMagicSize) != 0)
        return std::nullopt;
    Header h;
    h.type = static_cast<char>(packet[kOffType]);
    h.object = GetBe32(packet, kOffObject);
    h.result = GetBe16(packet, kOffResult);
    h.length = GetBe16(packet, kOffLength);
    return h;
}

Bytes BuildPacket(char type, std::uint32_t object, ByteView data, std::uint16_t result) {
    // One buffer holds the header and the data, and the length field is set to the data size.
    Bytes p(kHeaderSize + data.size());
    std::memcpy(p.data(), kMagic, kMagicSize);
    p[kOffType] = static_cast<std::uint8_t>(type);
    PutBe32(&p[kOffObject], object);
    PutBe16(&p[kOffResult], result);
    PutBe16(&p[kOffLength], static_cast<std::uint16_t>(data.size()));
    std::copy(data.begin(), data.end(), p.begin() + kHeaderSize);
    return p;
}

Bytes BuildReply(const Header& request, std::uint16_t result, ByteView data) {
    return BuildPacket(ReplyLetter(request.type), request.object, data, result);
}

char ReplyLetter(char requestLetter) {
    switch (requestLetter) {
    case 'C':
    case 'I':
    case 'P':
    case 'Q':
    case 'S':
        // This maps upper case to lower case, so 'Q' gives 'q' and 'P' gives 'p'. Every other
        // letter, including reply letters, gives 0, which CheckReply treats as a request that is
        // never answered.
        return static_cast<char>(requestLetter - 'A' + 'a');
    default:
        return 0;
    }
}

char ByMacLetter(char requestLetter) {
    // Control letters and any other letter pass through unchanged.
    if (requestLetter == kQuery) return kQueryByMac;
    if (requestLetter == kSet) return kSetByMac;
    return requestLetter;
}

Verdict CheckReply(ByteView request, ByteView reply, const Mac* mac, std::size_t macPos) {
    auto req = DecodeHeader(request);
    auto rep = DecodeHeader(reply);
    // A datagram that is not a packet is dropped, so the caller keeps waiting instead of failing.
    if (!req || !rep) return Verdict::Drop;
    char want = ReplyLetter(req->type);
    if (want == 0 || rep->type != want || rep->object != req->object) return Verdict::Drop;
    // The MAC is compared only when both a MAC and a position are given. For example, kMacPosIp 15
    // needs a reply of at least 21 bytes, or the reply is dropped.
    if (mac != nullptr && macPos != 0) {
        if (reply.size() < macPos + mac->size()) return Verdict::Drop;
        if (std::memcmp(reply.data() + macPos, mac->data(), mac->size()) != 0) return Verdict::Drop;
    }
    // The result is looked at only after the reply matches. Every result other than 0x2000,
    // including 0x1000, is accepted as the final answer.
    return rep->result == kResultNotFinal ? Verdict::NotFinal : Verdict::Accept;
}

std::string HashInput(std::string_view password, const Mac& mac) {
    // 17 characters plus the terminator, in upper-case hex, so byte 0x0A prints as "0A".
    char text[18];
    std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", mac[0], mac[1], mac[2],
                  mac[3], mac[4], mac[5]);
    return std::string(password) + text;
}

Bytes PasswordField(std::string_view password, const Mac& mac, bool hashed, Md5Function md5) {
    // The plain field has the password's own length, with no padding.
    if (!hashed) return Bytes(password.begin(), password.end());
    Bytes field(kHashedFieldSize, 0);
    std::string input = HashInput(password, mac);
    std::uint8_t digest[16];
    // When there is no function or the digest fails, all 32 bytes stay zero.
    if (md5 == nullptr ||
        !md5(reinterpret_cast<const std::uint8_t*>(input.data()), input.size(), digest))
        return field;
    static const char hex[] = "0123456789abcdef";
    // Each digest byte becomes two lower-case digits, high nibble first, so 0x3C gives '3' then
    // 'c'.
    for (int i = 0; i < 16; ++i) {
        field[2 * i] = static_cast<std::uint8_t>(hex[digest[i] >> 4]);
        field[2 * i + 1] = static_cast<std::uint8_t>(hex[digest[i] & 15]);
    }
    return field;
}

Bytes EncodeSequence(const Sequence& s) {
    // Layout: MAC at data 0..5, `sub` as 24-bit big-endian at 6..8, password length as 16-bit
    // big-endian at 9..10, and the password from 11. The top byte of `sub` is not sent.
    Bytes d(s.mac.begin(), s.mac.end());
    d.push_back(static_cast<std::uint8_t>(s.sub >> 16));
    d.push_back(static_cast<std::uint8_t>(s.sub >> 8));
    d.push_back(static_cast<std::uint8_t>(s.sub));
    d.push_back(static_cast<std::uint8_t>(s.password.size() >> 8));
    d.push_back(static_cast<std::uint8_t>(s.password.size()));
    d.insert(d.end(), s.password.begin(), s.password.end());
    return d;
}

std::optional<Sequence> DecodeSequence(ByteView packet) {
    // The 11 fixed bytes come first, since the password length is known only after reading them.
    // The second check covers the password.
    if (!HasData(packet, 0, 11)) return std::nullopt;
    const std::uint8_t* d = Data(packet);
    Sequence s;
    std::memcpy(s.mac.data(), d, 6);
    s.sub = std::uint32_t{d[6]} << 16 | std::uint32_t{d[7]} << 8 | d[8];
    // GetBe16 takes a packet offset, hence kHeaderSize + 9, while the `d` pointer uses 9.
    std::size_t n = GetBe16(packet, kHeaderSize + 9);
    if (!HasData(packet, 11, n)) return std::nullopt;
    s.password.assign(d + 11, d + 11 + n);
    return s;
}

std::optional<std::uint8_t> ProbeScheme(ByteView reply) {
    auto h = DecodeHeader(reply);
    if (!h || reply.size() < kMinProbeReply || h->result != kResultExtended) return std::nullopt;
    // This is packet offset 40, which lies within kMinProbeReply (41). Only a reply with result
    // 0xE000 and scheme 1 or 2 is usable.
    std::uint8_t scheme = reply[kHeaderSize + 26];
    if (scheme != 1 && scheme != 2) return std::nullopt;
    return scheme;
}

Bytes EncodeProbeReplyData(const Mac& mac, std::uint8_t scheme) {
    // 27 bytes: the MAC at 0..5, zeros at 6..25 and the scheme at 26.
    Bytes d(27, 0);
    std::copy(mac.begin(), mac.end(), d.begin());
    d[26] = scheme;
    return d;
}

Bytes EncodeNicData(const NicInfo& n, bool extended) {
    // Layout: texts at 0..31, value1 at 32..35, versions at 36..39, MAC at 40..45, value2 at
    // 46..49 and value3 at 50..53. The extended part adds ext at 54..57 and caps at 58..61.
    Bytes d(n.texts.begin(), n.texts.end());
    std::uint8_t tmp[4];
    PutBe32(tmp, n.value1);
    PutBytes(d, tmp, 4);
    d.insert(d.end(), {n.hwMajor, n.hwMinor, n.swMajor, n.swMinor});
    d.insert(d.end(), n.mac.begin(), n.mac.end());
    PutBe32(tmp, n.value2);
    PutBytes(d, tmp, 4);
    PutBe32(tmp, n.value3);
    PutBytes(d, tmp, 4);
    if (extended) {
        d.insert(d.end(), n.ext.begin(), n.ext.end());
        PutBe32(tmp, n.caps);
        PutBytes(d, tmp, 4);
    }
    return d;
}

std::optional<NicInfo> DecodeNic(ByteView reply) {
    auto h = DecodeHeader(reply);
    if (!h) return std::nullopt;
    // The reply is padded to 76 bytes, so the extended offsets can be read even from a 68-byte
    // reply. All reads below use the padded copy.
    const auto whole = ZeroFilled(reply, kMinNicReply, kMinNicReplyExtended);
    if (!whole) return std::nullopt;
    const ByteView packet(*whole);
    // The ext and caps fields stay zero unless the result is 0xE000.
    bool extended = h->result == kResultExtended;
    const std::uint8_t* d = Data(packet);
    NicInfo n;
    std::memcpy(n.texts.data(), d, 32);
    n.value1 = GetBe32(packet, kHeaderSize + 32);
    n.hwMajor = d[36];
    n.hwMinor = d[37];
    n.swMajor = d[38];
    n.swMinor = d[39];
    std::memcpy(n.mac.data(), d + 40, 6);
    n.value2 = GetBe32(packet, kHeaderSize + 46);
    n.value3 = GetBe32(packet, kHeaderSize + 50);
    if (extended) {
        std::memcpy(n.ext.data(), d + 54, 4);
        n.caps = GetBe32(packet, kHeaderSize + 58);
    }
    return n;
}

NicFlags DeriveFlags(std::uint16_t result, const NicInfo& n) {
    NicFlags f;
    bool ext = result == kResultExtended;
    // Wireless needs the extended result and ext byte 1 equal to 2. serialQuery comes from the
    // caps value 4 in an extended reply, or, with result 0, from the first four text bytes.
    // hardwareGeneration depends only on hwMajor, whatever the result.
    f.wireless = ext && n.ext[1] == 2;
    f.serialQuery = (ext && (n.caps & 4) != 0) ||
                    (result == kResultOk && std::memcmp(n.texts.data(), "WX-L", 4) == 0);
    f.hardwareGeneration = n.hwMajor >= 0x20;
    return f;
}

bool ListingRetains(std::uint16_t result, const NicInfo& n) {
    // With result 0 a reply is kept when the model text begins "WX". With 0xE000 it is kept when
    // caps has value 4 set. Any other result, such as 0x1000, is not kept.
    if (result == kResultOk) return std::memcmp(n.texts.data(), "WX", 2) == 0;
    return result == kResultExtended && (n.caps & 4) != 0;
}

bool IsListingReply(ByteView packet) {
    auto h = DecodeHeader(packet);
    // Only the header is examined. Letter 'p' is the reply to a by-MAC query 'P'.
    return h && h->type == 'p' && h->object == kObjNic;
}

Bytes EncodeIpSettings(const IpSettings& s) {
    // Data 0 is 0x01. Then come the MAC at 1..6, the method big-endian at 7..8, and address, mask
    // and gateway in memory order at 9..20.
    Bytes d{0x01};
    d.insert(d.end(), s.mac.begin(), s.mac.end());
    d.push_back(static_cast<std::uint8_t>(s.method >> 8));
    d.push_back(static_cast<std::uint8_t>(s.method));
    PutRaw32(d, s.address);
    PutRaw32(d, s.mask);
    PutRaw32(d, s.gateway);
    return d;
}

std::optional<IpSettings> DecodeIpSettings(ByteView packet) {
    if (!HasData(packet, 0, 21)) return std::nullopt;
    const std::uint8_t* d = Data(packet);
    IpSettings s;
    std::memcpy(s.mac.data(), d + 1, 6);
    s.method = GetBe16(packet, kHeaderSize + 7);
    s.address = GetRaw32(d + 9);
    s.mask = GetRaw32(d + 13);
    s.gateway = GetRaw32(d + 17);
    return s;
}

Bytes EncodeText(std::string_view text) {
    Bytes d;
    PutField(d, text, kTextSize);
    return d;
}

std::optional<std::array<char, kTextSize + 1>> DecodeText(ByteView packet) {
    // The whole 256-byte field is required (270 bytes in all). The zero-initialised array supplies
    // the terminator at index 256.
    if (!HasData(packet, 0, kTextSize)) return std::nullopt;
    std::array<char, kTextSize + 1> t{};
    std::memcpy(t.data(), Data(packet), kTextSize);
    return t;
}

Bytes EncodeDnsNames(const DnsNames& n) {
    // The flags take data 0..1, name1 takes 2..64 and name2 takes 65..316, 317 bytes in all.
    Bytes d{n.flag1, n.flag2};
    PutField(d, View(n.name1), kDnsName1Size);
    PutField(d, View(n.name2), kDnsName2Size);
    return d;
}

std::optional<DnsNames> DecodeDnsNames(ByteView packet) {
    if (!HasData(packet, 0, 2 + kDnsName1Size + kDnsName2Size)) return std::nullopt;
    const std::uint8_t* d = Data(packet);
    DnsNames n;
    n.flag1 = d[0];
    n.flag2 = d[1];
    CopyField(n.name1, d + 2, kDnsName1Size);
    CopyField(n.name2, d + 2 + kDnsName1Size, kDnsName2Size);
    return n;
}

Bytes EncodeDnsServers(const DnsServers& s) {
    // A count above 8 is cut to 8, so only slots within the array are written.
    std::uint8_t count = std::min<std::uint8_t>(s.count, kDnsMaxServers);
    Bytes d{s.flag3, s.flag4, count};
    for (std::size_t i = 0; i < count; ++i)
        PutRaw32(d, s.servers[i]);
    return d;
}

DnsStatus DecodeDnsServers(ByteView packet, DnsServers& out) {
    // The checks run in order: the three fixed bytes, then a count of at most 8, then four bytes
    // per server. `out` is written only on Ok. For example, a count of 2 needs a 25-byte packet.
    if (!HasData(packet, 0, 3)) return DnsStatus::Short;
    const std::uint8_t* d = Data(packet);
    if (d[2] > kDnsMaxServers) return DnsStatus::TooMany;
    if (!HasData(packet, 3, 4u * d[2])) return DnsStatus::Short;
    out.flag3 = d[0];
    out.flag4 = d[1];
    out.count = d[2];
    // The array is cleared so slots past `count` read as zero.
    out.servers = {};
    for (std::size_t i = 0; i < out.count; ++i)
        out.servers[i] = GetRaw32(d + 3 + 4 * i);
    return DnsStatus::Ok;
}

Bytes EncodeWlanChannel(const WlanChannel& w) {
    // Layout: MAC at 0..5, a zero at 6, the channel at 7 and the SSID at 8..39. Zeros then fill
    // the data to 66 bytes (80 - 14).
    Bytes d(w.mac.begin(), w.mac.end());
    d.push_back(0);
    d.push_back(w.channel);
    d.insert(d.end(), w.ssid.begin(), w.ssid.end());
    d.resize(kMinWlanChannelReply - kHeaderSize, 0);
    return d;
}

std::optional<WlanChannel> DecodeWlanChannel(ByteView packet) {
    // The whole 80 bytes are required, although only data 0..39 are read.
    if (packet.size() < kMinWlanChannelReply) return std::nullopt;
    const std::uint8_t* d = Data(packet);
    WlanChannel w;
    std::memcpy(w.mac.data(), d, 6);
    w.channel = d[7];
    std::memcpy(w.ssid.data(), d + 8, 32);
    return w;
}

Bytes EncodeWlanMode(const WlanMode& w) {
    Bytes d(w.mac.begin(), w.mac.end());
    d.insert(d.end(), {w.mode, w.encryption, w.keyIndex});
    return d;
}

std::optional<WlanMode> DecodeWlanMode(ByteView packet) {
    if (!HasData(packet, 0, 9)) return std::nullopt;
    const std::uint8_t* d = Data(packet);
    WlanMode w;
    std::memcpy(w.mac.data(), d, 6);
    w.mode = d[6];
    w.encryption = d[7];
    w.keyIndex = d[8];
    return w;
}

Bytes EncodeWepKeys(const WepKeys& w) {
    Bytes d(w.mac.begin(), w.mac.end());
    // Data 6..9 hold presence, a zero, the key count and the key length. Each key is then padded
    // or cut to keyLength, so the decoder can step through them by that length.
    d.insert(d.end(), {w.presence, 0, static_cast<std::uint8_t>(w.keys.size()), w.keyLength});
    for (const Bytes& k : w.keys) {
        Bytes key = k;
        key.resize(w.keyLength, 0);
        d.insert(d.end(), key.begin(), key.end());
    }
    return d;
}

std::optional<WepKeys> DecodeWepKeys(ByteView packet) {
    if (!HasData(packet, 0, 10)) return std::nullopt;
    const std::uint8_t* d = Data(packet);
    WepKeys w;
    std::memcpy(w.mac.data(), d, 6);
    w.presence = d[6];
    w.keyLength = d[9];
    std::size_t count = d[8];
    // The keys take count × keyLength bytes; for example, 4 keys of 13 bytes need a 76-byte
    // packet. A keyLength of 0 yields `count` empty keys.
    if (!HasData(packet, 10, count * w.keyLength)) return std::nullopt;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* k = d + 10 + i * w.keyLength;
        w.keys.emplace_back(k, k + w.keyLength);
    }
    return w;
}

Bytes EncodeWlanStatus(const WlanStatus& w) {
    // Data 0..5 stay zero and the decoder skips them. Then come byte1 at 6, value big-endian at
    // 7..8, the three bytes at 9..11, the station at 12..17 and the SSID at 18..49.
    Bytes d(6, 0);
    d.push_back(w.byte1);
    d.push_back(static_cast<std::uint8_t>(w.value >> 8));
    d.push_back(static_cast<std::uint8_t>(w.value));
    d.insert(d.end(), {w.byte2, w.byte3, w.byte4});
    d.insert(d.end(), w.station.begin(), w.station.end());
    d.insert(d.end(), w.ssid.begin(), w.ssid.end());
    return d;
}

std::optional<WlanStatus> DecodeWlanStatus(ByteView packet) {
    if (!HasData(packet, 0, 50)) return std::nullopt;
    const std::uint8_t* d = Data(packet);
    WlanStatus w;
    w.byte1 = d[6];
    w.value = GetBe16(packet, kHeaderSize + 7);
    w.byte2 = d[9];
    w.byte3 = d[10];
    w.byte4 = d[11];
    std::memcpy(w.station.data(), d + 12, 6);
    std::memcpy(w.ssid.data(), d + 18, 32);
    return w;
}

std::optional<std::array<char, kSerialMax + 1>> DecodeSerial(ByteView packet) {
    if (!HasData(packet, 0, 6)) return std::nullopt;
    std::array<char, kSerialMax + 1> s{};
    // HasData ensures this is not negative, so a 30-byte packet gives 10. CopyField then stops at
    // the first zero, or at 79 bytes.
    std::size_t avail = packet.size() - kHeaderSize - 6;
    CopyField(s, Data(packet) + 6, std::min(avail, kSerialMax));
    return s;
}

Bytes EncodeSerial(const Mac& mac, std::string_view serial) {
    Bytes d(mac.begin(), mac.end());
    // The field is one byte longer than the serial, cut at 79, so a zero always follows the text.
    PutField(d, serial, std::min(serial.size(), kSerialMax) + 1);
    return d;
}

std::optional<Asb> DecodeAsb(ByteView packet) {
    if (!HasData(packet, 0, 13)) return std::nullopt;
    Asb a;
    // Data byte 0 is skipped; EncodeAsb writes a zero there.
    std::memcpy(a.values.data(), Data(packet) + 1, 12);
    return a;
}

Bytes EncodeAsb(const Asb& a) {
    Bytes d{0};
    d.insert(d.end(), a.values.begin(), a.values.end());
    return d;
}

std::optional<BufferSizes> DecodeBufferSizes(ByteView packet) {
    if (packet.size() < kMinBufferSizeReply) return std::nullopt;
    // receive is read from data 0..3 and send from data 4..7, both big-endian.
    return BufferSizes{GetBe32(packet, kHeaderSize), GetBe32(packet, kHeaderSize + 4)};
}

Bytes EncodeBufferSizes(const BufferSizes& b) {
    Bytes d(8);
    PutBe32(&d[0], b.receive);
    PutBe32(&d[4], b.send);
    return d;
}

std::optional<std::uint32_t> DecodeConnectionIp(ByteView packet) {
    if (!HasData(packet, 0, 4)) return std::nullopt;
    return GetRaw32(Data(packet));
}

std::optional<Info02> DecodeInfo02(ByteView packet) {
    if (packet.size() < kMinInfo02Reply) return std::nullopt;
    const std::uint8_t* d = Data(packet);
    std::size_t n = GetBe16(packet, kHeaderSize + 3);
    // N counts two bytes before block 1; a smaller N or a block beyond the datagram is corrupt.
    if (n < 2) return std::nullopt;
    // For example, N = 10 gives an 8-byte block 1 at data 5..12, and block 2 starts at packet
    // offset 27.
    std::size_t len1 = n - 2;
    if (len1 > kInfo02Block1Max || !HasData(packet, 5, len1)) return std::nullopt;
    std::size_t start2 = kHeaderSize + 5 + len1;
    // Block 2 runs to the end of the datagram, so its size comes from the received length, not
    // from a field.
    std::size_t len2 = packet.size() - start2;
    if (len2 > kInfo02Block2Max) return std::nullopt;
    Info02 i;
    i.byte1 = d[0];
    i.bytes2 = {d[1], d[2]};
    i.block1.assign(d + 5, d + 5 + len1);
    i.block2.assign(packet.begin() + start2, packet.end());
    return i;
}

Bytes EncodeInfo02(const Info02& i) {
    Bytes d{i.byte1, i.bytes2[0], i.bytes2[1], 0, 0};
    // N is set to block 1's size plus 2, so DecodeInfo02 reads the same block back.
    PutBe16(&d[3], static_cast<std::uint16_t>(i.block1.size() + 2));
    d.insert(d.end(), i.block1.begin(), i.block1.end());
    d.insert(d.end(), i.block2.begin(), i.block2.end());
    return d;
}

std::optional<std::array<std::uint8_t, kInfo03Size>> DecodeInfo03(ByteView packet) {
    if (packet.size() < kMinInfo03Reply) return std::nullopt;
    std::array<std::uint8_t, kInfo03Size> b;
    // 170 data bytes are copied from data offset 0 (184 = 14 + 170).
    std::memcpy(b.data(), Data(packet), kInfo03Size);
    return b;
}

Bytes BuildSnmpSet(std::uint8_t value) {
    // The number is written in base 128, with the high bit set on the first byte: 4207 = 32 × 128
    // + 111, so e1 is 0xA0 and e2 is 0x6F.
    const std::uint8_t e1 = static_cast<std::uint8_t>(0x80 | (kSnmpEnterprise >> 7));
    const std::uint8_t e2 = static_cast<std::uint8_t>(kSnmpEnterprise & 0x7F);
    // The message length byte 0x2e (46) plus its two-byte tag and length gives 48 bytes. The
    // request id is fixed, and `value` is sent as a one-byte INTEGER at the very end.
    Bytes m{0x30, 0x2e,                                       // message
            0x02, 0x01, 0x00,                                 // version 1
            0x04, 0x05, 'v',  'o',  'r',  'p',  'l',          // community
            0xa3, 0x22,                                       // SetRequest
            0x02, 0x03, 0x00, 0x11, 0x22,                     // request id
            0x02, 0x01, 0x00, 0x02, 0x01, 0x00,               // error status, index
            0x30, 0x15, 0x30, 0x13,                           // bindings, one binding
            0x06, 0x0e, 0x2b, 0x06, 0x01, 0x04, 0x01, e1, e2, // 1.3.6.1.4.1.E
            0x01, 0x01, 0x03, 0x01, 0x01, 0x23, 0x00,         // .1.1.3.1.1.35.0
            0x02, 0x01, value};
    return m;
}

} // namespace kq::netcfg
