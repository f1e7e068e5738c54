/*
 * Simulates one printer on the configuration protocol. Handle decodes and logs a datagram and
 * applies the drop faults. It asks Answer for the reply data, then builds the reply and applies
 * the object, truncate and notFinal faults. Answer serves queries from the identity and current
 * settings, and passes set requests to Sequence (log-in, close, store, factory reset) or
 * SetObject. Changes collect in staged_ during a session and reach settings_ only on close or
 * store, while NetOutcome tells the caller whether to store, restart or factory reset.
 */
#include "vprinter/net/net_printer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace kq::vprinter::net {

namespace {

using netcfg::ByteView;

// Any code other than 0, 0xE000, 0x1000 and 0x2000 is a failure to the client.
constexpr std::uint16_t kResultFailed = 0x3000;
// The received log keeps at most this many entries; the oldest is dropped first.
constexpr std::size_t kReceivedKept = 512;

// Data is clipped both to the header's length and to the bytes present. A header claiming 100 data
// bytes on a packet with 30 after the header yields 30. The packet is assumed to already hold a
// full header.
ByteView DataOf(const netcfg::Header& h, ByteView packet) {
    std::size_t avail = packet.size() - netcfg::kHeaderSize;
    return packet.subspan(netcfg::kHeaderSize, std::min<std::size_t>(h.length, avail));
}

// False rather than out of range when the data is too short to hold six bytes at off.
bool MacAt(ByteView data, std::size_t off, const Mac& mac) {
    return data.size() >= off + 6 && std::equal(mac.begin(), mac.end(), data.begin() + off);
}

// The log entry is the type character plus eight hex digits of the object, e.g. "S00000001".
// Sequence sets with at least nine data bytes add ":" and data bytes 6 to 8.
std::string Describe(const netcfg::Header& h, ByteView data) {
    char text[32];
    std::snprintf(text, sizeof text, "%c%08X", h.type, static_cast<unsigned>(h.object));
    std::string out = text;
    bool set = h.type == netcfg::kSet || h.type == netcfg::kSetByMac;
    if (set && h.object == netcfg::kObjSequence && data.size() >= 9) {
        std::snprintf(text, sizeof text, ":%02x%02x%02x", data[6], data[7], data[8]);
        out += text;
    }
    return out;
}

// Address settings a printer can take: a unicast address and a contiguous mask. A printer
// simulated on loopback moves within loopback only, any other never onto it.
bool UsableIp(const netcfg::IpSettings& s, std::uint32_t current) {
    // The automatic method carries no address to check.
    if (s.method == netcfg::kMethodAuto) return true;
    std::uint8_t a[4];
    // Bytes are read in memory order, with the first byte taken as the leading octet.
    std::memcpy(a, &s.address, 4);
    if (IsLoopback(current) != IsLoopback(s.address)) return false;
    std::uint8_t m[4];
    std::memcpy(m, &s.mask, 4);
    std::uint32_t mask = (std::uint32_t(m[0]) << 24) | (m[1] << 16) | (m[2] << 8) | m[3];
    // ~mask is the host part, and it must be a run of low ones. For 0xFFFFFF00: ~mask=0xFF,
    // +1=0x100, AND 0xFF = 0, so the mask is accepted. For 0xFF00FF00 the AND is 0x00FF0000, so it
    // is refused. A zero mask is refused.
    bool contiguous = mask != 0 && ((~mask + 1) & ~mask) == 0;
    // The first octet must be 1 to 223, which excludes 0.x.x.x and 224 and above.
    return a[0] != 0 && a[0] < 224 && contiguous;
}

// Only address fields count; a new location or password alone does not trigger a restart.
bool AddressChanged(const NetSettings& a, const NetSettings& b) {
    return a.method != b.method || a.ip != b.ip || a.mask != b.mask || a.gateway != b.gateway;
}

} // namespace

// staged_ starts as a copy of the current settings and no session is open.
NetPrinter::NetPrinter(NetConfig config, NetSettings current, netcfg::Md5Function md5)
    : config_(std::move(config)), settings_(std::move(current)), staged_(settings_), md5_(md5) {}

