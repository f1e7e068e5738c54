#pragma once
// Configuration of the virtual printer (a JSON file) and the persisted
// settings of one printer. Pure: text in, values out.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <picojson.h>

#include "vprinter/print_setup.h"
#include "vprinter/protocol.h"

namespace kq::vprinter {

struct PortConfig {
    enum class Kind { Tcp, Pipe };
    Kind kind = Kind::Tcp;
    std::string device;  // as written: "tcp://127.0.0.1" or "pipe://kq/ZSDPRT001"
    std::string address; // Tcp: IPv4 address
    std::uint16_t tcpPort = kDataTcpPort;
    std::string pipePath; // Pipe: \\.\pipe\kq\ZSDPRT001
};

// What the printer has done, counted across restarts and runs: test prints
// (its own test page), cuts (full and partial, its test page's included) and
// drawer kicks (one per command, whatever its pulse count).
struct PrintCounters {
    std::uint32_t testPrints = 0;
    std::uint32_t cuts = 0;
    std::uint32_t drawerKicks = 0;
    bool operator==(const PrintCounters&) const = default;
};

// Memory switches (number -> 8 bits) and customize values (id -> value). The
// numbers present are the ones the printer supports. The counters are kept
// with them in the state file.
struct PrinterSettings {
    std::map<std::uint8_t, std::uint8_t> memorySwitches;
    std::map<std::uint16_t, std::uint32_t> customize;
    PrintCounters counters;
    bool operator==(const PrinterSettings&) const = default;
};

struct PrinterConfig {
    std::string name;  // unique within the file; names the state file
    std::string model; // model id, e.g. "KQ-R80"
    std::string productName;
    std::string typeName;
    std::uint32_t productId = 0;
    std::string manufacturer;
    std::string firmware;
    std::string serial;
    std::string language;
    std::string interfaceUnit;
    bool bluetooth = false;
    std::string mac;
    bool hasBattery = false;
    std::uint16_t battery = 0x3630;
    std::vector<PortConfig> ports;
    PrinterSettings defaults;
    PrintConfig print;     // paper, dot density, code table ("print")
    picojson::object json; // the printer's whole object, for the network module
};

struct Config {
    std::string controlAddress = "127.0.0.1";
    std::uint16_t controlPort = kControlTcpPort;
    std::string stateDir = "vprinter-state";
    std::uint32_t restartMs = 3000;
    std::string modelDir; // folder of the model files; empty: beside the configuration
    std::vector<PrinterConfig> printers;
};

// "pipe://kq/ZSDPRT001" -> "\\.\pipe\kq\ZSDPRT001"; nullopt for other paths
// or names with characters a pipe name cannot carry.
std::optional<std::string> PipePathFromDevice(std::string_view device);

// A port as the configuration writes it: "tcp://A.B.C.D[:P]" or "pipe://kq/NAME".
std::optional<PortConfig> ParsePort(const std::string& device);

// Parses "host" or "host:port" (IPv4 dotted quad only).
bool ParseHostPort(std::string_view text, std::string& host, std::uint16_t& port);

std::optional<Config> ParseConfig(std::string_view json, std::string& error);

// State file of one printer: its current settings and counters. Unknown
// numbers in the file are ignored so that a changed configuration never fails
// to start; a counter that does not read as a number starts at 0.
std::string SerializeSettings(const PrinterSettings& s);
PrinterSettings MergeSettings(const PrinterSettings& defaults, std::string_view stateJson);

} // namespace kq::vprinter
