#pragma once
// What a printer holds, and how it differs from what a settings file asks for. Pure.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "fleet/settings_file.h"

namespace kq::fleet {

// Every setting the tool reads from a printer. Texts are as the printer keeps them.
struct PrinterSettings {
    netcfg::Mac mac{};
    std::uint32_t answeredAt = 0; // the address that was asked
    std::uint16_t hardware = 0, software = 0;
    bool wireless = false;
    std::uint16_t method = 0;
    std::uint32_t address = 0, mask = 0, gateway = 0; // network order
    std::string serial;
    bool generation1 = false;
    std::string location, admin;
    std::uint8_t dnsFlags[4] = {};
    std::string dnsName1, dnsName2;
    std::vector<std::uint32_t> dnsServers;
    // Only when wireless-capable.
    std::uint8_t channel = 0, mode = 0, encryption = 0, keyIndex = 0, keyLength = 0;
    std::string ssid;
};

struct Difference {
    std::string setting; // the settings file's key
    std::string present; // for people: texts in UTF-8, addresses dotted
    std::string wanted;
};

// The printers' texts (their code page) for people (UTF-8).
using TextDecoder = std::function<std::string(std::string_view printerText)>;

// The wanted values that the printer does not hold. Passwords cannot be read back and are never
// compared. With an automatic method the address, mask and gateway are the interface's choice
// and are not compared either.
std::vector<Difference> Compare(const PrinterSettings& present, const Values& wanted,
                                const TextDecoder& decode);

// Which steps an apply needs for these differences.
struct Steps {
    bool address = false; // method, address, mask or gateway
    bool texts = false;   // location or administrator
    bool dns = false;
    bool password = false; // a new password was asked for
};
Steps Needed(const std::vector<Difference>& differences, const Values& wanted);

std::string MethodText(std::uint16_t method);                       // "auto", "fixed"
std::string ServersText(const std::vector<std::uint32_t>& servers); // "a.b.c.d, a.b.c.d"
std::string VersionText(std::uint16_t version);                     // "%X.%02X"

} // namespace kq::fleet