NetOutcome NetPrinter::Handle(ByteView packet) {
    NetOutcome out;
    auto h = netcfg::DecodeHeader(packet);
    // Undecodable packets and types with no reply letter return an empty outcome and are not
    // logged.
    if (!h || netcfg::ReplyLetter(h->type) == 0) return out;
    // Logging comes before the drop faults, so silenced or ignored requests still show in
    // "received".
    received.push_back(Describe(*h, DataOf(*h, packet)));
    if (received.size() > kReceivedKept) received.pop_front();
    // The test uses the value before the decrement. With silentAfter 2, two packets are answered,
    // and the third sets silent and is itself dropped.
    if (faults.silentAfter && (*faults.silentAfter)-- == 0) {
        faults.silentAfter.reset();
        faults.silent = true;
    }
    // Silent drops everything; ignore drops only requests for that one object.
    if (faults.silent || (faults.ignore && h->object == *faults.ignore)) return out;

    std::uint16_t result = netcfg::kResultOk;
    auto data = Answer(*h, packet, out, result);
    // nullopt means a by-MAC set addressed to another printer, so no reply is sent.
    if (!data) return out; // meant for another printer
    Bytes reply = netcfg::BuildReply(*h, result, *data);
    if (faults.object) netcfg::PutBe32(reply.data() + netcfg::kOffObject, *faults.object);
    // Truncation can cut below the header size, which is why the early copies check the size
    // before writing a result code.
    if (faults.truncateTo && reply.size() > *faults.truncateTo) reply.resize(*faults.truncateTo);
    // Each early copy repeats the final reply bytes but with result kResultNotFinal, so notFinal 2
    // sends three datagrams.
    for (unsigned i = 0; i < faults.notFinal; ++i) {
        Bytes early = reply;
        if (early.size() >= netcfg::kHeaderSize)
            netcfg::PutBe16(early.data() + netcfg::kOffResult, netcfg::kResultNotFinal);
        out.replies.push_back(std::move(early));
    }
    out.replies.push_back(std::move(reply));
    return out;
}

// result stays kResultOk unless a branch changes it. Only Sequence and SetObject can return
// nullopt.
std::optional<Bytes> NetPrinter::Answer(const netcfg::Header& h, ByteView packet, NetOutcome& out,
                                        std::uint16_t& result) {
    const NetIdentity& id = config_.identity;
    const Mac& mac = ReplyMac();
    if (h.type == netcfg::kSet || h.type == netcfg::kSetByMac) {
        if (h.object == netcfg::kObjSequence) return Sequence(h, packet, out, result);
        return SetObject(h, packet, result);
    }
    // The four known control objects succeed with empty data and change no state; any other fails.
    if (h.type == netcfg::kControl) {
        switch (h.object) {
        case netcfg::kObjReset:
        case netcfg::kObjClearBuffer:
        case netcfg::kObjForceSend:
        case netcfg::kObjClearTimeout:
            return Bytes{};
        default:
            result = kResultFailed;
            return Bytes{};
        }
    }
    // Queries, plain or by broadcast: every printer answers, the client matches the MAC.
    switch (h.object) {
    // The NIC data reports the reply MAC. Extended identities get both the extended result code
    // and the extended encoding.
    case netcfg::kObjNic: {
        netcfg::NicInfo nic = id.nic;
        nic.mac = mac;
        if (id.extended) result = netcfg::kResultExtended;
        return netcfg::EncodeNicData(nic, id.extended);
    }
    case netcfg::kObjSequence: {
        // Eleven bytes, with the MAC in the first six and the rest zero.
        Bytes d(11, 0);
        std::copy(mac.begin(), mac.end(), d.begin());
        return d;
    }
    case netcfg::kObjIpSettings: {
        netcfg::IpSettings s{mac, settings_.method, Address(), settings_.mask, settings_.gateway};
        // With automatic addressing, the reply shows the configured DHCP mask and gateway, not the
        // stored ones.
        if (settings_.method == netcfg::kMethodAuto) {
            s.mask = id.dhcpMask;
            s.gateway = id.dhcpGateway;
        }
        return netcfg::EncodeIpSettings(s);
    }
    case netcfg::kObjLocation:
        return netcfg::EncodeText(settings_.location);
    case netcfg::kObjAdmin:
        return netcfg::EncodeText(settings_.admin);
    case netcfg::kObjDnsNames:
        return netcfg::EncodeDnsNames(settings_.dnsNames);
    case netcfg::kObjDnsServers:
        return netcfg::EncodeDnsServers(settings_.dnsServers);
    case netcfg::kObjWlanChannel:
        return netcfg::EncodeWlanChannel({mac, settings_.channel, settings_.ssid});
    case netcfg::kObjWlanMode: {
        Bytes d =
            netcfg::EncodeWlanMode({mac, settings_.mode, settings_.encryption, settings_.keyIndex});
        // Resized so that header plus data is exactly kMinWlanModeReply bytes.
        d.resize(netcfg::kMinWlanModeReply - netcfg::kHeaderSize, 0);
        return d;
    }
    case netcfg::kObjWlanStatus:
        return netcfg::EncodeWlanStatus(id.wlanStatus);
    case netcfg::kObjInfo02:
        return id.info02;
    case netcfg::kObjInfo03: {
        Bytes d = id.info03;
        // Padded with zeros up to kInfo03Size; longer data is kept whole.
        if (d.size() < netcfg::kInfo03Size) d.resize(netcfg::kInfo03Size, 0);
        return d;
    }
    case netcfg::kObjSerial:
        return netcfg::EncodeSerial(mac, id.serial);
    case netcfg::kObjAsb:
        return netcfg::EncodeAsb(id.asb);
    case netcfg::kObjBufferSize:
        return netcfg::EncodeBufferSizes(id.buffers);
    case netcfg::kObjConnectionIp: {
        Bytes d(4);
        std::memcpy(d.data(), &id.connection, 4);
        return d;
    }
    default:
        // An unknown query object fails with empty data.
        result = kResultFailed;
        return Bytes{};
    }
}

