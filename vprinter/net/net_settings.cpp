/*
 * Turns a printer's JSON "network" member into a NetConfig: fixed identity plus default settings
 * that the protocol may change. ReadNetConfig validates the required "ip" and "mac", fills
 * defaults for the rest, and builds the info blocks and reply networks. SettingsToJson and
 * ApplySettingsJson are the write and read halves of the persisted settings file, which overlay
 * those defaults at start. CurrentAddress and ReplyAllowed give the address a printer answers at
 * and the peers it may answer.
 */
#include "vprinter/net/net_settings.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace kq::vprinter::net {

namespace {

// Null when obj is not an object or lacks key.
const picojson::value* Member(const picojson::value& obj, const char* key) {
    if (!obj.is<picojson::object>()) return nullptr;
    const auto& o = obj.get<picojson::object>();
    auto it = o.find(key);
    return it == o.end() ? nullptr : &it->second;
}

// On false, out keeps its previous value, so callers preset defaults.
bool GetString(const picojson::value& obj, const char* key, std::string& out) {
    const auto* v = Member(obj, key);
    if (!v || !v->is<std::string>()) return false;
    out = v->get<std::string>();
    return true;
}

// Absent or non-numeric members leave out unchanged. A number is cast from double, so 3.9 becomes
// 3.
template <typename T> void GetInt(const picojson::value& obj, const char* key, T& out) {
    const auto* v = Member(obj, key);
    if (v && v->is<double>()) out = static_cast<T>(v->get<double>());
}

// Reads an IPv4 member; false with error set when present but malformed.
bool GetIp(const picojson::value& obj, const char* key, std::uint32_t& out, std::string& error) {
    std::string text;
    if (!GetString(obj, key, text)) return true;
    auto ip = ParseIpv4(text);
    if (!ip) {
        error = std::string("bad address in \"") + key + "\": " + text;
        return false;
    }
    out = *ip;
    return true;
}

// Non-numbers are dropped, so ["a", 1, 2] yields two values. Callers' size checks count numbers
// only.
std::vector<double> GetNumbers(const picojson::value& obj, const char* key) {
    std::vector<double> out;
    const auto* v = Member(obj, key);
    if (!v || !v->is<picojson::array>()) return out;
    for (const auto& e : v->get<picojson::array>())
        if (e.is<double>()) out.push_back(e.get<double>());
    return out;
}

// Keeps a NUL at the end: N = 16 and 20 characters store 15 of them. SettingsToJson relies on that
// when reading data() as a C string.
template <std::size_t N> void CopyText(std::array<char, N>& dst, const std::string& src) {
    dst.fill(0);
    std::memcpy(dst.data(), src.data(), std::min(src.size(), N - 1));
}

// Unlike CopyText, all N bytes may be filled, leaving no terminator.
template <std::size_t N> void CopyBytes(std::array<std::uint8_t, N>& dst, const std::string& src) {
    dst.fill(0);
    std::memcpy(dst.data(), src.data(), std::min(src.size(), N));
}

// Stops at the first NUL, or at 32 bytes when there is none.
std::string SsidText(const std::array<std::uint8_t, 32>& ssid) {
    const char* p = reinterpret_cast<const char*>(ssid.data());
    return std::string(p, strnlen(p, ssid.size()));
}

// id is null when reading persisted settings, so the status block comes only from the
// configuration.
void ReadWireless(const picojson::value& w, NetSettings& s, NetIdentity* id) {
    GetInt(w, "channel", s.channel);
    std::string ssid;
    if (GetString(w, "ssid", ssid)) CopyBytes(s.ssid, ssid);
    GetInt(w, "mode", s.mode);
    GetInt(w, "encryption", s.encryption);
    GetInt(w, "key_index", s.keyIndex);
    if (const auto* keys = Member(w, "keys"); keys && keys->is<picojson::array>()) {
        // A "keys" array redefines the keys. Presence bits are rebuilt from its first four
        // entries, and keyLength ends as the length of the last valid key. An empty or bad entry
        // leaves its slot cleared and its bit off.
        s.keyPresence = 0;
        s.keyLength = 0;
        const auto& arr = keys->get<picojson::array>();
        for (std::size_t i = 0; i < arr.size() && i < 4; ++i) {
            s.keys[i].clear();
            if (!arr[i].is<std::string>()) continue;
            auto b = ParseHex(arr[i].get<std::string>());
            if (!b || b->empty()) continue;
            s.keys[i] = *b;
            s.keyPresence |= static_cast<std::uint8_t>(1u << i);
            s.keyLength = static_cast<std::uint8_t>(b->size());
        }
    }
    if (!id) return;
    if (const auto* st = Member(w, "status")) {
        auto& ws = id->wlanStatus;
        GetInt(*st, "byte1", ws.byte1);
        GetInt(*st, "value", ws.value);
        GetInt(*st, "byte2", ws.byte2);
        GetInt(*st, "byte3", ws.byte3);
        GetInt(*st, "byte4", ws.byte4);
        std::string text;
        if (GetString(*st, "station", text))
            if (auto m = ParseMac(text)) ws.station = *m;
    }
    // The status block always carries the current SSID, even without a "status" member.
    id->wlanStatus.ssid = s.ssid;
}

void ReadDns(const picojson::value& d, NetSettings& s) {
    auto flags = GetNumbers(d, "flags");
    // Flags are applied only when exactly two numbers are given, otherwise both stay as they were.
    if (flags.size() == 2) {
        s.dnsNames.flag1 = static_cast<std::uint8_t>(flags[0]);
        s.dnsNames.flag2 = static_cast<std::uint8_t>(flags[1]);
    }
    std::string text;
    if (GetString(d, "name1", text)) CopyText(s.dnsNames.name1, text);
    if (GetString(d, "name2", text)) CopyText(s.dnsNames.name2, text);
    flags = GetNumbers(d, "server_flags");
    if (flags.size() == 2) {
        s.dnsServers.flag3 = static_cast<std::uint8_t>(flags[0]);
        s.dnsServers.flag4 = static_cast<std::uint8_t>(flags[1]);
    }
    if (const auto* servers = Member(d, "servers"); servers && servers->is<picojson::array>()) {
        // A "servers" array replaces the list. Entries past kDnsMaxServers or not parsing as IPv4
        // are skipped.
        s.dnsServers.count = 0;
        for (const auto& e : servers->get<picojson::array>()) {
            if (s.dnsServers.count >= netcfg::kDnsMaxServers || !e.is<std::string>()) continue;
            if (auto ip = ParseIpv4(e.get<std::string>()))
                s.dnsServers.servers[s.dnsServers.count++] = *ip;
        }
    }
}

// Layout: MAC at 0–5, the first 16 text bytes (the model) at 6–21, hardware and software versions
// at 38–41, then at most 128 serial bytes from 42. All other bytes are zero.
Bytes DefaultInfo03(const NetIdentity& id) {
    Bytes b(netcfg::kInfo03Size, 0);
    std::memcpy(b.data(), id.nic.mac.data(), 6);
    std::memcpy(b.data() + 6, id.nic.texts.data(), 16);
    b[38] = id.nic.hwMajor;
    b[39] = id.nic.hwMinor;
    b[40] = id.nic.swMajor;
    b[41] = id.nic.swMinor;
    std::memcpy(b.data() + 42, id.serial.data(), std::min<std::size_t>(id.serial.size(), 128));
    return b;
}

Bytes DefaultInfo02() {
    netcfg::Info02 info;
    info.byte1 = 1;
    const char block1[] = "KQ network interface";
    info.block1.assign(block1, block1 + sizeof block1 - 1);
    info.block2 = {0x01, 0x02, 0x03, 0x04};
    return netcfg::EncodeInfo02(info);
}

bool ReadReplyTo(const picojson::value& net, NetIdentity& id, std::string& error) {
    // Without "reply_to" the default network is used. An empty array leaves only loopback
    // answered.
    std::vector<std::string> nets = {"10.77.0.0/16"};
    if (const auto* r = Member(net, "reply_to"); r && r->is<picojson::array>()) {
        nets.clear();
        for (const auto& e : r->get<picojson::array>())
            if (e.is<std::string>()) nets.push_back(e.get<std::string>());
    }
    for (const auto& cidr : nets) {
        auto slash = cidr.find('/');
        auto ip = ParseIpv4(cidr.substr(0, slash));
        // No slash means /32. atoi gives 0 for non-digits, which the range check rejects.
        int bits = slash == std::string::npos ? 32 : std::atoi(cidr.c_str() + slash + 1);
        if (!ip || bits < 8 || bits > 32) {
            error = "bad network in \"reply_to\": " + cidr;
            return false;
        }
        std::uint32_t mask = bits == 32 ? 0xFFFFFFFFu : ~(0xFFFFFFFFu >> bits);
        std::uint8_t b[4];
        std::memcpy(b, &*ip, 4);
        // Memory byte order is read most-significant first, so the stored pair is in host order,
        // as ReplyAllowed's ntohl'd peer address is.
        std::uint32_t host = (std::uint32_t(b[0]) << 24) | (b[1] << 16) | (b[2] << 8) | b[3];
        id.replyTo.emplace_back(host & mask, mask);
    }
    return true;
}

} // namespace

