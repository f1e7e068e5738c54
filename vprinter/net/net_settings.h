#pragma once
// One network printer's identity (fixed by its JSON object) and settings (changed through the
// protocol and persisted in its state folder). Addresses are kept as sent on the wire: the four
// bytes in memory order, i.e. network order.

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <picojson.h>

#include "base/ipv4_text.h" // addresses in the configuration and on the control channel
#include "netcfg/packet.h"

namespace kq::vprinter::net {

using netcfg::Bytes;
using netcfg::Mac;

struct NetSettings {
    std::uint16_t method = netcfg::kMethodFixed;
    std::uint32_t ip = 0, mask = 0, gateway = 0; // the fixed settings
    std::string location, admin;
    netcfg::DnsNames dnsNames;
    netcfg::DnsServers dnsServers;
    std::uint8_t channel = 1;
    std::array<std::uint8_t, 32> ssid{};
    std::uint8_t mode = 0, encryption = 0, keyIndex = 0;
    std::uint8_t keyPresence = 0, keyLength = 0;
    std::array<Bytes, 4> keys;
    std::string password;     // plain password, when known
    std::string passwordHash; // 32 hex digits kept when a new password arrived hashed
};

struct NetIdentity {
    std::string name; // the printer's "name", may be empty
    netcfg::NicInfo nic;
    bool extended = true;
    std::uint8_t scheme = 2; // probe answer: 0 none (plain), 1 or 2 hashed
    std::string serial;
    netcfg::Asb asb;
    netcfg::BufferSizes buffers{4096, 4096};
    std::uint32_t connection = 0;
    Bytes info02, info03; // whole data parts
    netcfg::WlanStatus wlanStatus;
    std::uint32_t dhcpIp = 0, dhcpMask = 0, dhcpGateway = 0; // what "auto" obtains
    unsigned restartMs = 1500;
    bool snmp = true;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> replyTo; // (network, mask), host order
};

struct NetConfig {
    NetIdentity identity;
    NetSettings defaults; // from the JSON object; a factory reset returns to them
};

std::optional<Mac> ParseMac(const std::string& text); // "00:26:AB:01:02:03" or '-' separated
std::string FormatMac(const Mac& mac);
std::optional<Bytes> ParseHex(const std::string& text); // spaces allowed between bytes
std::string FormatHex(const std::uint8_t* data, std::size_t size);

// Reads the printer object's "network" member. Nothing (error set) when it is malformed; a
// printer without "network" gives nothing with an empty error.
std::optional<NetConfig> ReadNetConfig(const picojson::value& printer, std::string& error);

// Persisted form of the settings, and the overlay read back at start (members missing from the
// file keep the values given).
picojson::value SettingsToJson(const NetSettings& s);
void ApplySettingsJson(const picojson::value& v, NetSettings& s);

// The address the printer answers at: the fixed one or the one "auto" obtains.
std::uint32_t CurrentAddress(const NetIdentity& id, const NetSettings& s);
inline bool IsLoopback(std::uint32_t ip) {
    std::uint8_t first;
    std::memcpy(&first, &ip, 1);
    return first == 127;
}

// Whether a reply may go to this sender (host-order address): 127.0.0.0/8, or a replyTo network
// when the printer itself is not on loopback.
bool ReplyAllowed(const NetIdentity& id, const NetSettings& s, std::uint32_t hostOrderAddress);

} // namespace kq::vprinter::net