std::optional<Bytes> NetPrinter::Sequence(const netcfg::Header& h, ByteView packet, NetOutcome& out,
                                          std::uint16_t& result) {
    const Mac& own = config_.identity.nic.mac;
    auto seq = netcfg::DecodeSequence(packet);
    // A by-MAC sequence for another printer, or an undecodable one, gets no reply. A plain set
    // with a wrong MAC gets a failure reply.
    if (h.type == netcfg::kSetByMac && (!seq || seq->mac != own)) return std::nullopt;
    Bytes d(11, 0);
    // The reply carries the MAC, then the sub-command in bytes 6 to 8, high byte first. Sub
    // 0x010203 gives 01 02 03.
    std::copy(ReplyMac().begin(), ReplyMac().end(), d.begin());
    if (!seq || seq->mac != own) {
        result = kResultFailed;
        return d;
    }
    d[6] = static_cast<std::uint8_t>(seq->sub >> 16);
    d[7] = static_cast<std::uint8_t>(seq->sub >> 8);
    d[8] = static_cast<std::uint8_t>(seq->sub);
    switch (seq->sub) {
    case netcfg::kSubProbe:
        if (config_.identity.scheme == 0) return d; // no scheme announced: plain passwords
        result = netcfg::kResultExtended;
        return netcfg::EncodeProbeReplyData(ReplyMac(), config_.identity.scheme);
    case netcfg::kSubLogin:
        // A failed log-in also ends any open session. staged_ is reset either way, which discards
        // changes that were never closed.
        session_ = PasswordMatches(seq->password);
        if (!session_) result = netcfg::kResultRefused;
        staged_ = settings_;
        return d;
    case netcfg::kSubFactoryReset:
        // Factory reset needs both an open session and the password again.
        if (!session_ || !PasswordMatches(seq->password)) {
            result = netcfg::kResultRefused;
            return d;
        }
        // Defaults replace both copies, the session ends, and the caller is told to reset and
        // restart.
        settings_ = config_.defaults;
        staged_ = settings_;
        session_ = false;
        out.factoryReset = out.restart = true;
        return d;
    case netcfg::kSubCloseStore: {
        // The field may be at most the digest size when hashed, or kMaxPassword when plain.
        std::size_t most = Hashed() ? netcfg::kHashedFieldSize : netcfg::kMaxPassword;
        if (!session_ || seq->password.size() > most) {
            result = netcfg::kResultRefused;
            return d;
        }
        NetSettings before = settings_;
        // The field carried here becomes the new password, in hashed or plain form.
        settings_ = staged_;
        if (Hashed()) {
            // Only the digest travels; it is all a later log-in needs.
            settings_.passwordHash.assign(seq->password.begin(), seq->password.end());
            settings_.password.clear();
        } else {
            settings_.password.assign(seq->password.begin(), seq->password.end());
            settings_.passwordHash.clear();
        }
        session_ = false;
        out.store = true;
        // Only new address settings need the interface to restart.
        out.restart = AddressChanged(before, settings_);
        return d;
    }
    case netcfg::kSubClose:
        // Close applies the staged changes and keeps the current password.
        if (!session_ || !PasswordMatches(seq->password)) {
            result = netcfg::kResultRefused;
            return d;
        }
        settings_ = staged_;
        session_ = false;
        out.store = true;
        return d;
    default:
        // An unknown sub-command fails but still echoes the MAC and sub bytes.
        result = kResultFailed;
        return d;
    }
}