std::optional<Mac> ParseMac(const std::string& text) {
    if (text.size() != 17) return std::nullopt;
    Mac mac;
    for (int i = 0; i < 6; ++i) {
        // Each separator may be ':' or '-' on its own, so mixed forms pass.
        if (i > 0 && text[i * 3 - 1] != ':' && text[i * 3 - 1] != '-') return std::nullopt;
        auto b = ParseHex(text.substr(i * 3, 2));
        if (!b || b->size() != 1) return std::nullopt;
        mac[i] = (*b)[0];
    }
    return mac;
}

// Uppercase with colons, which ParseMac reads back.
std::string FormatMac(const Mac& mac) {
    char text[18];
    std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", mac[0], mac[1], mac[2],
                  mac[3], mac[4], mac[5]);
    return text;
}

// Spaces are allowed only between byte pairs, and an odd digit count fails. "0a 1B" gives {0x0a,
// 0x1b}, "0 a" fails, and "" gives an empty result.
std::optional<Bytes> ParseHex(const std::string& text) {
    Bytes out;
    int high = -1;
    for (char c : text) {
        int v;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        else if (c == ' ' && high < 0)
            continue;
        else
            return std::nullopt;
        if (high < 0) {
            high = v;
        } else {
            out.push_back(static_cast<std::uint8_t>(high * 16 + v));
            high = -1;
        }
    }
    if (high >= 0) return std::nullopt;
    return out;
}

