#include "vprinter/config.h"
#include "base/json.h"

#include <charconv>
#include <set>

namespace kq::vprinter {

namespace {

// Returns the fallback both when the key is missing and when it holds a non-string, so a number
// given for a text field falls back to the default.
std::string Text(const picojson::object& o, const char* key, std::string fallback = {}) {
    auto it = o.find(key);
    if (it == o.end() || !it->second.is<std::string>()) return fallback;
    return it->second.get<std::string>();
}

// Only a JSON true counts; a missing key, false or any non-boolean value reads as false.
bool Flag(const picojson::object& o, const char* key) {
    auto it = o.find(key);
    return it != o.end() && it->second.is<bool>() && it->second.get<bool>();
}

// Accepts a JSON number or a text "0x..." / decimal.
std::optional<std::uint64_t> Number(const picojson::value& v) {
    // JSON numbers arrive as doubles, and negatives, values above 2^32-1 and fractions are
    // refused: 3.5 casts to 3, which compares unequal to 3.5, so the result is nullopt.
    if (v.is<double>()) {
        double d = v.get<double>();
        if (d < 0 || d > 4294967295.0 || d != static_cast<double>(static_cast<std::uint64_t>(d)))
            return std::nullopt;
        return static_cast<std::uint64_t>(d);
    }
    if (!v.is<std::string>()) return std::nullopt;
    std::string_view s = v.get<std::string>();
    // The 0x or 0X prefix switches to base 16 only when digits follow it: "0x1F" gives 31, while
    // "0x" alone stays base 10 and fails because from_chars stops after the 0.
    int base = 10;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        s.remove_prefix(2);
        base = 16;
    }
    std::uint64_t out = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out, base);
    // All the remaining text must be digits, so "12a" and an empty string give nullopt, and so
    // does a value beyond the uint64 range.
    if (s.empty() || ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
    return out;
}

// A printer name also becomes a state file name in main.cpp, so it may hold only 1..64 letters,
// digits, '-', '_' and '.', and "." and ".." are refused.
bool ValidName(std::string_view s) {
    if (s.empty() || s.size() > 64) return false;
    for (char c : s) {
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                  c == '-' || c == '_' || c == '.';
        if (!ok) return false;
    }
    return s != "." && s != "..";
}

// Reads {"1": value, ...} into `out`, checking number and value ranges.
template <typename K, typename V>
bool ReadTable(const picojson::value& v, std::uint32_t maxKey, std::uint64_t maxValue,
               std::map<K, V>& out) {
    // Keys are JSON object keys, so they go through Number as strings ("8" or "0x08"); key 0, keys
    // above maxKey and values above maxValue fail. Entries read before a bad one stay in `out`, so
    // on false `out` may hold part of the table.
    if (!v.is<picojson::object>()) return false;
    for (const auto& [key, val] : v.get<picojson::object>()) {
        auto k = Number(picojson::value(key));
        auto n = Number(val);
        if (!k || *k == 0 || *k > maxKey || !n || *n > maxValue) return false;
        out[static_cast<K>(*k)] = static_cast<V>(*n);
    }
    return true;
}

} // namespace

std::optional<PortConfig> ParsePort(const std::string& device) {
    PortConfig p;
    p.device = device;
    if (device.rfind("tcp://", 0) == 0) {
        p.kind = PortConfig::Kind::Tcp;
        if (!ParseHostPort(std::string_view(device).substr(6), p.address, p.tcpPort))
            return std::nullopt;
        return p;
    }
    auto pipe = PipePathFromDevice(device);
    if (!pipe) return std::nullopt;
    p.kind = PortConfig::Kind::Pipe;
    p.pipePath = *pipe;
    return p;
}