std::optional<Bytes> NetPrinter::SetObject(const netcfg::Header& h, ByteView packet,
                                           std::uint16_t& result) {
    const Mac& own = config_.identity.nic.mac;
    ByteView data = DataOf(h, packet);
    if (h.type == netcfg::kSetByMac) {
        // Only objects that carry the target MAC can be set by broadcast.
        bool carriesMac = h.object == netcfg::kObjIpSettings || h.object == netcfg::kObjWlanMode ||
                          h.object == netcfg::kObjWepKeys;
        // IP settings data carry the MAC at offset 1; WLAN mode and WEP keys carry it at offset 0.
        std::size_t off = h.object == netcfg::kObjIpSettings ? 1 : 0;
        if (!carriesMac || !MacAt(data, off, own)) return std::nullopt;
    }
    // The session check comes after the MAC check, so other printers stay silent on a broadcast
    // set.
    if (!session_) {
        result = netcfg::kResultRefused;
        return Bytes{};
    }
    switch (h.object) {
    case netcfg::kObjIpSettings: {
        auto s = netcfg::DecodeIpSettings(packet);
        if (!s || s->mac != own) {
            result = kResultFailed;
            return Bytes(23, 0);
        }
        // Method 0 is taken as fixed.
        if (s->method == 0) s->method = netcfg::kMethodFixed;
        bool known = s->method == netcfg::kMethodAuto || s->method == netcfg::kMethodFixed;
        // A refused change leaves staged_ untouched but is still echoed. The automatic method
        // stores only the method, not the address fields.
        if (!known || !UsableIp(*s, Address())) {
            result = netcfg::kResultRefused;
        } else {
            staged_.method = s->method;
            if (s->method == netcfg::kMethodFixed) {
                staged_.ip = s->address;
                staged_.mask = s->mask;
                staged_.gateway = s->gateway;
            }
        }
        Bytes d = netcfg::EncodeIpSettings(*s);
        d.resize(23, 0);
        return d;
    }
    case netcfg::kObjLocation:
    case netcfg::kObjAdmin: {
        // Text is capped at kTextSize-1 bytes and cut at the first NUL, so "Lab\0xx" stores "Lab".
        std::size_t n = std::min(data.size(), netcfg::kTextSize - 1);
        const char* p = reinterpret_cast<const char*>(data.data());
        std::string text(p, strnlen(p, n));
        (h.object == netcfg::kObjLocation ? staged_.location : staged_.admin) = text;
        return Bytes{};
    }
    case netcfg::kObjDnsNames:
        if (auto d = netcfg::DecodeDnsNames(packet))
            staged_.dnsNames = *d;
        else
            result = kResultFailed;
        return Bytes{};
    case netcfg::kObjDnsServers: {
        netcfg::DnsServers d;
        auto status = netcfg::DecodeDnsServers(packet, d);
        // TooMany is refused; any other decode failure is reported as failed.
        if (status == netcfg::DnsStatus::Ok)
            staged_.dnsServers = d;
        else
            result = status == netcfg::DnsStatus::TooMany ? netcfg::kResultRefused : kResultFailed;
        return Bytes{};
    }
    case netcfg::kObjWlanMode: {
        auto w = netcfg::DecodeWlanMode(packet);
        // Only modes 0, 1, 4 and 5 are accepted, with encryption and key index at most 3.
        bool valid = w && (w->mode == 0 || w->mode == 1 || w->mode == 4 || w->mode == 5) &&
                     w->encryption <= 3 && w->keyIndex <= 3;
        if (!valid) {
            result = netcfg::kResultRefused;
            return Bytes{};
        }
        staged_.mode = w->mode;
        staged_.encryption = w->encryption;
        staged_.keyIndex = w->keyIndex;
        return netcfg::EncodeWlanMode(*w);
    }
    case netcfg::kObjWepKeys: {
        auto w = netcfg::DecodeWepKeys(packet);
        // A key length of 5 or 13 bytes and at least one key are required.
        if (!w || (w->keyLength != 5 && w->keyLength != 13) || w->keys.empty()) {
            result = netcfg::kResultRefused;
            return Bytes{};
        }
        staged_.keyPresence = w->presence;
        staged_.keyLength = w->keyLength;
        std::size_t next = 0;
        // Keys fill the set presence bits in order. Presence 0b0101 with two keys puts the first
        // in slot 0 and the second in slot 2. Slots whose bit is clear, or that run out of keys,
        // are emptied.
        for (int i = 0; i < 4; ++i) {
            bool present = (w->presence >> i) & 1;
            staged_.keys[i] = present && next < w->keys.size() ? w->keys[next++] : Bytes{};
        }
        return Bytes{};
    }
    default:
        result = kResultFailed;
        return Bytes{};
    }
}

// Plain mode compares raw bytes. Hashed mode compares against a stored digest when one exists,
// otherwise against PasswordField computed from the plain password and the printer's own MAC
// through md5_.
bool NetPrinter::PasswordMatches(const Bytes& field) const {
    if (!Hashed()) return field == Bytes(settings_.password.begin(), settings_.password.end());
    if (!settings_.passwordHash.empty())
        return field == Bytes(settings_.passwordHash.begin(), settings_.passwordHash.end());
    return field == netcfg::PasswordField(settings_.password, config_.identity.nic.mac, true, md5_);
}

} // namespace kq::vprinter::net