// Lowercase with no separators, two digits per byte.
std::string FormatHex(const std::uint8_t* data, std::size_t size) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        out += digits[data[i] >> 4];
        out += digits[data[i] & 15];
    }
    return out;
}

// nullopt with empty error means no "network" member. nullopt with error set means the member is
// invalid.
std::optional<NetConfig> ReadNetConfig(const picojson::value& printer, std::string& error) {
    error.clear();
    const auto* netp = Member(printer, "network");
    if (!netp) return std::nullopt;
    const auto& net = *netp;
    if (!net.is<picojson::object>()) {
        error = "\"network\" is not an object";
        return std::nullopt;
    }
    NetConfig cfg;
    NetIdentity& id = cfg.identity;
    NetSettings& s = cfg.defaults;
    GetString(printer, "name", id.name);

    std::string text;
    if (!GetString(net, "ip", text) || !ParseIpv4(text)) {
        error = "\"network\" needs \"ip\"";
        return std::nullopt;
    }
    s.ip = *ParseIpv4(text);
    // Preset so a missing "mask" leaves /24.
    s.mask = *ParseIpv4("255.255.255.0");
    if (!GetIp(net, "mask", s.mask, error) || !GetIp(net, "gateway", s.gateway, error))
        return std::nullopt;
    if (!GetString(net, "mac", text) || !ParseMac(text)) {
        error = "\"network\" needs \"mac\"";
        return std::nullopt;
    }
    id.nic.mac = *ParseMac(text);
    if (GetString(net, "method", text)) {
        if (text == "auto") {
            s.method = netcfg::kMethodAuto;
        } else if (text != "fixed") {
            error = "\"method\" is \"fixed\" or \"auto\"";
            return std::nullopt;
        }
    }
    // The DHCP values default to the fixed ones, and the "dhcp" object overrides them one by one.
    id.dhcpIp = s.ip;
    id.dhcpMask = s.mask;
    id.dhcpGateway = s.gateway;
    if (const auto* d = Member(net, "dhcp")) {
        if (!GetIp(*d, "ip", id.dhcpIp, error) || !GetIp(*d, "mask", id.dhcpMask, error) ||
            !GetIp(*d, "gateway", id.dhcpGateway, error))
            return std::nullopt;
    }

    // texts holds the model in its first 16 bytes and text2 in the next 16. Longer strings are
    // cut, and a 16-character one has no terminator.
    std::string model = "WX-L100", text2;
    GetString(net, "model", model);
    GetString(net, "text2", text2);
    std::memcpy(id.nic.texts.data(), model.data(), std::min<std::size_t>(model.size(), 16));
    std::memcpy(id.nic.texts.data() + 16, text2.data(), std::min<std::size_t>(text2.size(), 16));
    GetInt(net, "value1", id.nic.value1);
    GetInt(net, "value2", id.nic.value2);
    GetInt(net, "value3", id.nic.value3);
    id.nic.hwMajor = 0x20;
    id.nic.swMajor = 1;
    if (auto hw = GetNumbers(net, "hardware"); hw.size() == 2) {
        id.nic.hwMajor = static_cast<std::uint8_t>(hw[0]);
        id.nic.hwMinor = static_cast<std::uint8_t>(hw[1]);
    }
    if (auto sw = GetNumbers(net, "software"); sw.size() == 2) {
        id.nic.swMajor = static_cast<std::uint8_t>(sw[0]);
        id.nic.swMinor = static_cast<std::uint8_t>(sw[1]);
    }
    if (const auto* e = Member(net, "extended"); e && e->is<bool>()) id.extended = e->get<bool>();
    if (auto ext = GetNumbers(net, "ext_bytes"); ext.size() == 4)
        for (int i = 0; i < 4; ++i)
            id.nic.ext[i] = static_cast<std::uint8_t>(ext[i]);
    id.nic.caps = 4;
    GetInt(net, "capabilities", id.nic.caps);
    GetInt(net, "scheme", id.scheme);
    // Only 0, 1 and 2 are accepted. NetPrinter treats any nonzero scheme as hashed.
    if (id.scheme > 2) {
        error = "\"scheme\" is 0, 1 or 2";
        return std::nullopt;
    }
    GetString(net, "serial", id.serial);
    // Exactly three numbers, each stored big-endian in 4 bytes of asb.values.
    if (auto st = GetNumbers(net, "status"); st.size() == 3)
        for (int i = 0; i < 3; ++i)
            netcfg::PutBe32(id.asb.values.data() + 4 * i, static_cast<std::uint32_t>(st[i]));
    if (auto b = GetNumbers(net, "buffers"); b.size() == 2) {
        id.buffers.receive = static_cast<std::uint32_t>(b[0]);
        id.buffers.send = static_cast<std::uint32_t>(b[1]);
    }
    if (!GetIp(net, "connection", id.connection, error)) return std::nullopt;
    for (auto [key, block] : {std::pair{"info02", &id.info02}, std::pair{"info03", &id.info03}}) {
        if (!GetString(net, key, text)) continue;
        auto b = ParseHex(text);
        if (!b) {
            error = std::string("\"") + key + "\" is not hex";
            return std::nullopt;
        }
        *block = *b;
    }
    // An absent or empty hex string falls back to the built-in block.
    if (id.info02.empty()) id.info02 = DefaultInfo02();
    // Built after serial and versions are read, so the default block contains them.
    if (id.info03.empty()) id.info03 = DefaultInfo03(id);
    GetInt(net, "restart_ms", id.restartMs);
    if (const auto* v = Member(net, "snmp"); v && v->is<bool>()) id.snmp = v->get<bool>();

    // These go into the default settings, which saved settings and set packets may change.
    GetString(net, "location", s.location);
    GetString(net, "admin", s.admin);
    GetString(net, "password", s.password);
    if (const auto* d = Member(net, "dns")) ReadDns(*d, s);
    if (const auto* w = Member(net, "wireless")) ReadWireless(*w, s, &id);
    if (!ReadReplyTo(net, id, error)) return std::nullopt;
    return cfg;
}

