/*
 * Parses the JSON script into a Script. Missing keys and values of the wrong type quietly take
 * defaults. Interface entries that are not GUID strings, and network entries that are not objects,
 * are dropped. Only a file that cannot be opened, a JSON error or a root that is not an object
 * makes it return false. The result is built in a local Script and moved into out only at the end,
 * so out is left untouched when parsing fails.
 */
#include "standins/wlanapi/script.h"

#include <objbase.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/json.h"
#include "base/text.h"

namespace kq::wlanstandin {

namespace {

std::string Text(const picojson::object& o, const char* key, const std::string& fallback = {}) {
    auto it = o.find(key);
    return it != o.end() && it->second.is<std::string>() ? it->second.get<std::string>() : fallback;
}

// JSON numbers arrive as doubles; a fraction is cut off, so 2.9 gives 2.
uint32_t Number(const picojson::object& o, const char* key, uint32_t fallback) {
    auto it = o.find(key);
    return it != o.end() && it->second.is<double>()
               ? static_cast<uint32_t>(it->second.get<double>())
               : fallback;
}

// Two hex digits make one byte: "4142" gives "AB". An odd last digit is ignored.
std::string FromHex(const std::string& hex) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

} // namespace

bool LoadScript(const std::wstring& path, Script& out, std::string& error) {
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    if (!in) {
        error = "cannot open the script";
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    picojson::value root;
    error = ParseJson(root, text.str());
    if (!error.empty() || !root.is<picojson::object>()) return false;
    const auto& o = root.get<picojson::object>();
    Script s;
    if (auto it = o.find("interfaces"); it != o.end() && it->second.is<picojson::array>())
        for (const auto& v : it->second.get<picojson::array>()) {
            GUID g{};
            if (v.is<std::string>() &&
                SUCCEEDED(::CLSIDFromString(Utf8ToWide(v.get<std::string>()).c_str(), &g)))
                s.interfaces.push_back(g);
        }
    if (auto it = o.find("networks"); it != o.end() && it->second.is<picojson::array>())
        for (const auto& v : it->second.get<picojson::array>()) {
            if (!v.is<picojson::object>()) continue;
            const auto& n = v.get<picojson::object>();
            Network net;
            net.iface = static_cast<int>(Number(n, "interface", 0));
            // ssid_hex wins whenever the key is present, even next to ssid, so SSIDs whose bytes
            // are not text can be given.
            net.ssid = n.count("ssid_hex") ? FromHex(Text(n, "ssid_hex")) : Text(n, "ssid");
            net.quality = Number(n, "quality", 50);
            net.profile = Text(n, "profile");
            net.passphrase = Text(n, "passphrase");
            auto c = n.find("connected");
            net.connected = c != n.end() && c->second.is<bool>() && c->second.get<bool>();
            auto j = n.find("stored_profile_joins");
            // Defaults to true; only an explicit boolean false marks the stored profile as stale.
            net.storedProfileJoins = j == n.end() || !j->second.is<bool>() || j->second.get<bool>();
            net.onConnectControl = Text(n, "on_connect_control");
            net.onConnectLine = Text(n, "on_connect_line");
            s.networks.push_back(net);
        }
    // Top-level values missing from the file keep Script's own defaults; the call results default
    // to 0, which the calls treat as no scripted failure.
    s.scan = Text(o, "scan", s.scan);
    s.scanDelayMs = Number(o, "scan_delay_ms", s.scanDelayMs);
    s.openResult = Number(o, "open_result", 0);
    s.enumResult = Number(o, "enum_result", 0);
    s.scanResult = Number(o, "scan_result", 0);
    s.listResult = Number(o, "list_result", 0);
    s.setProfileResult = Number(o, "set_profile_result", 0);
    s.connectResult = Number(o, "connect_result", 0);
    s.disconnectResult = Number(o, "disconnect_result", 0);
    s.connectAfterReads = Number(o, "connect_after_reads", s.connectAfterReads);
    s.log = Utf8ToWide(Text(o, "log"));
    out = std::move(s);
    return true;
}

} // namespace kq::wlanstandin
