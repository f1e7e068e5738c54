/*
 * Carries out show, apply and verify on one printer, writing progress to that printer's log and
 * returning a report record. Each command first finds the printer, either at the address given or
 * by a broadcast lookup of its MAC, and reads all its settings through ReadPrinter. Apply then
 * compares with the wanted values and runs only the steps needed, in a fixed order: address and
 * texts, then DNS, then password. All steps share one PasswordRule, so a password accepted once is
 * reused, and a read-back confirms the result. Verify reads and compares without writing.
 */
#include "fleet/printer_ops.h"

#include <cstring>

#include "base/bounded.h"
#include "fleet/passwords.h"
#include "netcfg/operations.h"
#include "netcfg/procedures.h"
#include "netcfg/texts.h"

namespace kq::fleet {

namespace ops = netcfg::ops;

namespace {

constexpr std::uint16_t kAuto = 0x0004;

std::string Dotted(std::uint32_t a) {
    return kq::FormatIpv4(a);
}

std::string Decode(std::string_view printerText) {
    return FromPrinterText(printerText);
}

// Printer fields are fixed buffers that may lack a terminator, so the length is bounded by the
// buffer size.
std::string FixedString(const char* text, std::size_t cap) {
    return std::string(text, kq::BoundedLength(text, cap));
}

// The printer's present address: as named, or found by a broadcast read with its MAC.
std::optional<std::uint32_t> Locate(const Target& t, PrinterLog& log, std::string& reason) {
    // When found gets nothing that parses as an address, the printer counts as not answering and
    // the reason names its MAC.
    if (t.kind == Target::Kind::Address) return t.address;
    log.Line("looking for " + t.Text() + " by broadcast");
    char found[16] = {};
    netcfg::FindAddressOfMac(netcfg::FormatMacText(t.mac), found, log);
    auto address = kq::ParseIpv4(kq::FixedText(found));
    if (!address) reason = "no printer with MAC " + t.Text() + " answers";
    return address;
}

// Every setting at `a`; empty on success, else the reason.
std::string ReadPrinter(std::uint32_t a, PrinterSettings& p, PrinterLog& log) {
    log.Line("reading the settings at " + Dotted(a));
    auto failed = [&](const char* what, int code) {
        return what + std::string(" at ") + Dotted(a) + ": " + OperationText(code);
    };
    // Reads in order: NIC info, address settings, location, administrator, DNS. The first nonzero
    // code stops the read and becomes the reason. The NIC info decides whether the wireless block
    // is requested.
    ZTS_NIC_INFO nic{};
    if (int r = ops::ZTSGetNICInfo(a, &nic)) return failed("no answer", r);
    ZTS_SETTINGS s{};
    ZTS_WIRELESS w{};
    if (int r = ops::ZTSGetSettingsByIP(a, &s, nic.wireless ? &w : nullptr))
        return failed("reading the address settings failed", r);
    char location[256] = {}, admin[256] = {};
    if (int r = ops::ZTSGetLocation(a, location)) return failed("reading the location failed", r);
    if (int r = ops::ZTSGetAdmin(a, admin)) return failed("reading the administrator failed", r);
    ZTS_DNS dns{};
    if (int r = ops::ZTSGetDNS(a, &dns)) return failed("reading the DNS settings failed", r);

    // p is overwritten only after every read succeeded, so a failed read leaves the caller's
    // settings untouched.
    p = PrinterSettings{};
    std::memcpy(p.mac.data(), nic.mac, 6);
    p.answeredAt = a;
    p.hardware = nic.hardwareVersion;
    p.software = nic.softwareVersion;
    p.wireless = nic.wireless != 0;
    p.method = s.method;
    p.address = s.address;
    p.mask = s.mask;
    p.gateway = s.gateway;
    p.serial = FixedString(s.serial, sizeof s.serial);
    p.generation1 = s.generation == 1;
    p.location = FixedString(location, sizeof location);
    p.admin = FixedString(admin, sizeof admin);
    p.dnsFlags[0] = dns.flag1;
    p.dnsFlags[1] = dns.flag2;
    p.dnsFlags[2] = dns.flag3;
    p.dnsFlags[3] = dns.flag4;
    p.dnsName1 = FixedString(dns.name1, sizeof dns.name1);
    p.dnsName2 = FixedString(dns.name2, sizeof dns.name2);
    // At most 8 servers are taken, whatever count the reply gives.
    p.dnsServers.assign(dns.servers, dns.servers + std::min<int>(dns.count, 8));
    if (p.wireless) {
        p.channel = w.channel;
        p.ssid = FixedString(w.ssid, sizeof w.ssid);
        p.mode = w.mode;
        p.encryption = w.encryption;
        p.keyIndex = w.keyIndex;
        p.keyLength = w.keyLength;
    }
    log.Line("  " + FormatMac(p.mac) + " " + MethodText(p.method) + " " + Dotted(p.address) + " " +
             Dotted(p.mask) + " " + Dotted(p.gateway) + ", location \"" + Decode(p.location) +
             "\", admin \"" + Decode(p.admin) + "\"");
    return {};
}

void Fill(char* dst, std::size_t cap, const std::string& value) {
    kq::CopyBounded<char>(dst, cap, value);
}

// The record the change procedure takes: what the printer holds, with the wanted values over it.
netcfg::SettingsText ChangeRecord(const PrinterSettings& p, const Values& w) {
    netcfg::SettingsText t;
    t.method = w.method ? w.method->value : p.method;
    Fill(t.address, sizeof t.address, Dotted(w.address ? w.address->value : p.address));
    Fill(t.mask, sizeof t.mask, Dotted(w.mask ? w.mask->value : p.mask));
    Fill(t.gateway, sizeof t.gateway, Dotted(w.gateway ? w.gateway->value : p.gateway));
    Fill(t.location, sizeof t.location, w.location ? w.location->value : p.location);
    Fill(t.admin, sizeof t.admin, w.admin ? w.admin->value : p.admin);
    Fill(t.serial, sizeof t.serial, p.serial);
    return t;
}

// The four flags always come from the printer. The names and servers come from the wanted values
// where given, and servers past the eighth are dropped.
ZTS_DNS DnsRecord(const PrinterSettings& p, const Values& w) {
    ZTS_DNS d{};
    d.flag1 = p.dnsFlags[0];
    d.flag2 = p.dnsFlags[1];
    d.flag3 = p.dnsFlags[2];
    d.flag4 = p.dnsFlags[3];
    Fill(d.name1, sizeof d.name1, w.dnsName1 ? w.dnsName1->value : p.dnsName1);
    Fill(d.name2, sizeof d.name2, w.dnsName2 ? w.dnsName2->value : p.dnsName2);
    const auto& servers = w.dnsServers ? w.dnsServers->value : p.dnsServers;
    d.count = static_cast<std::uint8_t>(std::min<std::size_t>(servers.size(), 8));
    for (std::size_t i = 0; i < d.count; ++i)
        d.servers[i] = servers[i];
    return d;
}

// Produces a reason such as "password refused (tried: empty, serial number)". Without a given
// password, it adds a hint on how to supply one.
std::string Refused(const PasswordRule& rule, bool given) {
    std::string tried;
    for (const std::string& kind : rule.Tried())
        tried += (tried.empty() ? "" : ", ") + kind;
    std::string out = "password refused (tried: " + tried + ")";
    if (!given) out += "; give it in the settings file or with --prompt-password";
    return out;
}

// Why a change procedure ended with 2, from how far it came.
std::string ChangeFailure(const PrinterLog& log, std::uint32_t present, const std::string& target) {
    if (log.Text().find("[Wanted]") != std::string::npos)
        return "the address settings read back at " + target + " differ from the wanted ones";
    int reached = log.HighestProgress();
    if (reached < 120) return "no answer at " + Dotted(present) + " while reading it";
    if (reached < 700) return "writing the address settings at " + Dotted(present) + " failed";
    return "the printer stopped answering at " + target + " during the change";
}

// Where the printer answers after a change: the wanted fixed address, the address at which it
// was found by MAC, or where it was.
std::uint32_t AddressAfter(const netcfg::SettingsText& t, const PrinterLog& log,
                           std::uint32_t present) {
    if (t.method != kAuto) return kq::ParseIpv4(kq::FixedText(t.address)).value_or(present);
    std::size_t at = log.Text().rfind("pIP ");
    if (at == std::string::npos) return present;
    std::size_t end = log.Text().find('\n', at);
    return kq::ParseIpv4(log.Text().substr(at + 4, end - at - 4)).value_or(present);
}

// Fail and Done both set result and reason, log the same line and return a copy of the record, so
// callers can return it directly.
Record Fail(Record& rec, PrinterLog& log, const std::string& why) {
    rec.Set("result", kFailed);
    rec.Set("reason", why);
    log.Line("failed: " + why);
    return rec;
}

Record Done(Record& rec, PrinterLog& log, const char* result, const std::string& why) {
    rec.Set("result", result);
    rec.Set("reason", why);
    log.Line(std::string(result) + ": " + why);
    return rec;
}

std::string Names(const std::vector<Difference>& d) {
    std::string out;
    for (const Difference& x : d)
        out += (out.empty() ? "" : ", ") + x.setting;
    return out;
}

} // namespace

// Turns the operations' negative codes into words. -8 and -12 both mean a refused password, and
// any other code is shown as its number.
std::string OperationText(int code) {
    switch (code) {
    case -1:
        return "refused as invalid";
    case -2:
        return "no socket";
    case -3:
        return "no reply";
    case -4:
        return "sending failed";
    case -5:
        return "network error";
    case -6:
        return "unusable reply";
    case -7:
        return "refused by the printer";
    case -8:
    case -12:
        return "password refused";
    case -255:
        return "the printer reported an error";
    default:
        return "error " + std::to_string(code);
    }
}

Layout ShowLayout() {
    return Layout{{"target",    "result",      "reason",   "mac",       "address",    "method",
                   "mask",      "gateway",     "serial",   "location",  "admin",      "dns-name1",
                   "dns-name2", "dns-servers", "hardware", "software",  "generation", "wireless",
                   "channel",   "ssid",        "mode",     "encryption"},
                  false,
                  true};
}

Layout ChangeLayout() {
    return Layout{{"target", "mac", "address", "result", "reason"}, true, false};
}

Layout DiscoverLayout() {
    return Layout{
        {"mac", "address", "model", "name", "hardware", "software", "wireless"}, false, false};
}

// Change and verify records start with the target and empty columns. A MAC target fills mac at
// once, so the report shows it even when the printer is never reached.
Record NewRecord(const Target& target) {
    Record r;
    r.fields = {
        {"target", target.Text()}, {"mac", ""}, {"address", ""}, {"result", ""}, {"reason", ""}};
    if (target.kind == Target::Kind::Mac) r.Set("mac", target.Text());
    return r;
}

Record Show(const Target& target, PrinterLog& log) {
    Record rec;
    rec.fields = {{"target", target.Text()}, {"result", ""}, {"reason", ""}};
    std::string reason;
    // reason is set by Locate when it fails, or else by ReadPrinter. Either way, a non-empty
    // reason fails the record.
    auto at = Locate(target, log, reason);
    PrinterSettings p;
    if (at) reason = ReadPrinter(*at, p, log);
    if (!reason.empty()) return Fail(rec, log, reason);
    rec.Set("result", kOk);
    rec.Set("mac", FormatMac(p.mac));
    rec.Set("address", Dotted(p.address));
    rec.Set("method", MethodText(p.method));
    rec.Set("mask", Dotted(p.mask));
    rec.Set("gateway", Dotted(p.gateway));
    rec.Set("serial", Decode(p.serial));
    rec.Set("location", Decode(p.location));
    rec.Set("admin", Decode(p.admin));
    rec.Set("dns-name1", Decode(p.dnsName1));
    rec.Set("dns-name2", Decode(p.dnsName2));
    rec.Set("dns-servers", ServersText(p.dnsServers));
    rec.Set("hardware", VersionText(p.hardware));
    rec.Set("software", VersionText(p.software));
    // Only a reported generation of 1 shows as "1"; every other value shows as "older".
    rec.Set("generation", p.generation1 ? "1" : "older");
    rec.Set("wireless", p.wireless ? "yes" : "no");
    if (p.wireless) {
        rec.Set("channel", std::to_string(p.channel));
        rec.Set("ssid", Decode(p.ssid));
        rec.Set("mode", std::to_string(p.mode));
        rec.Set("encryption", std::to_string(p.encryption));
    }
    return rec;
}

Record Apply(const Target& target, const ApplyRequest& request, PrinterLog& log) {
    Record rec = NewRecord(target);
    std::string reason;
    auto at = Locate(target, log, reason);
    if (!at) return Fail(rec, log, reason);
    rec.Set("address", Dotted(*at));
    PrinterSettings present;
    if (reason = ReadPrinter(*at, present, log); !reason.empty()) return Fail(rec, log, reason);
    rec.Set("mac", FormatMac(present.mac));
    const Values& w = request.wanted;
    rec.changes = Compare(present, w, &Decode);
    const Steps steps = Needed(rec.changes, w);
    // A new password cannot be compared, so it is added to the changes by hand. This also lets a
    // run with no other difference get past the empty check.
    if (steps.password)
        rec.changes.push_back({"new-password", "(not readable)", "(from the file)"});
    if (rec.changes.empty()) return Done(rec, log, kOk, "nothing to change");
    const std::string count = std::to_string(rec.changes.size());
    // A dry run stops after the comparison, before any password is sent.
    if (request.dryRun) return Done(rec, log, kOk, "would change " + count + " settings");

    // A password from the file takes precedence over the prompted one.
    std::optional<std::string> given = w.password ? w.password->value : request.promptedPassword;
    std::optional<std::string> next;
    if (w.newPassword) next = w.newPassword->value;
    PasswordRule rule(present.serial, given, next);
    // Wraps each step so the log names the kind of password before each try. Tried() already holds
    // the current candidate when the inner function runs.
    auto attempt = [&](const std::function<int(const std::string&)>& step) {
        return rule.Run([&](const std::string& password) {
            log.Line("trying the " + rule.Tried().back() + " password");
            return step(password);
        });
    };
    std::uint32_t address = *at;
    if (steps.address || steps.texts) {
        netcfg::SettingsText t = ChangeRecord(present, w);
        // Both password fields carry the current password, so this step leaves the password
        // unchanged. Clearing the log text before each try means ChangeFailure and AddressAfter
        // see only the last run.
        int r = attempt([&](const std::string& password) {
            Fill(t.password, sizeof t.password, password);
            Fill(t.newPassword, sizeof t.newPassword, password); // changed last, on its own
            log.ClearText();
            return netcfg::ChangeByAddress(Dotted(address), t, log);
        });
        if (r == kRefusedPlain || r == kRefusedHashed)
            return Fail(rec, log, Refused(rule, given.has_value()));
        if (r != 0) {
            // Under auto the new address is unknown, so the reason refers to it in general terms.
            // For a fixed method it names the wanted address.
            const std::string where =
                t.method == kAuto ? "its new address" : Dotted(AddressAfter(t, log, address));
            return Fail(rec, log, ChangeFailure(log, address, where));
        }
        // The DNS step, the password step and the read-back all go to where the printer answers
        // after the change.
        address = AddressAfter(t, log, address);
        rec.Set("address", Dotted(address));
    }
    if (steps.dns) {
        ZTS_DNS d = DnsRecord(present, w);
        int r = attempt([&](const std::string& password) {
            log.Line("writing the DNS settings");
            return netcfg::ProcedureCode(ops::ZTSSetDNS(address, &d, password.c_str()));
        });
        if (r == kRefusedPlain || r == kRefusedHashed)
            return Fail(rec, log, Refused(rule, given.has_value()));
        if (r != 0)
            return Fail(rec, log, "writing the DNS settings at " + Dotted(address) + " failed");
    }
    // Skipped when the rule already accepted the new password, which means an earlier run set it.
    // Otherwise the accepted password is sent together with the new one.
    if (steps.password && !rule.NewInForce()) {
        int r = attempt([&](const std::string& password) {
            log.Line("changing the password");
            return netcfg::ProcedureCode(
                ops::ZTSChangePasswd(address, password.c_str(), next->c_str()));
        });
        if (r == kRefusedPlain || r == kRefusedHashed)
            return Fail(rec, log, Refused(rule, given.has_value()));
        if (r != 0)
            return Fail(rec, log, "changing the password at " + Dotted(address) + " failed");
    }
    if (steps.password && rule.NewInForce()) {
        // The printer took the new password already (an earlier run): nothing was changed.
        std::erase_if(rec.changes, [](const Difference& d) { return d.setting == "new-password"; });
    }
    PrinterSettings after;
    if (reason = ReadPrinter(address, after, log); !reason.empty())
        return Fail(rec, log, "changed, but reading back failed: " + reason);
    // The read-back is compared again, and any setting still different makes the result kDifferent
    // with those settings as the changes.
    std::vector<Difference> left = Compare(after, w, &Decode);
    if (!left.empty()) {
        rec.changes = left;
        return Done(rec, log, kDifferent, "read back differs: " + Names(left));
    }
    // Reached when the only change was a new password that was already in force.
    if (rec.changes.empty()) return Done(rec, log, kOk, "nothing to change");
    return Done(rec, log, kOk, "changed " + std::to_string(rec.changes.size()) + " settings");
}

Record Verify(const Target& target, const Values& w, PrinterLog& log) {
    Record rec = NewRecord(target);
    // After an apply a printer given a fixed address answers there.
    std::vector<std::uint32_t> candidates;
    const bool fixed = !w.method || w.method->value != kAuto;
    if (fixed && w.address) candidates.push_back(w.address->value);
    std::string reason;
    if (auto at = Locate(target, log, reason)) {
        if (candidates.empty() || candidates[0] != *at) candidates.push_back(*at);
    }
    // The list is empty only when Locate failed and no fixed address is wanted; reason then holds
    // Locate's message.
    if (candidates.empty()) return Fail(rec, log, reason);
    PrinterSettings present;
    // The first candidate that reads in full is used. If every candidate fails, the last reason is
    // reported.
    for (std::uint32_t a : candidates) {
        reason = ReadPrinter(a, present, log);
        if (reason.empty()) {
            rec.Set("address", Dotted(a));
            break;
        }
    }
    if (!reason.empty()) return Fail(rec, log, reason);
    rec.Set("mac", FormatMac(present.mac));
    rec.changes = Compare(present, w, &Decode);
    if (rec.changes.empty()) return Done(rec, log, kOk, "as the file says");
    return Done(rec, log, kDifferent, std::to_string(rec.changes.size()) + " settings differ");
}

} // namespace kq::fleet