// Writes the file ApplySettingsJson reads back. password_hash is written, although ReadNetConfig
// never reads it from the configuration.
picojson::value SettingsToJson(const NetSettings& s) {
    picojson::object o;
    o["method"] = picojson::value(s.method == netcfg::kMethodAuto ? "auto" : "fixed");
    o["ip"] = picojson::value(FormatIpv4(s.ip));
    o["mask"] = picojson::value(FormatIpv4(s.mask));
    o["gateway"] = picojson::value(FormatIpv4(s.gateway));
    o["location"] = picojson::value(s.location);
    o["admin"] = picojson::value(s.admin);
    auto num = [](unsigned v) { return picojson::value(static_cast<double>(v)); };
    picojson::object dns;
    dns["flags"] = picojson::value(picojson::array{num(s.dnsNames.flag1), num(s.dnsNames.flag2)});
    dns["name1"] = picojson::value(std::string(s.dnsNames.name1.data()));
    dns["name2"] = picojson::value(std::string(s.dnsNames.name2.data()));
    dns["server_flags"] =
        picojson::value(picojson::array{num(s.dnsServers.flag3), num(s.dnsServers.flag4)});
    picojson::array servers;
    for (int i = 0; i < s.dnsServers.count; ++i)
        servers.emplace_back(FormatIpv4(s.dnsServers.servers[i]));
    dns["servers"] = picojson::value(servers);
    o["dns"] = picojson::value(dns);
    picojson::object w;
    w["channel"] = num(s.channel);
    w["ssid"] = picojson::value(SsidText(s.ssid));
    w["mode"] = num(s.mode);
    w["encryption"] = num(s.encryption);
    w["key_index"] = num(s.keyIndex);
    picojson::array keys;
    // Always four entries. An absent key is written as "", which ReadWireless skips on reading, so
    // its presence bit stays clear after the round trip.
    for (int i = 0; i < 4; ++i)
        keys.emplace_back((s.keyPresence >> i) & 1 ? FormatHex(s.keys[i].data(), s.keys[i].size())
                                                   : std::string());
    w["keys"] = picojson::value(keys);
    o["wireless"] = picojson::value(w);
    o["password"] = picojson::value(s.password);
    o["password_hash"] = picojson::value(s.passwordHash);
    return picojson::value(o);
}

