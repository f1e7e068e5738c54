#pragma once
// The command line of kqfleet. Pure: the arguments (UTF-8) in, the options or an error out.
// Passwords are never taken from it.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "fleet/report.h"
#include "fleet/target.h"

namespace kq::fleet {

enum class Command { Discover, Show, Apply, Verify, SetIp, Help };

struct Subnet {
    std::uint32_t network = 0, mask = 0; // network order
    bool Contains(std::uint32_t address) const { return (address & mask) == network; }
};

struct Options {
    Command command = Command::Help;
    Format format = Format::Table;
    int jobs = 4;
    int timeout = 6;     // seconds per reply wait
    int retries = 2;     // sends per request
    int listSeconds = 3; // discovery wait
    std::optional<Subnet> subnet;
    bool all = false; // the discovered printers are targets too
    bool dryRun = false;
    bool promptPassword = false;
    std::string logDir = "kqfleet-logs";
    std::string file; // apply, verify
    std::vector<Target> targets;
    // set-ip: the wanted method and addresses (mask and gateway kept when not given).
    std::uint16_t method = 0x8000;
    std::uint32_t address = 0;
    std::optional<std::uint32_t> mask, gateway;
};

inline constexpr int kMaxJobs = 64;

std::variant<Options, std::string> ParseCommandLine(const std::vector<std::string>& args);

extern const char* const kUsage;

} // namespace kq::fleet
