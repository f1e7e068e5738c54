/*
 * Turns printer settings into readable text, finds the wanted values that differ from what a
 * printer holds, and maps those differences to the apply steps that write them. Compare reports
 * each difference under its settings-file key, with the present and wanted values as text. Needed
 * groups the keys into the address, texts and DNS steps.
 */
#include "fleet/plan.h"

#include <cstdio>

#include "netcfg/texts.h"

namespace kq::fleet {

namespace {
constexpr std::uint16_t kAuto = 0x0004;
}

std::string MethodText(std::uint16_t method) {
    return method == kAuto ? "auto" : "fixed";
}

std::string ServersText(const std::vector<std::uint32_t>& servers) {
    std::string out;
    for (std::uint32_t s : servers)
        out += (out.empty() ? "" : ", ") + kq::FormatIpv4(s);
    return out;
}

std::string VersionText(std::uint16_t version) {
    char text[16];
    // Prints the high byte in hex, then the low byte as two hex digits: 0x0105 gives "1.05" and
    // 0x1A0C gives "1A.0C".
    std::snprintf(text, sizeof text, "%X.%02X", version >> 8, version & 0xFF);
    return text;
}

std::vector<Difference> Compare(const PrinterSettings& p, const Values& w,
                                const TextDecoder& decode) {
    std::vector<Difference> out;
    if (w.method && w.method->value != p.method)
        out.push_back({"method", MethodText(p.method), MethodText(w.method->value)});
    // The method that will be in force decides whether addresses count: the wanted one if given,
    // otherwise the printer's. Under auto (0x0004), address, mask and gateway are skipped.
    const bool fixed = (w.method ? w.method->value : p.method) != kAuto;
    auto address = [&](const char* key, const auto& given, std::uint32_t held) {
        if (fixed && given && given->value != held)
            out.push_back({key, kq::FormatIpv4(held), kq::FormatIpv4(given->value)});
    };
    address("address", w.address, p.address);
    address("mask", w.mask, p.mask);
    address("gateway", w.gateway, p.gateway);
    auto text = [&](const char* key, const auto& given, const std::string& held) {
        // Texts are compared as printer bytes and decoded only for the report.
        if (given && given->value != held) out.push_back({key, decode(held), decode(given->value)});
    };
    text("location", w.location, p.location);
    text("admin", w.admin, p.admin);
    text("dns-name1", w.dnsName1, p.dnsName1);
    text("dns-name2", w.dnsName2, p.dnsName2);
    if (w.dnsServers && w.dnsServers->value != p.dnsServers)
        out.push_back({"dns-servers", ServersText(p.dnsServers), ServersText(w.dnsServers->value)});
    return out;
}

Steps Needed(const std::vector<Difference>& differences, const Values& wanted) {
    Steps s;
    for (const Difference& d : differences) {
        const std::string& k = d.setting;
        if (k == "method" || k == "address" || k == "mask" || k == "gateway") s.address = true;
        if (k == "location" || k == "admin") s.texts = true;
        // Any key starting with "dns-" sets the DNS step, which covers dns-name1, dns-name2 and
        // dns-servers.
        if (k.rfind("dns-", 0) == 0) s.dns = true;
    }
    // The password step depends only on the wanted values, because a password is never compared.
    s.password = wanted.newPassword.has_value();
    return s;
}

} // namespace kq::fleet