// Lenient: unparsable addresses are ignored, and any method other than "auto" becomes fixed.
// Members not present keep the values already in s.
void ApplySettingsJson(const picojson::value& v, NetSettings& s) {
    std::string text;
    if (GetString(v, "method", text))
        s.method = text == "auto" ? netcfg::kMethodAuto : netcfg::kMethodFixed;
    std::string ignored;
    GetIp(v, "ip", s.ip, ignored);
    GetIp(v, "mask", s.mask, ignored);
    GetIp(v, "gateway", s.gateway, ignored);
    GetString(v, "location", s.location);
    GetString(v, "admin", s.admin);
    if (const auto* d = Member(v, "dns")) ReadDns(*d, s);
    if (const auto* w = Member(v, "wireless")) ReadWireless(*w, s, nullptr);
    GetString(v, "password", s.password);
    GetString(v, "password_hash", s.passwordHash);
}

std::uint32_t CurrentAddress(const NetIdentity& id, const NetSettings& s) {
    // "auto" uses the DHCP address from the configuration, otherwise the committed fixed address.
    return s.method == netcfg::kMethodAuto ? id.dhcpIp : s.ip;
}

// host is in host order. Any 127.x.x.x peer is always answered, before the other checks.
bool ReplyAllowed(const NetIdentity& id, const NetSettings& s, std::uint32_t host) {
    if ((host >> 24) == 127) return true;
    // A printer on loopback lives in the machine's own namespace: it answers loopback only.
    if (IsLoopback(CurrentAddress(id, s))) return false;
    for (const auto& [network, mask] : id.replyTo)
        if ((host & mask) == network) return true;
    return false;
}

} // namespace kq::vprinter::net
