/*
 * A loopback UDP responder for the netcfg tests. The constructor fills DeviceState with fixed
 * defaults, binds one socket on the given address and port, and only then starts a thread running
 * Run. Run waits with select, logs each request under mutex_ (raw in packets_, as a short name in
 * received_), and builds replies from the hook or from Answer while still holding the lock. The
 * datagrams are sent after the lock is released. Tests reach the same state through With, Received
 * and Packets, which take that mutex. The destructor stops and joins the thread before it closes
 * the socket.
 */
#include "netcfg/fake_device.h"

#include <ws2tcpip.h>

#include <cstdio>
#include <cstring>

#include "base/md5.h"

namespace kq::netcfg::test {

// inet_addr gives network byte order, so results compare directly with the addresses the codec
// stores; an unparsable string yields INADDR_NONE, the same value as 255.255.255.255.
std::uint32_t Ip(const char* dotted) {
    return ::inet_addr(dotted);
}

FakeDevice::FakeDevice(const char* address, std::uint16_t port) : address_(Ip(address)) {
    state_.nic.texts = {'W', 'X', '-', 'L', '1', '0', '0'};
    state_.nic.hwMajor = 0x20;
    state_.nic.swMajor = 1;
    state_.nic.swMinor = 0x05;
    state_.nic.mac = {0x00, 0x26, 0xAB, 0x01, 0x02, 0x03};
    state_.nic.ext = {0, 2, 0, 0};
    state_.nic.caps = 4;
    state_.password = "secret";
    state_.ip = {state_.nic.mac, kMethodFixed, address_, Ip("255.255.255.0"), Ip("127.0.0.254")};
    std::strcpy(state_.dnsNames.name1.data(), "printer");
    std::strcpy(state_.dnsNames.name2.data(), "example.test");
    state_.dnsServers.count = 2;
    state_.dnsServers.servers = {Ip("127.0.0.53"), Ip("127.0.0.54")};
    state_.channel.channel = 6;
    std::memcpy(state_.channel.ssid.data(), "kq-net", 6);
    state_.mode = {state_.nic.mac, 1, 1, 0};
    state_.wlanStatus.byte1 = 7;
    state_.wlanStatus.value = 0x1234;
    std::memcpy(state_.wlanStatus.ssid.data(), "kq-net", 6);
    state_.asb.values = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    state_.connection = Ip("127.0.0.9");
    state_.info02.byte1 = 0x42;
    state_.info02.block1 = Bytes(20, 0x11);
    state_.info02.block2 = Bytes(8, 0x22);

    // If socket fails, bind on INVALID_SOCKET fails as well and the constructor takes the same
    // early exit below.
    socket_ = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    BOOL on = TRUE;
    // kOwnPort (0) asks the system for any free port, held exclusively; getsockname below reads
    // the chosen port back into port_.
    if (port == kOwnPort) {
        ::setsockopt(socket_, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&on),
                     sizeof on);
    } else {
        // The virtual printer's loopback responders hold the wildcard address on this port
        // under Wine; an exact 127.0.0.1 binding shares it and takes the datagrams sent to it.
        ::setsockopt(socket_, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&on),
                     sizeof on);
    }
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = ::htons(port);
    local.sin_addr.s_addr = address_;
    int localLen = sizeof local;
    if (::bind(socket_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::getsockname(socket_, reinterpret_cast<sockaddr*>(&local), &localLen) != 0) {
        ::closesocket(socket_);
        socket_ = INVALID_SOCKET;
        // No thread is started on failure: Ok() then reports false, and the destructor finds
        // nothing to join.
        return;
    }
    port_ = ::ntohs(local.sin_port);
    // The thread starts last because Run reads socket_ and state_, which are complete by now.
    thread_ = std::thread([this] { Run(); });
}

// stop_ is seen by Run within one select timeout (20 ms, or 5 ms while flooding). The join comes
// before closesocket so the thread never touches a closed socket.
FakeDevice::~FakeDevice() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (socket_ != INVALID_SOCKET) ::closesocket(socket_);
}

void FakeDevice::SetHook(Hook hook) {
    std::lock_guard<std::mutex> lock(mutex_);
    hook_ = std::move(hook);
}

std::vector<std::string> FakeDevice::Received() {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
}

std::vector<Bytes> FakeDevice::Packets() {
    std::lock_guard<std::mutex> lock(mutex_);
    return packets_;
}

