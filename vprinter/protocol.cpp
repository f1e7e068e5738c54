/*
 * Encodes and parses the wire format in both directions: the host's requests (DLE, ESC and GS
 * sequences) and the printer's replies, which are four-byte status words, one-byte real-time
 * status and framed blocks. ParseRequest and ParseReply look only at the front of a buffer and
 * report whether more bytes are needed, how many a complete item took, or how many to skip when
 * invalid. ReplyReader collects incoming bytes and calls ParseReply in a loop, counting skipped
 * bytes. Replies are told apart by their first byte alone, which the status encoders force into
 * fixed bit patterns.
 */
#include "vprinter/protocol.h"

#include <algorithm>
#include <charconv>

namespace kq::vprinter {

namespace {

constexpr std::uint8_t kDLE = 0x10, kEOT = 0x04, kDC4 = 0x14, kESC = 0x1B, kGS = 0x1D;
// A block is this byte, a tag, the payload and a zero byte; 0x37 & 0x93 = 0x13 matches neither
// status lead pattern.
constexpr std::uint8_t kBlock = 0x37;
constexpr std::uint8_t kFieldSep = 0x1F;
constexpr std::string_view kBusyText = "BUSY";

// Bytes from StatusWord::Normalized match this pattern and bytes from EncodeRealTimeStatus match
// the next one; the patterns differ in bit 0x02, so a byte matches at most one.
bool IsAutoStatusLead(std::uint8_t b) {
    return (b & 0x93) == 0x10;
}
bool IsRealTimeLead(std::uint8_t b) {
    return (b & 0x93) == 0x12;
}

Bytes Block(std::uint8_t tagByte, std::string_view payload) {
    Bytes out{kBlock, tagByte};
    // Zero bytes would end the block early and are skipped; the payload is cut so the whole block,
    // terminator included, stays within kMaxBlockSize, as ParseReply expects.
    for (char c : payload) {
        if (c == '\0') continue;
        if (out.size() + 1 >= kMaxBlockSize) break;
        out.push_back(static_cast<std::uint8_t>(c));
    }
    out.push_back(0);
    return out;
}

// Fixed width, upper case; higher digits are dropped: Hex(0x1A, 4) is "001A", Hex(0x12345, 4) is
// "2345".
std::string Hex(std::uint32_t v, int digits) {
    static const char* d = "0123456789ABCDEF";
    std::string s(digits, '0');
    for (int i = digits - 1; i >= 0; --i, v >>= 4)
        s[i] = d[v & 0xF];
    return s;
}

template <typename T> std::optional<T> ParseNumber(std::string_view s, int base) {
    T v{};
    if (s.empty()) return std::nullopt;
    // The whole text must be a number: "1A" in base 16 gives 26, while "1A " or an overflowing
    // value is rejected.
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v, base);
    if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
    return v;
}

// Low byte first: 0x0102 with n = 2 gives 02 01.
void PutLe(Bytes& out, std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Decodes the payload of a framed block; false when it does not fit its tag.
bool DecodeBlock(std::uint8_t t, std::string_view p, Reply& r) {
    switch (t) {
    case tag::kExtendedStatus:
        // The flag count must match exactly; the 0x40 the encoder adds to each flag is masked off.
        if (p.size() != r.extended.flags.size()) return false;
        r.kind = ReplyKind::ExtendedStatus;
        for (std::size_t i = 0; i < p.size(); ++i)
            r.extended.flags[i] = static_cast<std::uint8_t>(p[i]) & 0x3F;
        return true;
    case tag::kSecondStatus:
    case tag::kBattery: {
        // Eight hex digits for second status and four for battery, the widths the encoders write.
        const std::size_t digits = t == tag::kSecondStatus ? 8 : 4;
        if (p.size() != digits) return false;
        auto v = ParseNumber<std::uint32_t>(p, 16);
        if (!v) return false;
        r.kind = t == tag::kSecondStatus ? ReplyKind::SecondStatus : ReplyKind::Battery;
        r.value = *v;
        return true;
    }
    case tag::kIdentity:
        if (p.empty()) return false;
        r.kind = ReplyKind::Identity;
        r.field = static_cast<IdentityField>(p[0]);
        r.text = std::string(p.substr(1));
        return true;
    case tag::kAck:
        // The fn byte followed by exactly "OK" or "NG".
        if (p.size() != 3) return false;
        r.kind = ReplyKind::Ack;
        r.fn = static_cast<SettingFn>(p[0]);
        if (p.substr(1) == "OK")
            r.ok = true;
        else if (p.substr(1) == "NG")
            r.ok = false;
        else
            return false;
        return true;
    case tag::kMemorySwitch: {
        if (p.empty()) return false;
        r.kind = ReplyKind::MemorySwitch;
        r.number = static_cast<std::uint8_t>(p[0]);
        // "NG" for an unknown switch, otherwise eight '0' or '1' with character i as bit i:
        // "10100000" gives 0x05.
        auto rest = p.substr(1);
        if (rest == "NG") {
            r.ok = false;
            return true;
        }
        if (rest.size() != 8) return false;
        r.value = 0;
        for (int i = 0; i < 8; ++i) {
            if (rest[i] != '0' && rest[i] != '1') return false;
            if (rest[i] == '1') r.value |= 1u << i;
        }
        return true;
    }
    case tag::kCustomize: {
        // Decimal id, the 0x1F separator, then a decimal value or "NG"; ids above 65535 are
        // rejected.
        auto sep = p.find(static_cast<char>(kFieldSep));
        if (sep == std::string_view::npos) return false;
        auto id = ParseNumber<std::uint32_t>(p.substr(0, sep), 10);
        if (!id || *id > 0xFFFF) return false;
        r.kind = ReplyKind::Customize;
        r.number = *id;
        auto rest = p.substr(sep + 1);
        if (rest == "NG") {
            r.ok = false;
            return true;
        }
        auto v = ParseNumber<std::uint32_t>(rest, 10);
        if (!v) return false;
        r.value = *v;
        return true;
    }
    case tag::kBusy:
        if (p != kBusyText) return false;
        r.kind = ReplyKind::Busy;
        return true;
    default:
        // Unknown tags still complete, with tag and payload kept, so the reader does not discard
        // them.
        r.kind = ReplyKind::Unknown;
        r.byte = t;
        r.text = std::string(p);
        return true;
    }
}

} // namespace

StatusWord StatusWord::FromValue(std::uint32_t v) {
    // Little-endian: 0x00000410 gives b[0] = 0x10, b[1] = 0x04.
    StatusWord s;
    for (int i = 0; i < 4; ++i)
        s.b[i] = static_cast<std::uint8_t>(v >> (8 * i));
    return s;
}

StatusWord StatusWord::Normalized() const {
    StatusWord s = *this;
    // Forces the first byte into the automatic-status pattern: b[0] = 0x08 becomes (0x08 & ~0x93)
    // | 0x10 = 0x18.
    s.b[0] = static_cast<std::uint8_t>((s.b[0] & ~0x93) | 0x10);
    return s;
}

// ---- requests ---------------------------------------------------------------

Bytes EncodeRealTimeStatusRequest(std::uint8_t n) {
    return {kDLE, kEOT, n};
}
Bytes EncodeAutoStatus(AutoStatusMode mode) {
    return {kDLE, kDC4, 0x07, static_cast<std::uint8_t>(mode)};
}
Bytes EncodeInitialize() {
    return {kESC, 0x40};
}
Bytes EncodeIdentityQuery(IdentityField field) {
    return {kGS, 0x49, static_cast<std::uint8_t>(field)};
}
Bytes EncodeTransmitStatus(std::uint8_t n) {
    return {kGS, 0x72, n};
}

Bytes EncodeSetting(SettingFn fn, std::span<const std::uint8_t> data) {
    // The length counts the fn byte plus data, with data cut so it never exceeds kMaxSettingData,
    // which ParseRequest accepts: "IN" gives n = 3 and 1D 28 45 03 00 fn 'I' 'N'.
    const std::size_t n = std::min(data.size(), kMaxSettingData - 1) + 1;
    Bytes out{kGS,
              0x28,
              0x45,
              static_cast<std::uint8_t>(n & 0xFF),
              static_cast<std::uint8_t>(n >> 8),
              static_cast<std::uint8_t>(fn)};
    out.insert(out.end(), data.begin(), data.begin() + (n - 1));
    return out;
}

Bytes EncodeEnterSettingMode() {
    const std::uint8_t d[] = {'I', 'N'};
    return EncodeSetting(SettingFn::Enter, d);
}
Bytes EncodeLeaveSettingMode() {
    const std::uint8_t d[] = {'O', 'U', 'T'};
    return EncodeSetting(SettingFn::Leave, d);
}
Bytes EncodeWriteMemorySwitch(std::uint8_t sw, std::uint8_t value) {
    Bytes d{sw};
    for (int i = 0; i < 8; ++i)
        d.push_back((value >> i) & 1 ? '1' : '0');
    return EncodeSetting(SettingFn::WriteMemorySwitch, d);
}
Bytes EncodeReadMemorySwitch(std::uint8_t sw) {
    const std::uint8_t d[] = {sw};
    return EncodeSetting(SettingFn::ReadMemorySwitch, d);
}
Bytes EncodeWriteCustomize(std::uint16_t id, std::uint32_t value) {
    Bytes d;
    PutLe(d, id, 2);
    PutLe(d, value, 4);
    return EncodeSetting(SettingFn::WriteCustomize, d);
}
Bytes EncodeReadCustomize(std::uint16_t id) {
    Bytes d;
    PutLe(d, id, 2);
    return EncodeSetting(SettingFn::ReadCustomize, d);
}

Bytes EncodeTestPrint(std::uint8_t test) {
    // ParseRequest accepts a test print only with this fixed parameter length of 02 00.
    return {kGS, 0x28, 0x41, 0x02, 0x00, 0x00, test};
}

RequestParse ParseRequest(std::span<const std::uint8_t> in) {
    RequestParse r;
    if (in.empty()) return r;
    // True when fewer than n bytes are present; the caller then returns the result unfilled.
    auto need = [&](std::size_t n) { return in.size() < n; };
    auto complete = [&](std::size_t n, RequestKind k, std::uint8_t arg) {
        r.state = ParseState::Complete;
        r.consumed = n;
        r.request.kind = k;
        r.request.arg = arg;
        return r;
    };
    auto printData = [&]() {
        // One run of bytes up to the next possible command lead.
        std::size_t n = 1;
        while (n < in.size() && in[n] != kDLE && in[n] != kESC && in[n] != kGS)
            ++n;
        return complete(n, RequestKind::PrintData, 0);
    };

    switch (in[0]) {
    case kDLE:
        if (need(2)) return r;
        if (in[1] == kEOT) {
            if (need(3)) return r;
            if (in[2] >= 1 && in[2] <= 4) return complete(3, RequestKind::RealTimeStatus, in[2]);
        } else if (in[1] == kDC4) {
            if (need(3)) return r;
            if (in[2] == 0x07) {
                if (need(4)) return r;
                return complete(4, RequestKind::AutoStatus, in[3]);
            }
        }
        return printData();
    case kESC:
        if (need(2)) return r;
        if (in[1] == 0x40) return complete(2, RequestKind::Initialize, 0);
        return printData();
    case kGS:
        if (need(2)) return r;
        if (in[1] == 0x49 || in[1] == 0x72) {
            if (need(3)) return r;
            return complete(3, in[1] == 0x49 ? RequestKind::Identity : RequestKind::TransmitStatus,
                            in[2]);
        }
        if (in[1] == 0x28) {
            if (need(3)) return r;
            if (in[2] == 0x41) { // test print: exactly two bytes of parameters
                if (need(5)) return r;
                // Any other parameter length turns the sequence into print data.
                if (in[3] != 2 || in[4] != 0) return printData();
                if (need(7)) return r;
                // The test number is the last byte; both parameter bytes are kept in the request
                // data.
                complete(7, RequestKind::TestPrint, in[6]);
                r.request.data.assign(in.begin() + 5, in.begin() + 7);
                return r;
            }
            if (in[2] != 0x45) return printData();
            if (need(5)) return r;
            // Little-endian length covering fn and data: 1D 28 45 03 00 fn a b consumes 8 bytes,
            // with fn at in[5] and data in[6..7].
            const std::size_t n = in[3] | (std::size_t(in[4]) << 8);
            if (n == 0 || n > kMaxSettingData) {
                r.state = ParseState::Invalid;
                // Only the five header bytes are skipped; the bytes after them are parsed anew.
                r.consumed = 5;
                return r;
            }
            if (need(5 + n)) return r;
            complete(5 + n, RequestKind::Setting, 0);
            r.request.fn = static_cast<SettingFn>(in[5]);
            r.request.data.assign(in.begin() + 6, in.begin() + 5 + n);
            return r;
        }
        return printData();
    default:
        return printData();
    }
}

// ---- replies ----------------------------------------------------------------

Bytes EncodeStatusWord(const StatusWord& s) {
    // Normalizing here means even a raw status word goes out with a lead ParseReply recognizes.
    StatusWord n = s.Normalized();
    return Bytes(n.b.begin(), n.b.end());
}

Bytes EncodeRealTimeStatus(std::uint8_t value) {
    // The same mask as RealTimeStatusByte, so applying it to that result changes nothing.
    return {static_cast<std::uint8_t>((value & ~0x93) | 0x12)};
}

Bytes EncodeExtendedStatus(const ExtendedStatus& e) {
    Bytes out{kBlock, tag::kExtendedStatus};
    for (auto f : e.flags)
        out.push_back(static_cast<std::uint8_t>(0x40 | (f & 0x3F)));
    out.push_back(0);
    return out;
}

Bytes EncodeSecondStatus(std::uint32_t value) {
    return Block(tag::kSecondStatus, Hex(value, 8));
}
Bytes EncodeBattery(std::uint16_t value) {
    return Block(tag::kBattery, Hex(value, 4));
}

// A zero field or fn byte would end the block early; 0xFF stands in for it.
static char LeadChar(std::uint8_t b) {
    return static_cast<char>(b == 0 ? 0xFF : b);
}

Bytes EncodeIdentity(IdentityField field, std::string_view text) {
    std::string p(1, LeadChar(static_cast<std::uint8_t>(field)));
    p.append(text);
    return Block(tag::kIdentity, p);
}

Bytes EncodeAck(SettingFn fn, bool ok) {
    std::string p(1, LeadChar(static_cast<std::uint8_t>(fn)));
    p += ok ? "OK" : "NG";
    return Block(tag::kAck, p);
}

Bytes EncodeMemorySwitch(std::uint8_t sw, std::optional<std::uint8_t> value) {
    std::string p(1, LeadChar(sw));
    if (!value) {
        p += "NG";
    } else {
        for (int i = 0; i < 8; ++i)
            p += (*value >> i) & 1 ? '1' : '0';
    }
    return Block(tag::kMemorySwitch, p);
}

Bytes EncodeCustomize(std::uint16_t id, std::optional<std::uint32_t> value) {
    // Decimal text: id 3 with value 2 gives "3", the 0x1F separator, "2".
    std::string p = std::to_string(id);
    p += static_cast<char>(kFieldSep);
    p += value ? std::to_string(*value) : std::string("NG");
    return Block(tag::kCustomize, p);
}

Bytes EncodeBusy() {
    return Block(tag::kBusy, kBusyText);
}

ReplyParse ParseReply(std::span<const std::uint8_t> in) {
    ReplyParse r;
    if (in.empty()) return r;
    const std::uint8_t lead = in[0];
    if (IsAutoStatusLead(lead)) {
        // A status word waits until all four bytes are present.
        if (in.size() < 4) return r;
        r.state = ParseState::Complete;
        r.consumed = 4;
        r.reply.kind = ReplyKind::AutoStatus;
        std::copy_n(in.begin(), 4, r.reply.status.b.begin());
        return r;
    }
    if (IsRealTimeLead(lead)) {
        r.state = ParseState::Complete;
        r.consumed = 1;
        r.reply.kind = ReplyKind::RealTimeStatus;
        r.reply.byte = lead;
        return r;
    }
    // Any other lead is skipped one byte at a time, so the reader falls back into step at the next
    // recognizable lead.
    if (lead != kBlock) {
        r.state = ParseState::Invalid;
        r.consumed = 1;
        return r;
    }
    const std::size_t limit = std::min(in.size(), kMaxBlockSize);
    std::size_t end = 1;
    while (end < limit && in[end] != 0)
        ++end;
    if (end == limit) {
        // A block without a zero within kMaxBlockSize bytes loses its lead byte, so a damaged
        // block cannot keep the reader waiting.
        if (in.size() < kMaxBlockSize) return r; // terminator not yet received
        r.state = ParseState::Invalid;
        r.consumed = 1;
        return r;
    }
    if (end < 2) { // 37 00: no tag
        r.state = ParseState::Invalid;
        r.consumed = end + 1;
        return r;
    }
    // The payload lies between tag and terminator, and the terminator is consumed too: 37, a tag,
    // "BUSY", 00 gives a four-byte payload and consumes 7.
    std::string_view payload(reinterpret_cast<const char*>(in.data()) + 2, end - 2);
    r.consumed = end + 1;
    r.state = DecodeBlock(in[1], payload, r.reply) ? ParseState::Complete : ParseState::Invalid;
    return r;
}

void ReplyReader::Feed(std::span<const std::uint8_t> bytes) {
    buf_.insert(buf_.end(), bytes.begin(), bytes.end());
}

std::optional<Reply> ReplyReader::Next() {
    // Skipped bytes are added to dropped_, and parsing goes on until a reply completes or more
    // bytes are needed.
    for (;;) {
        ReplyParse p = ParseReply(buf_);
        if (p.state == ParseState::NeedMore) return std::nullopt;
        buf_.erase(buf_.begin(), buf_.begin() + static_cast<std::ptrdiff_t>(p.consumed));
        if (p.state == ParseState::Complete) return std::move(p.reply);
        dropped_ += p.consumed;
    }
}

std::string HexBytes(std::span<const std::uint8_t> bytes) {
    std::string s;
    // Bytes are separated by single spaces with none at the end: {0x1B, 0x40} gives "1B 40".
    for (auto b : bytes) {
        if (!s.empty()) s += ' ';
        s += Hex(b, 2);
    }
    return s;
}

} // namespace kq::vprinter