namespace {

// Defaults chain: name and product_name fall back to model (itself "KQ-R80" when absent), and
// type_name falls back to product_name, so {"model":"X"} gives name, product and type all "X". The
// raw object is kept in `json` before any check.
bool ParsePrinter(const picojson::value& v, PrinterConfig& p, std::string& error) {
    if (!v.is<picojson::object>()) {
        error = "a printer is not an object";
        return false;
    }
    const auto& o = v.get<picojson::object>();
    p.json = o;
    p.model = Text(o, "model", "KQ-R80");
    p.name = Text(o, "name", p.model);
    if (!ValidName(p.name)) {
        error = "bad printer name \"" + p.name + "\"";
        return false;
    }
    p.productName = Text(o, "product_name", p.model);
    p.typeName = Text(o, "type_name", p.productName);
    p.manufacturer = Text(o, "manufacturer");
    p.firmware = Text(o, "firmware");
    p.serial = Text(o, "serial");
    p.language = Text(o, "language");
    p.interfaceUnit = Text(o, "interface_unit");
    p.mac = Text(o, "mac");
    p.bluetooth = Flag(o, "bluetooth");
    p.hasBattery = Flag(o, "has_battery");
    // product_id and battery are optional, but when present each must pass Number and fit its
    // field, or the whole printer is rejected.
    if (auto it = o.find("product_id"); it != o.end()) {
        auto n = Number(it->second);
        if (!n || *n > 0xFFFFFFFFu) {
            error = p.name + ": bad product_id";
            return false;
        }
        p.productId = static_cast<std::uint32_t>(*n);
    }
    if (auto it = o.find("battery"); it != o.end()) {
        auto n = Number(it->second);
        if (!n || *n > 0xFFFF) {
            error = p.name + ": bad battery";
            return false;
        }
        p.battery = static_cast<std::uint16_t>(*n);
    }
    if (auto it = o.find("memory_switches"); it != o.end()) {
        if (!ReadTable(it->second, 255, 255, p.defaults.memorySwitches)) {
            error = p.name + ": bad memory_switches";
            return false;
        }
    } else {
        // Without a memory_switches table the printer supports switches 1 through 8, all zero; a
        // given table replaces that set entirely, since its numbers define which switches exist.
        for (std::uint8_t i = 1; i <= 8; ++i)
            p.defaults.memorySwitches[i] = 0;
    }
    if (auto it = o.find("customize"); it != o.end()) {
        if (!ReadTable(it->second, 0xFFFF, 0xFFFFFFFFu, p.defaults.customize)) {
            error = p.name + ": bad customize";
            return false;
        }
    }
    // ParsePrintConfig writes its own message into `error`, which is then prefixed with the
    // printer's name.
    if (!ParsePrintConfig(o, p.print, error)) {
        error = p.name + ": " + error;
        return false;
    }
    auto ports = o.find("ports");
    if (ports == o.end() || !ports->second.is<picojson::array>()) {
        error = p.name + ": no ports";
        return false;
    }
    // Each entry must be a string that ParsePort accepts; a non-string entry leaves `port` empty
    // and is reported with its JSON text. An empty ports array passes.
    for (const auto& pv : ports->second.get<picojson::array>()) {
        std::optional<PortConfig> port;
        if (pv.is<std::string>()) port = ParsePort(pv.get<std::string>());
        if (!port) {
            error = p.name + ": bad port " + pv.serialize();
            return false;
        }
        p.ports.push_back(*port);
    }
    return true;
}

} // namespace

std::optional<std::string> PipePathFromDevice(std::string_view device) {
    constexpr std::string_view prefix = "pipe://";
    if (device.substr(0, prefix.size()) != prefix) return std::nullopt;
    std::string_view rest = device.substr(prefix.size());
    if (rest.empty() || rest.size() > 200 || rest.front() == '/' || rest.back() == '/')
        return std::nullopt;
    std::string out = "\\\\.\\pipe\\";
    for (char c : rest) {
        if (c == '/') {
            // `out` ends in '\' right after the prefix or after a previous '/', so "kq//A" fails
            // here.
            if (out.back() == '\\') return std::nullopt; // empty segment
            out += '\\';
        } else if (c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20) {
            return std::nullopt;
        } else {
            out += c;
        }
    }
    return out;
}

// Splits at the first ':' and needs exactly four dot-separated decimal parts, each 1..3 digits and
// at most 255; a port, if given, must be 1..65535. With no ':' the caller's port is left as it is,
// which keeps defaults. Neither output changes on failure.
bool ParseHostPort(std::string_view text, std::string& host, std::uint16_t& port) {
    auto colon = text.find(':');
    std::string_view h = text.substr(0, colon);
    int parts = 0;
    std::size_t i = 0;
    while (i <= h.size()) {
        auto dot = h.find('.', i);
        // An empty part, as in "1..2.3" or a trailing dot, fails the check below; a fifth part
        // makes parts != 4 fail.
        std::string_view part = h.substr(i, dot == std::string_view::npos ? h.npos : dot - i);
        unsigned v = 0;
        auto [p, ec] = std::from_chars(part.data(), part.data() + part.size(), v);
        if (part.empty() || part.size() > 3 || ec != std::errc() ||
            p != part.data() + part.size() || v > 255)
            return false;
        ++parts;
        if (dot == std::string_view::npos) break;
        i = dot + 1;
    }
    if (parts != 4) return false;
    if (colon != std::string_view::npos) {
        std::string_view ps = text.substr(colon + 1);
        unsigned v = 0;
        auto [p, ec] = std::from_chars(ps.data(), ps.data() + ps.size(), v);
        if (ps.empty() || ec != std::errc() || p != ps.data() + ps.size() || v == 0 || v > 65535)
            return false;
        port = static_cast<std::uint16_t>(v);
    }
    host = std::string(h);
    return true;
}