void FakeDevice::Run() {
    // These persist across passes: the not-final reply built for the latest request in flood mode,
    // and its sender, resent on every pass before select.
    Bytes lastFlood;
    sockaddr_in floodTo{};
    while (!stop_) {
        fd_set set;
        FD_ZERO(&set);
        FD_SET(socket_, &set);
        // The shorter wait while flooding makes the resend above happen roughly every 5 ms.
        timeval tv{0, flood_ ? 5000 : 20000};
        if (flood_ && !lastFlood.empty())
            ::sendto(socket_, reinterpret_cast<const char*>(lastFlood.data()),
                     static_cast<int>(lastFlood.size()), 0, reinterpret_cast<sockaddr*>(&floodTo),
                     sizeof floodTo);
        // On Windows the first select argument is ignored. A timeout or an error loops back so
        // stop_ is checked again.
        if (::select(0, &set, nullptr, nullptr, &tv) <= 0) continue;
        Bytes packet(kBufferSize);
        sockaddr_in from{};
        int len = sizeof from;
        int n = ::recvfrom(socket_, reinterpret_cast<char*>(packet.data()), kBufferSize, 0,
                           reinterpret_cast<sockaddr*>(&from), &len);
        // A datagram larger than kBufferSize makes Winsock recvfrom fail, so it is skipped like an
        // error.
        if (n <= 0) continue;
        packet.resize(static_cast<std::size_t>(n));
        std::vector<Bytes> replies;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Every datagram is kept raw before decoding. One that fails DecodeHeader is logged as
            // "?" and gets no reply.
            packets_.push_back(packet);
            auto h = DecodeHeader(packet);
            if (!h) {
                received_.push_back("?");
                continue;
            }
            char name[32];
            // Example: type 'S' with object 0x100 gives "S00000100". Set packets of the sequence
            // object also get their sub-code as ":%06x", giving entries such as
            // "S00000100:010012".
            std::snprintf(name, sizeof name, "%c%08X", h->type, h->object);
            std::string entry = name;
            if (h->object == kObjSequence && (h->type == kSet || h->type == kSetByMac)) {
                if (auto s = DecodeSequence(packet)) {
                    std::snprintf(name, sizeof name, ":%06x", s->sub);
                    entry += name;
                }
            }
            received_.push_back(entry);
            // In flood mode a request is logged but not answered normally; its not-final reply
            // replaces any earlier one for the resend at the top of the loop.
            if (flood_) {
                lastFlood = BuildReply(*h, kResultNotFinal);
                floodTo = from;
                continue;
            }
            // silent_ is tested after flood_, so flooding wins when both are on; silent requests
            // are still logged.
            if (silent_) continue;
            std::optional<std::vector<Bytes>> custom;
            // The hook runs under mutex_, so it must not call With, SetHook, Received or Packets
            // (std::mutex is not recursive). An empty optional falls back to Answer, while an
            // empty vector sends nothing.
            if (hook_) custom = hook_(*h, packet);
            replies = custom ? *custom : Answer(*h, packet);
        }
        // Sending outside the lock keeps tests that read state from waiting on the network. sent_
        // counts only these replies, not flood resends.
        for (const Bytes& r : replies) {
            ::sendto(socket_, reinterpret_cast<const char*>(r.data()), static_cast<int>(r.size()),
                     0, reinterpret_cast<sockaddr*>(&from), sizeof from);
            ++sent_;
        }
    }
}

