// Operations that log in and change the interface's settings.

#include <cstring>

#include "netcfg/op_support.h"
#include "netcfg/operations.h"

namespace kq::netcfg::ops {

namespace {

constexpr std::uint32_t kLoopback = 0x0100007F; // 127.0.0.1 in network order

bool ValidSettings(const ZTS_SETTINGS& s) {
    std::uint8_t mask0;
    std::memcpy(&mask0, &s.mask, 1);
    return s.address != kLoopback && s.address != 0xFFFFFFFF && mask0 == 255;
}

bool AnyKey(const ZTS_WIRELESS& w) {
    for (const ZTS_WEP_KEY& k : w.keys)
        if (k.present) return true;
    return false;
}

bool ValidWireless(const ZTS_WIRELESS& w) {
    // Allowed values: channel 1 to 11, mode 0, 1, 4 or 5, encryption up to 3, key index up to 3,
    // key length 0, 5 or 13.
    bool mode = w.mode == 0 || w.mode == 1 || w.mode == 4 || w.mode == 5;
    bool length = w.keyLength == 0 || w.keyLength == 5 || w.keyLength == 13;
    // Encryption without a key would stop the sequence after the mode packet, before the
    // closing packet; refuse it before anything is sent.
    bool keys = w.encryption == 0 || AnyKey(w);
    return w.channel >= 1 && w.channel <= 11 && mode && w.encryption <= 3 && w.keyIndex <= 3 &&
           length && keys;
}

// Result of a wireless set packet: 0 goes on, 0x1000 -1, anything else -255.
int WirelessResult(int n) {
    // Transport codes below zero pass through unchanged, and only the device's result is mapped.
    if (n < 0) return n;
    std::uint16_t r = State().lastResult;
    return r == kResultOk ? 0 : r == kResultRefused ? -1 : -255;
}

// The mode packet always goes first. The key packet follows only when at least one key is marked
// present.
int SendWireless(SOCKET s, std::uint32_t address, const ZTS_WIRELESS& w) {
    const Mac& mac = State().targetMac;
    WlanMode mode{mac, w.mode, w.encryption, w.keyIndex};
    int r = WirelessResult(Request(s, address, kSet, kObjWlanMode, EncodeWlanMode(mode)));
    if (r < 0 || !AnyKey(w)) return r; // no key to send (encryption off)
    WepKeys keys{mac, 0, w.keyLength, {}};
    for (int i = 0; i < 4; ++i) {
        if (!w.keys[i].present) continue;
        // Each present key sets its bit. Example: keys 0 and 2 present give presence 0b101, that
        // is 5.
        keys.presence = static_cast<std::uint8_t>(keys.presence | 1u << i);
        // Each key sends keyLength bytes, at most 14. With the validated lengths, 13 is the most
        // that is sent.
        std::size_t len = w.keyLength < 14 ? w.keyLength : 14;
        keys.keys.emplace_back(w.keys[i].key, w.keys[i].key + len);
    }
    return WirelessResult(Request(s, address, kSet, kObjWepKeys, EncodeWepKeys(keys)));
}

int SetSettings(const Mac* mac, std::uint32_t address, const ZTS_SETTINGS* settings,
                const ZTS_WIRELESS* wlan, const char* password) {
    // All input is checked before a socket opens, so invalid input sends nothing. The order after
    // login is: IP settings, wireless, closing with store, then the settle wait.
    if (settings && !ValidSettings(*settings)) return -1;
    if (wlan && !ValidWireless(*wlan)) return -1;
    if (int r = CheckPassword(password)) return r;
    MainSocket s(mac != nullptr);
    if (!s) return -2;
    if (int r = BeginSession(s.get(), address, mac, password)) return r;
    if (settings) {
        IpSettings ip{State().targetMac, settings->method, settings->address, settings->mask,
                      settings->gateway};
        int n =
            Request(s.get(), address, kSet, kObjIpSettings, EncodeIpSettings(ip), mac, kMacPosIp);
        if (n < 0) return n;
        // A refused address must not be reported as written.
        if (static_cast<std::size_t>(n) < kMinIpSetReply || !ResultOk()) return -6;
    }
    if (wlan) {
        if (int r = SendWireless(s.get(), address, *wlan)) return r;
    }
    if (int r = SequencePacket(s.get(), address, mac, kSubCloseStore, password)) return r;
    // Here, and only here, the settle wait reports progress to the installed sink.
    SettleWait(true);
    return 0;
}

// After the factory reset, only MAC addressing also sends a closing packet with store. Both paths
// then wait without progress.
int Init(const Mac* mac, std::uint32_t address, const char* password) {
    if (int r = CheckPassword(password)) return r;
    MainSocket s(mac != nullptr);
    if (!s) return -2;
    if (int r = BeginSession(s.get(), address, mac, password)) return r;
    if (int r = SequencePacket(s.get(), address, mac, kSubFactoryReset, password)) return r;
    if (mac) {
        if (int r = SequencePacket(s.get(), address, mac, kSubCloseStore, password)) return r;
    }
    SettleWait(false);
    return 0;
}

// A null text counts as fitting and is sent as an empty string. The length must stay below
// kTextSize to leave room for the zero.
bool TextFits(const char* text) {
    return !text || std::strlen(text) < kTextSize;
}

int SetText(std::uint32_t address, std::uint32_t object, const char* text, const char* password) {
    if (int r = CheckPassword(password)) return r;
    if (!TextFits(text)) return -1;
    MainSocket s(false);
    if (!s) return -2;
    if (int r = BeginSession(s.get(), address, nullptr, password)) return r;
    int n = Request(s.get(), address, kSet, object, EncodeText(text ? text : ""));
    if (n < 0) return n;
    if (!ResultOk()) return -6;
    // A single text closes with the plain closing packet; ZTSSetAdminLocation closes with store.
    return SequencePacket(s.get(), address, nullptr, kSubClose, password);
}

} // namespace

int CheckPassword(const char* password) {
    // A null password passes. An overlong one gives -12 when the last probe found the hashed
    // scheme, else -8.
    if (password && std::strlen(password) > kMaxPassword) return State().hashed ? -12 : -8;
    return 0;
}

int BeginSession(SOCKET s, std::uint32_t address, const Mac* mac, const char* password) {
    int macRead = ReadMac(s, address, mac);
    // The MAC read's error is returned only after the probe, so a failed read still sends the
    // probe but no login.
    ProbeScheme(s, address, mac); // sent even when the MAC read failed
    if (macRead < 0) return macRead;
    return SequencePacket(s, address, mac, kSubLogin, password);
}

void SettleWait(bool progress) {
    // Ten 500 ms sleeps on CurrentClock, 5 s with the system clock. Progress values run from 110
    // to 119. State() is read again on each pass.
    for (int i = 0; i < 10; ++i) {
        const ModuleState& st = State();
        if (progress && st.progress) st.progress(st.progressContext, 110 + i);
        CurrentClock().SleepMs(500);
    }
}

void SetProgress(ZTS_PROGRESS_PROC proc, void* context) {
    // Stored in the calling thread's state, so a sink set outside a session is not seen by
    // operations inside one.
    State().progress = proc;
    State().progressContext = context;
}

int32_t ZTSSetSettingsByIP(uint32_t address, const ZTS_SETTINGS* settings, const ZTS_WIRELESS* wlan,
                           const char* password) {
    return SetSettings(nullptr, address, settings, wlan, password);
}

int32_t ZTSSetSettingsByMAC(const uint8_t* mac, uint32_t address, const ZTS_SETTINGS* settings,
                            const ZTS_WIRELESS* wlan, const char* password) {
    if (!mac) return -1;
    Mac m;
    // Exactly 6 bytes are read from the caller's pointer.
    std::memcpy(m.data(), mac, 6);
    return SetSettings(&m, address, settings, wlan, password);
}

int32_t ZTSInitByIP(uint32_t address, const char* password) {
    return Init(nullptr, address, password);
}

int32_t ZTSInitByMAC(const uint8_t* mac, uint32_t address, const char* password) {
    if (!mac) return -1;
    Mac m;
    std::memcpy(m.data(), mac, 6);
    return Init(&m, address, password);
}

int32_t ZTSSetLocation(uint32_t address, const char* text, const char* password) {
    return SetText(address, kObjLocation, text, password);
}

int32_t ZTSSetAdmin(uint32_t address, const char* text, const char* password) {
    return SetText(address, kObjAdmin, text, password);
}

int32_t ZTSSetAdminLocation(uint32_t address, const char* admin, const char* location,
                            const char* password) {
    if (int r = CheckPassword(password)) return r;
    // Both texts are checked before anything is sent. Admin is written before location in one
    // login, and the sequence closes with store but has no settle wait.
    if (!TextFits(admin) || !TextFits(location)) return -1;
    MainSocket s(false);
    if (!s) return -2;
    if (int r = BeginSession(s.get(), address, nullptr, password)) return r;
    int n = Request(s.get(), address, kSet, kObjAdmin, EncodeText(admin ? admin : ""));
    if (n < 0) return n;
    if (!ResultOk()) return -6;
    n = Request(s.get(), address, kSet, kObjLocation, EncodeText(location ? location : ""));
    if (n < 0) return n;
    if (!ResultOk()) return -6;
    return SequencePacket(s.get(), address, nullptr, kSubCloseStore, password);
}

int32_t ZTSChangePasswd(uint32_t address, const char* current, const char* next) {
    if (int r = CheckPassword(current)) return r;
    if (int r = CheckPassword(next)) return r;
    MainSocket s(false);
    if (!s) return -2;
    // The login uses the current password, and the closing packet with store carries the new one.
    // Both are length-checked first.
    if (int r = BeginSession(s.get(), address, nullptr, current)) return r;
    return SequencePacket(s.get(), address, nullptr, kSubCloseStore, next);
}

int32_t ZTSSetDNS(uint32_t address, const ZTS_DNS* dns, const char* password) {
    if (!dns) return -1;
    if (int r = CheckPassword(password)) return r;
    // Names must end within their fields; the device keeps at most 8 servers.
    if (::strnlen(dns->name1, sizeof dns->name1) > kDnsName1Size ||
        ::strnlen(dns->name2, sizeof dns->name2) > kDnsName2Size || dns->count > kDnsMaxServers)
        return -1;
    MainSocket s(false);
    if (!s) return -2;
    if (int r = BeginSession(s.get(), address, nullptr, password)) return r;
    DnsNames names;
    names.flag1 = dns->flag1;
    names.flag2 = dns->flag2;
    // Only the bytes up to each field's limit are copied, and the validation above has already
    // checked the names fit.
    std::memcpy(names.name1.data(), dns->name1, ::strnlen(dns->name1, kDnsName1Size));
    std::memcpy(names.name2.data(), dns->name2, ::strnlen(dns->name2, kDnsName2Size));
    int n = Request(s.get(), address, kSet, kObjDnsNames, EncodeDnsNames(names));
    if (n < 0) return n;
    if (!ResultOk()) return -6;
    DnsServers servers;
    servers.flag3 = dns->flag3;
    servers.flag4 = dns->flag4;
    servers.count = dns->count;
    for (std::size_t i = 0; i < dns->count; ++i)
        servers.servers[i] = dns->servers[i];
    n = Request(s.get(), address, kSet, kObjDnsServers, EncodeDnsServers(servers));
    if (n < 0) return n;
    if (!ResultOk()) return -6;
    if (int r = SequencePacket(s.get(), address, nullptr, kSubCloseStore, password)) return r;
    // DNS changes wait to settle like the IP settings, but without progress.
    SettleWait(false);
    return 0;
}

} // namespace kq::netcfg::ops