// control, state_dir, model_dir and restart_ms are optional and keep Config's defaults when
// missing, but printers must be a non-empty array.
std::optional<Config> ParseConfig(std::string_view json, std::string& error) {
    picojson::value root;
    std::string err;
    err = kq::ParseJson(root, json);
    if (!err.empty()) {
        error = "JSON: " + err;
        return std::nullopt;
    }
    if (!root.is<picojson::object>()) {
        error = "the configuration is not an object";
        return std::nullopt;
    }
    const auto& o = root.get<picojson::object>();
    Config c;
    if (auto it = o.find("control"); it != o.end()) {
        if (!it->second.is<std::string>() ||
            !ParseHostPort(it->second.get<std::string>(), c.controlAddress, c.controlPort)) {
            error = "bad control address";
            return std::nullopt;
        }
    }
    c.stateDir = Text(o, "state_dir", c.stateDir);
    c.modelDir = Text(o, "model_dir");
    // restart_ms is capped at 600000, the same limit the control channel's restart commands use.
    if (auto it = o.find("restart_ms"); it != o.end()) {
        auto n = Number(it->second);
        if (!n || *n > 600000) {
            error = "bad restart_ms";
            return std::nullopt;
        }
        c.restartMs = static_cast<std::uint32_t>(*n);
    }
    auto printers = o.find("printers");
    if (printers == o.end() || !printers->second.is<picojson::array>() ||
        printers->second.get<picojson::array>().empty()) {
        error = "no printers";
        return std::nullopt;
    }
    std::set<std::string> names, devices;
    for (const auto& pv : printers->second.get<picojson::array>()) {
        PrinterConfig p;
        if (!ParsePrinter(pv, p, error)) return std::nullopt;
        if (!names.insert(p.name).second) {
            error = "printer name \"" + p.name + "\" used twice";
            return std::nullopt;
        }
        for (const auto& port : p.ports) {
            std::string key = port.kind == PortConfig::Kind::Tcp
                                  ? port.address + ":" + std::to_string(port.tcpPort)
                                  : port.pipePath;
            if (!devices.insert(key).second) {
                error = "port " + port.device + " used twice";
                return std::nullopt;
            }
        }
        c.printers.push_back(std::move(p));
    }
    return c;
}

std::string SerializeSettings(const PrinterSettings& s) {
    picojson::object msw, cv;
    for (auto [k, v] : s.memorySwitches)
        msw[std::to_string(k)] = picojson::value(double(v));
    for (auto [k, v] : s.customize)
        cv[std::to_string(k)] = picojson::value(double(v));
    picojson::object counters;
    counters["test_prints"] = picojson::value(double(s.counters.testPrints));
    counters["cuts"] = picojson::value(double(s.counters.cuts));
    counters["drawer_kicks"] = picojson::value(double(s.counters.drawerKicks));
    picojson::object root;
    root["memory_switches"] = picojson::value(msw);
    root["customize"] = picojson::value(cv);
    root["counters"] = picojson::value(counters);
    return picojson::value(root).serialize(true);
}

// Starts from the configured defaults; a state file that does not parse as a JSON object leaves
// them unchanged, which covers a missing file passed in as empty text. Each counter is read on its
// own, and one that does not read as a number keeps its default.
PrinterSettings MergeSettings(const PrinterSettings& defaults, std::string_view stateJson) {
    PrinterSettings out = defaults;
    picojson::value root;
    std::string err;
    err = kq::ParseJson(root, stateJson);
    if (!err.empty() || !root.is<picojson::object>()) return out;
    const auto& o = root.get<picojson::object>();
    if (auto it = o.find("counters"); it != o.end() && it->second.is<picojson::object>()) {
        const auto& c = it->second.get<picojson::object>();
        auto read = [&c](const char* key, std::uint32_t& into) {
            auto k = c.find(key);
            if (k == c.end()) return;
            if (auto n = Number(k->second); n && *n <= 0xFFFFFFFFu)
                into = static_cast<std::uint32_t>(*n);
        };
        read("test_prints", out.counters.testPrints);
        read("cuts", out.counters.cuts);
        read("drawer_kicks", out.counters.drawerKicks);
    }
    // Stored tables are read into a scratch value, so a malformed table abandons both table merges
    // but keeps the counters already read.
    PrinterSettings stored;
    if (auto it = o.find("memory_switches"); it != o.end())
        if (!ReadTable(it->second, 255, 255, stored.memorySwitches)) return out;
    if (auto it = o.find("customize"); it != o.end())
        if (!ReadTable(it->second, 0xFFFF, 0xFFFFFFFFu, stored.customize)) return out;
    // Only numbers the defaults already hold are overwritten, so a switch or customize id that the
    // configuration no longer lists is ignored rather than brought back.
    for (auto [k, v] : stored.memorySwitches)
        if (out.memorySwitches.count(k)) out.memorySwitches[k] = v;
    for (auto [k, v] : stored.customize)
        if (out.customize.count(k)) out.customize[k] = v;
    return out;
}

} // namespace kq::vprinter
