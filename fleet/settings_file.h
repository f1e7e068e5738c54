#pragma once
// The fleet tool's settings file: sections of "key = value" lines, one [default] section and
// one [printer TARGET] section per printer (docs/fleet.md). A pure parser: text in, the file or
// the first error (with its line) out; nothing is sent before a file has parsed.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "fleet/target.h"

namespace kq::fleet {

// One value and the line that gave it.
template <typename T> struct Given {
    T value{};
    int line = 0;
};

// What a section asks for; a member left empty is not changed.
struct Values {
    std::optional<Given<std::uint16_t>> method;                  // 0x0004 auto, 0x8000 fixed
    std::optional<Given<std::uint32_t>> address, mask, gateway;  // network order
    std::optional<Given<std::string>> location, admin;           // as the printer keeps them
    std::optional<Given<std::string>> dnsName1, dnsName2;        // as the printer keeps them
    std::optional<Given<std::vector<std::uint32_t>>> dnsServers; // at most 8
    std::optional<Given<std::string>> password, newPassword;     // at most 16 bytes
};

// The section's values over the defaults.
Values Merge(const Values& defaults, const Values& section);

struct Section {
    int line = 0;
    Target target;
    Values values;
};

struct SettingsFile {
    Values defaults;
    int defaultsLine = 0; // 0: no [default] section
    std::vector<Section> printers;
};

struct FileError {
    int line = 0; // 0: the file as a whole
    std::string message;
};

// The texts of the file (UTF-8) as the printers keep them: the system's code page. Nothing when
// a text has a character the printers cannot keep.
using TextEncoder = std::function<std::optional<std::string>(std::string_view utf8)>;

inline constexpr std::size_t kMaxFileSize = 1 << 20;
inline constexpr std::size_t kMaxPrinters = 10000;
inline constexpr std::size_t kMaxTextBytes = 254; // location and administrator, encoded
inline constexpr std::size_t kMaxDnsName1 = 63;
inline constexpr std::size_t kMaxDnsName2 = 252;
inline constexpr std::size_t kMaxDnsServers = 8;
inline constexpr std::size_t kMaxPassword = 16;

// An address setting given as text ("address", "mask" or "gateway"), checked as the file checks
// it: an address a printer can take, a network mask. Empty on success, else the reason.
std::string ParseAddressSetting(std::string_view key, std::string_view text, std::uint32_t& out);

std::variant<SettingsFile, FileError> ParseSettingsFile(std::string_view text,
                                                        const TextEncoder& encode);

} // namespace kq::fleet
