// Library-wide settings, the listing and the operations that only read or send control actions.

#include <cstring>

#include "netcfg/op_support.h"
#include "netcfg/operations.h"

namespace kq::netcfg::ops {

namespace {

// Copies at most cap-1 bytes and zero-fills the rest of dst, so the result always ends in a zero
// and no old bytes remain; cap must be at least 1. Example: cap 33 and n 40 copy 32 bytes and set
// dst[32] to 0.
void CopyTerminated(char* dst, std::size_t cap, const void* src, std::size_t n) {
    if (n > cap - 1) n = cap - 1;
    std::memcpy(dst, src, n);
    std::memset(dst + n, 0, cap - n);
}

// One query or control exchange by address on a fresh socket; the reply is left in State().
int Simple(std::uint32_t address, char type, std::uint32_t object, ByteView data, int noSocket) {
    // The socket has no broadcast switch. When it cannot be opened, the caller's own code is
    // returned, so callers can report -2 or -1.
    MainSocket s(false);
    if (!s) return noSocket;
    return Request(s.get(), address, type, object, data);
}

// Negative codes from the exchange pass through unchanged. A reply that arrives but does not carry
// the OK result becomes -6.
int Control(std::uint32_t address, std::uint32_t object, ByteView data, int noSocket = -2) {
    int n = Simple(address, kControl, object, data, noSocket);
    if (n < 0) return n;
    return ResultOk() ? 0 : -6;
}

// The text is cleared first, so every failure leaves the caller an empty string.
int ReadText(std::uint32_t address, std::uint32_t object, char* text) {
    if (!text) return -1;
    text[0] = 0;
    int n = Simple(address, kQuery, object, {}, -2);
    if (n < 0) return n;
    // The text is what the device sent; the rest of its zero-padded field reads as zero.
    auto reply = ZeroFilled(State().reply, kMinTextReply, kTextPacket);
    auto t = reply ? DecodeText(*reply) : std::nullopt;
    // A reply that ZeroFilled rejects, or one whose text does not decode, gives -6.
    if (!t) return -6;
    // Passing kTextSize as the length still copies only kTextSize-1 bytes, so the last byte of the
    // caller's buffer is always zero.
    CopyTerminated(text, kTextSize, t->data(), kTextSize); // the caller's buffer is 256 bytes
    return 0;
}

} // namespace

// Asks for Winsock 1.1 and returns WSAStartup's code, 0 on success. Each successful call needs its
// own ZTSCleanup.
int32_t ZTSStartup() {
    WSADATA data;
    return ::WSAStartup(MAKEWORD(1, 1), &data);
}
int32_t ZTSCleanup() {
    return ::WSACleanup();
}
int32_t ZTSGetVersion() {
    return zts::kVersion;
}
// Read from the calling thread's state: its session's if it has one, else the process-wide state.
int32_t ZTSGetLastError() {
    return State().lastError;
}
int32_t ZTSGetMaxTimeout() {
    return State().maxTimeout;
}
// Zero or a negative value restores the default, and the stored value is returned. Example: 0
// stores and returns 6, and 10 stores and returns 10.
int32_t ZTSSetMaxTimeout(int32_t seconds) {
    return State().maxTimeout = seconds > 0 ? seconds : kDefaultTimeout;
}
int32_t ZTSGetMaxRetry() {
    return State().maxRetry;
}
// Same rule as the time-out. Example: -1 stores and returns 2.
int32_t ZTSSetMaxRetry(int32_t count) {
    return State().maxRetry = count > 0 ? count : kDefaultRetry;
}

int32_t ZTSGetNICInfo(uint32_t address, ZTS_NIC_INFO* info) {
    if (!info) return -1;
    // info is zeroed before any exchange, so a failure leaves all of its fields zero.
    std::memset(info, 0, sizeof *info);
    MainSocket s(false);
    if (!s) return -2;
    int n = ReadNicInfo(s.get(), address, nullptr);
    if (n < 0) return n;
    auto nic = DecodeNic(State().reply);
    std::memcpy(info->mac, nic->mac.data(), 6);
    info->address = address;
    // The major version goes in the high byte. Example: hwMajor 2 and hwMinor 5 give 0x0205.
    info->hardwareVersion = static_cast<uint16_t>(nic->hwMajor << 8 | nic->hwMinor);
    info->softwareVersion = static_cast<uint16_t>(nic->swMajor << 8 | nic->swMinor);
    // Taken from the flags that ReadNicInfo left in State(), not from the decoded reply.
    info->wireless = State().flags.wireless ? 1 : 0;
    return 0;
}

int32_t ZTSListUp(uint32_t filter, int32_t seconds) {
    MainSocket s(true);
    if (!s) return -2;
    int r = Listing(filter, seconds);
    // On success the result is the number of records the discovery collected, not Listing's 0.
    return r < 0 ? r : static_cast<int32_t>(State().listing.size());
}

// Reads only the listing that ZTSListUp last stored in this thread's state, with no network
// traffic. An index past its end gives -9 with info left zeroed.
int32_t ZTSGetNIC(uint32_t index, ZTS_NIC_INFO* info) {
    if (!info) return -1;
    std::memset(info, 0, sizeof *info);
    const auto& listing = State().listing;
    if (index >= listing.size()) return -9;
    const ListingRecord& r = listing[index];
    std::memcpy(info->mac, r.mac.data(), 6);
    info->address = r.address;
    info->hardwareVersion = r.hardware;
    info->softwareVersion = r.software;
    info->wireless = r.wireless;
    return 0;
}

namespace {

int GetSettings(const Mac* mac, uint32_t address, ZTS_SETTINGS* settings, ZTS_WIRELESS* wlan,
                uint32_t* responder) {
    // Either output may be null, but not both. Each non-null output is zeroed before anything is
    // sent.
    if (!settings && !wlan) return -1;
    if (settings) std::memset(settings, 0, sizeof *settings);
    if (wlan) std::memset(wlan, 0, sizeof *wlan);
    // Addressing by MAC turns on the broadcast switch of the socket.
    MainSocket s(mac != nullptr);
    if (!s) return -2;
    ModuleState& st = State();
    // ReadNicInfo sets State().flags, which decide below whether the serial and wireless queries
    // are sent at all.
    int n = ReadNicInfo(s.get(), address, mac);
    if (n < 0) return n;
    if (settings) {
        n = Request(s.get(), address, kQuery, kObjIpSettings, {}, mac, kMacPosIp,
                    mac ? responder : nullptr);
        if (n < 0) return n;
        auto ip = DecodeIpSettings(st.reply);
        if (!ip) return -6;
        // A method of 0 from the device is reported as kMethodFixed.
        settings->method = ip->method ? ip->method : kMethodFixed;
        settings->address = ip->address;
        settings->mask = ip->mask;
        settings->gateway = ip->gateway;
        if (st.flags.serialQuery) {
            // The serial number is optional: a failed query leaves it empty.
            n = Request(s.get(), address, kQuery, kObjSerial, {}, mac, kMacPosSequence);
            auto serial = n >= 0 && ResultOk() ? DecodeSerial(st.reply) : std::nullopt;
            if (serial)
                CopyTerminated(settings->serial, sizeof settings->serial, serial->data(),
                               std::strlen(serial->data()));
            else
                st.lastResult = 0;
        }
        settings->generation = st.flags.hardwareGeneration ? 1 : 0;
    }
    // Without the wireless flag, wlan stays zeroed and the call still returns 0.
    if (wlan && st.flags.wireless) {
        n = Request(s.get(), address, kQuery, kObjWlanChannel, {}, mac, kMacPosSequence);
        if (n < 0) return n;
        auto channel = DecodeWlanChannel(st.reply);
        if (!channel) return -6;
        wlan->channel = channel->channel;
        CopyTerminated(wlan->ssid, sizeof wlan->ssid, channel->ssid.data(), 32);
        n = Request(s.get(), address, kQuery, kObjWlanMode, {}, mac, kMacPosSequence);
        if (n < 0) return n;
        // A mode reply shorter than kMinWlanModeReply counts as undecodable, giving -6.
        auto mode = st.reply.size() >= kMinWlanModeReply ? DecodeWlanMode(st.reply) : std::nullopt;
        if (!mode) return -6;
        wlan->mode = mode->mode;
        wlan->encryption = mode->encryption;
        // The device counts keys from 0 and the caller from 1. Example: device index 0 is reported
        // as 1.
        wlan->keyIndex = static_cast<uint8_t>(mode->keyIndex + 1);
        // The key length follows from the encryption: 0 gives 0 bytes, 1 gives 5, any other value
        // gives 13.
        wlan->keyLength = mode->encryption == 0 ? 0 : mode->encryption == 1 ? 5 : 13;
    }
    return 0;
}

} // namespace

int32_t ZTSGetSettingsByIP(uint32_t address, ZTS_SETTINGS* settings, ZTS_WIRELESS* wlan) {
    return GetSettings(nullptr, address, settings, wlan, nullptr);
}

int32_t ZTSGetSettingsByMAC(const uint8_t* mac, uint32_t address, ZTS_SETTINGS* settings,
                            ZTS_WIRELESS* wlan, uint32_t* responder) {
    if (!mac) return -1;
    Mac m;
    // Exactly 6 bytes are read from the caller's pointer.
    std::memcpy(m.data(), mac, 6);
    return GetSettings(&m, address, settings, wlan, responder);
}

int32_t ZTSGetLocation(uint32_t address, char* text) {
    return ReadText(address, kObjLocation, text);
}
int32_t ZTSGetAdmin(uint32_t address, char* text) {
    return ReadText(address, kObjAdmin, text);
}

int32_t ZTSGetDNS(uint32_t address, ZTS_DNS* dns) {
    if (!dns) return -1;
    std::memset(dns, 0, sizeof *dns);
    MainSocket s(false);
    if (!s) return -2;
    // Two queries run on one socket: names and flags first, then servers. Either failure stops the
    // call with the fields read so far left in dns.
    int n = Request(s.get(), address, kQuery, kObjDnsNames);
    if (n < 0) return n;
    // The flags are needed; the names are read as far as the device sent them.
    auto namesReply = ZeroFilled(State().reply, kMinDnsNamesReply, kDnsNamesPacket);
    auto names = namesReply ? DecodeDnsNames(*namesReply) : std::nullopt;
    if (!names) return -6;
    dns->flag1 = names->flag1;
    dns->flag2 = names->flag2;
    CopyTerminated(dns->name1, sizeof dns->name1, names->name1.data(),
                   std::strlen(names->name1.data()));
    CopyTerminated(dns->name2, sizeof dns->name2, names->name2.data(),
                   std::strlen(names->name2.data()));
    n = Request(s.get(), address, kQuery, kObjDnsServers);
    if (n < 0) return n;
    DnsServers servers;
    // Too many servers in the reply maps to -255 and a short reply to -6. Only Ok goes on to fill
    // the server fields.
    switch (DecodeDnsServers(State().reply, servers)) {
    case DnsStatus::TooMany:
        return -255;
    case DnsStatus::Short:
        return -6;
    case DnsStatus::Ok:
        break;
    }
    dns->flag3 = servers.flag3;
    dns->flag4 = servers.flag4;
    dns->count = servers.count;
    for (std::size_t i = 0; i < servers.count; ++i)
        dns->servers[i] = servers.servers[i];
    return 0;
}

int32_t ZTSGetWiFiStatus(uint32_t address, ZTS_WIFI_STATUS* status) {
    if (!status) return -1;
    std::memset(status, 0, sizeof *status);
    int n = Simple(address, kQuery, kObjWlanStatus, {}, -2);
    if (n < 0) return n;
    // Besides decoding, the reply must carry the OK result. Otherwise the call returns -6.
    auto w = ResultOk() ? DecodeWlanStatus(State().reply) : std::nullopt;
    if (!w) return -6;
    status->byte1 = w->byte1;
    status->value = w->value;
    status->byte2 = w->byte2;
    status->byte3 = w->byte3;
    status->byte4 = w->byte4;
    std::memcpy(status->station, w->station.data(), 6);
    CopyTerminated(status->ssid, sizeof status->ssid, w->ssid.data(), 32);
    return 0;
}

int32_t ZTSGetASB(uint32_t address, ZTS_ASB* asb) {
    if (!asb) return -1;
    std::memset(asb, 0, sizeof *asb);
    int n = Simple(address, kQuery, kObjAsb, {}, -2);
    if (n < 0) return n;
    auto a = ResultOk() ? DecodeAsb(State().reply) : std::nullopt;
    if (!a) return -6;
    std::memcpy(asb->values, a->values.data(), sizeof asb->values);
    return 0;
}

int32_t ZTSGetBufferSize(uint32_t address, uint32_t* receive, uint32_t* send) {
    // Unlike the other getters, the outputs are not cleared first. They are written only on
    // success, and a socket failure gives -1.
    if (!receive || !send) return -1;
    int n = Simple(address, kQuery, kObjBufferSize, {}, -1);
    if (n < 0) return n;
    auto b = ResultOk() ? DecodeBufferSizes(State().reply) : std::nullopt;
    if (!b) return -6;
    *receive = b->receive;
    *send = b->send;
    return 0;
}

int32_t ZTSGetConnectionIP(uint32_t address, uint32_t* connection) {
    // connection is zeroed first, so any failure reports address 0.
    if (!connection) return -1;
    *connection = 0;
    int n = Simple(address, kQuery, kObjConnectionIp, {}, -1);
    if (n < 0) return n;
    auto ip = ResultOk() ? DecodeConnectionIp(State().reply) : std::nullopt;
    if (!ip) return -6;
    *connection = *ip;
    return 0;
}

int32_t ZTSReset(uint32_t address) {
    const std::uint8_t one = 0x01;
    // The reset control carries a single data byte, 0x01.
    return Control(address, kObjReset, {&one, 1});
}
int32_t ZTSClearBuffer(uint32_t address) {
    // Sends no data, and a socket failure gives -1 instead of -2.
    return Control(address, kObjClearBuffer, {}, -1);
}
int32_t ZTSForceSend(uint32_t address, uint8_t value) {
    return Control(address, kObjForceSend, {&value, 1});
}
int32_t ZTSClearTimeout(uint32_t address) {
    return Control(address, kObjClearTimeout, {});
}

int32_t ZTSSelfTest(uint32_t address, uint8_t value) {
    MainSocket s(false);
    if (!s) return -2;
    // Once the socket opens, the call returns 0 whatever SnmpSet returns.
    SnmpSet(s.get(), address, value); // the device's answer does not matter
    return 0;
}

int32_t ZTSGet02_0000(uint32_t address, ZTS_INFO02* info) {
    if (!info) return -1;
    std::memset(info, 0, sizeof *info);
    State().reply.assign(kBufferSize, 0);
    int n = Simple(address, kQuery, kObjInfo02, {}, -2);
    if (n < 0) return n;
    auto i = DecodeInfo02(State().reply);
    if (!i) return -6;
    info->byte1 = i->byte1;
    std::memcpy(info->bytes2, i->bytes2.data(), 2);
    // The length is the decoded block's size, cut to 16 bits.
    info->block1Length = static_cast<uint16_t>(i->block1.size());
    std::memcpy(info->block1, i->block1.data(), i->block1.size());
    std::memcpy(info->block2, i->block2.data(), i->block2.size());
    return 0;
}

int32_t ZTSGet03_0001(uint32_t address, ZTS_INFO03* info) {
    if (!info) return -1;
    std::memset(info, 0, sizeof *info);
    State().reply.assign(kBufferSize, 0);
    int n = Simple(address, kQuery, kObjInfo03, {}, -2);
    if (n < 0) return n;
    auto b = DecodeInfo03(State().reply);
    if (!b) return -6;
    // The decoded bytes are copied into info as they are, sizeof *info bytes.
    std::memcpy(info, b->data(), sizeof *info);
    return 0;
}

} // namespace kq::netcfg::ops