// Called from Run under mutex_. By-MAC query and set types are folded onto their by-IP base, so
// both are answered alike. An empty result means no reply at all, which is also the outcome for
// unknown types and objects.
std::vector<Bytes> FakeDevice::Answer(const Header& h, const Bytes& packet) {
    DeviceState& s = state_;
    char base = h.type == kQueryByMac ? kQuery : h.type == kSetByMac ? kSet : h.type;
    auto reply = [&](std::uint16_t result, const Bytes& data) {
        return std::vector<Bytes>{BuildReply(h, result, data)};
    };
    Bytes macData(s.nic.mac.begin(), s.nic.mac.end());
    // MAC padded with zeros to 11 bytes, the data of the sequence replies.
    macData.resize(11, 0);
    if (base == kQuery) {
        switch (h.object) {
        case kObjNic:
            // The extended flag chooses both the result code and the NIC encoding.
            return reply(s.extended ? kResultExtended : kResultOk,
                         EncodeNicData(s.nic, s.extended));
        case kObjSequence:
            return reply(kResultOk, macData);
        case kObjIpSettings:
            return reply(kResultOk, EncodeIpSettings(s.ip));
        case kObjLocation:
            return reply(kResultOk, EncodeText(s.location));
        case kObjAdmin:
            return reply(kResultOk, EncodeText(s.admin));
        case kObjDnsNames:
            return reply(kResultOk, EncodeDnsNames(s.dnsNames));
        case kObjDnsServers:
            return reply(kResultOk, EncodeDnsServers(s.dnsServers));
        case kObjWlanChannel: {
            WlanChannel c = s.channel;
            // The reply carries the device's current MAC, not whatever mac the stored channel
            // record holds.
            c.mac = s.nic.mac;
            return reply(kResultOk, EncodeWlanChannel(c));
        }
        case kObjWlanMode: {
            Bytes d = EncodeWlanMode(s.mode);
            // The encoded mode's first bytes are overwritten with the MAC, and the data is then
            // sized to exactly 20 bytes.
            std::copy(s.nic.mac.begin(), s.nic.mac.end(), d.begin());
            d.resize(20, 0);
            return reply(kResultOk, d);
        }
        case kObjWlanStatus:
            return reply(kResultOk, EncodeWlanStatus(s.wlanStatus));
        case kObjSerial:
            return reply(kResultOk, EncodeSerial(s.nic.mac, s.serial));
        case kObjAsb:
            return reply(kResultOk, EncodeAsb(s.asb));
        case kObjBufferSize:
            return reply(kResultOk, EncodeBufferSizes(s.buffers));
        case kObjConnectionIp: {
            Bytes d(4);
            std::memcpy(d.data(), &s.connection, 4);
            return reply(kResultOk, d);
        }
        case kObjInfo02:
            return reply(kResultOk, EncodeInfo02(s.info02));
        case kObjInfo03:
            return reply(kResultOk, s.info03);
        default:
            return {};
        }
    }
    // Control requests are acknowledged with no data and change no state.
    if (base == kControl) return reply(kResultOk, {});
    if (base != kSet) return {};
    switch (h.object) {
    case kObjSequence: {
        auto seq = DecodeSequence(packet);
        if (!seq) return {};
        switch (seq->sub) {
        case kSubProbe:
            // scheme 0 answers the probe with a plain OK. Schemes 1 and 2 answer with the extended
            // result and probe data naming the scheme.
            if (s.scheme == 0) return reply(kResultOk, macData);
            return reply(kResultExtended, EncodeProbeReplyData(s.nic.mac, s.scheme));
        case kSubLogin:
            // The received field is compared with one built here from the stored password and MAC,
            // hashed whenever scheme is nonzero. The outcome is kept in loggedIn for the closing
            // packets.
            s.loggedIn =
                seq->password == PasswordField(s.password, s.nic.mac, s.scheme != 0, &CryptoMd5);
            return reply(s.loggedIn ? kResultOk : kResultRefused, macData);
        case kSubCloseStore:
            s.lastPasswordField = seq->password;
            // Only with scheme 0 does the received field itself become the new password; otherwise
            // it is merely recorded in lastPasswordField.
            if (s.scheme == 0) s.password.assign(seq->password.begin(), seq->password.end());
            [[fallthrough]];
        case kSubClose:
        case kSubFactoryReset: {
            bool ok = s.loggedIn;
            // Closing succeeds only after a good log-in and ends the session. A factory reset also
            // needs the log-in but leaves the session open.
            if (seq->sub != kSubFactoryReset) s.loggedIn = false;
            return reply(ok ? kResultOk : kResultRefused, macData);
        }
        default:
            return reply(0x3000, macData);
        }
    }
    case kObjIpSettings: {
        auto ip = DecodeIpSettings(packet);
        if (!ip) return {};
        // The address is taken only while ipSetResult is OK. The reply still carries whatever
        // result code the test configured.
        if (s.ipSetResult == kResultOk) s.ip = *ip;
        Bytes data = EncodeIpSettings(s.ip); // carries the MAC at data offset 1
        // Data is the IP record with the MAC written at offset 1, sized to 23 bytes.
        std::copy(s.nic.mac.begin(), s.nic.mac.end(), data.begin() + 1);
        data.resize(23, 0);
        return reply(s.ipSetResult, data);
    }
    case kObjLocation:
    case kObjAdmin: {
        auto t = DecodeText(packet);
        if (!t) return {};
        (h.object == kObjLocation ? s.location : s.admin) = t->data();
        return reply(kResultOk, {});
    }
    case kObjDnsNames:
        // Undecodable names leave the state unchanged but are still acknowledged with OK.
        if (auto d = DecodeDnsNames(packet)) s.dnsNames = *d;
        return reply(kResultOk, {});
    case kObjDnsServers:
        DecodeDnsServers(packet, s.dnsServers);
        return reply(kResultOk, {});
    case kObjWlanMode:
        if (auto m = DecodeWlanMode(packet)) s.mode = *m;
        // Mode and key packets both answer with wlanSetResult, so one setting makes the whole
        // wireless step succeed or fail.
        return reply(s.wlanSetResult, {});
    case kObjWepKeys:
        if (auto k = DecodeWepKeys(packet)) s.keys = *k;
        return reply(s.wlanSetResult, {});
    default:
        return {};
    }
}

} // namespace kq::netcfg::test
