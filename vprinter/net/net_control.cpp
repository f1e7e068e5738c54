/*
 * Splits a "net" control line into whitespace-separated tokens and answers it with one reply line
 * that begins with "ok" or "error". "net list" and "net last" report on every slot. Any other
 * second token is matched against each printer's name, formatted address or formatted MAC. The
 * remaining tokens then change that printer's faults or read its logs and counters.
 */
#include "vprinter/net/net_control.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace kq::vprinter::net {

namespace {

// Stream extraction skips runs of spaces and tabs, so a blank line yields no tokens and falls to
// the usage error.
std::vector<std::string> Split(const std::string& line) {
    std::vector<std::string> out;
    std::istringstream in(line);
    for (std::string t; in >> t;)
        out.push_back(t);
    return out;
}

// The comma goes only between items, so {"a","b"} gives "a,b". An empty deque gives "", which
// leaves the reply as "ok " with a trailing space.
std::string Join(const std::deque<std::string>& items) {
    std::string out;
    for (const auto& i : items)
        out += (out.empty() ? "" : ",") + i;
    return out;
}

// The match is textual and exact, so the key must be written the way FormatIpv4 or FormatMac
// prints it. The first matching slot wins, and the result is null when none match.
NetSlot* Find(std::vector<std::unique_ptr<NetSlot>>& slots, const std::string& key) {
    for (auto& slot : slots) {
        const NetPrinter& p = *slot->printer;
        if (p.Identity().name == key || FormatIpv4(p.Address()) == key ||
            FormatMac(p.Identity().nic.mac) == key)
            return slot.get();
    }
    return nullptr;
}

// The address comes from Address(), while mask and gateway come from the stored settings. "bound"
// prints "none" while it is zero, and "error" is added only when lastError is set.
std::string State(const NetSlot& slot) {
    const NetPrinter& p = *slot.printer;
    const NetSettings& s = p.Settings();
    std::string out = "ok ip=" + FormatIpv4(p.Address()) + " mask=" + FormatIpv4(s.mask) +
                      " gateway=" + FormatIpv4(s.gateway) +
                      " method=" + (s.method == netcfg::kMethodAuto ? "auto" : "fixed") +
                      " bound=" + (slot.bound ? FormatIpv4(slot.bound) : std::string("none")) +
                      " restarting=" + (slot.restartDue ? "1" : "0") +
                      " sent=" + std::to_string(slot.sent) +
                      " blocked=" + std::to_string(slot.blocked);
    if (!slot.lastError.empty()) out += " error=\"" + slot.lastError + "\"";
    return out;
}

// t[0] is "net" and t[1] the printer key; cmd and arg are empty when absent. Each branch needs an
// exact argument shape, and anything else gets the unknown-command error. Setter branches fall
// through to the final "ok".
std::string Command(NetSlot& slot, const std::vector<std::string>& t) {
    NetFaults& f = slot.printer->faults;
    const std::string cmd = t.size() > 2 ? t[2] : "";
    const std::string arg = t.size() > 3 ? t[3] : "";
    unsigned long n = 0;
    // Base 0 accepts "16", "0x10" and "010" (octal 8). The parse succeeds only when arg is
    // nonempty and fully consumed, with the value left in n. It runs only if the else-if chain
    // reaches that branch.
    auto number = [&] {
        char* end = nullptr;
        n = std::strtoul(arg.c_str(), &end, 0);
        return !arg.empty() && *end == 0;
    };
    if (cmd == "silent" && (arg == "on" || arg == "off")) {
        f.silent = arg == "on";
        // An explicit on or off cancels any pending countdown, so the countdown cannot later
        // override this choice.
        f.silentAfter.reset();
    } else if (cmd == "silent" && arg == "after" && t.size() == 5) {
        char* end = nullptr;
        // The count is decimal only; an empty or partly numeric count gives the "silent" error.
        n = std::strtoul(t[4].c_str(), &end, 10);
        if (t[4].empty() || *end) return "error unknown command: silent";
        f.silentAfter = static_cast<unsigned>(n);
    } else if (cmd == "ignore" && arg == "off") {
        f.ignore.reset();
    } else if (cmd == "ignore" && arg.size() == 8 && ParseHex(arg)) {
        // The eight characters accepted by ParseHex are read in base 16 as the 32-bit object code
        // to drop.
        f.ignore = static_cast<std::uint32_t>(std::strtoul(arg.c_str(), nullptr, 16));
    } else if (cmd == "delay" && number()) {
        // Clamped, so "delay 999999" stores 600000.
        f.delayMs = static_cast<unsigned>(std::min(n, 600000ul));
    } else if (cmd == "notfinal" && number()) {
        // Clamped to at most 16 early replies.
        f.notFinal = static_cast<unsigned>(std::min(n, 16ul));
    } else if (cmd == "object" && arg == "off") {
        f.object.reset();
    } else if (cmd == "object" && arg.size() == 8 && ParseHex(arg)) {
        f.object = static_cast<std::uint32_t>(std::strtoul(arg.c_str(), nullptr, 16));
    } else if (cmd == "mac" && arg == "off") {
        f.mac.reset();
    } else if (cmd == "mac" && ParseMac(arg)) {
        f.mac = ParseMac(arg);
    } else if (cmd == "truncate" && arg == "off") {
        f.truncateTo.reset();
    } else if (cmd == "truncate" && number()) {
        // Unlike delay and notfinal, the truncation length is stored unclamped.
        f.truncateTo = n;
    } else if (cmd == "reset" && arg.empty()) {
        f = NetFaults{};
    } else if (cmd == "received" && (arg.empty() || arg == "clear")) {
        // The log is formatted before the optional clear, so "received clear" returns the entries
        // it discards.
        std::string out = "ok " + Join(slot.printer->received);
        if (arg == "clear") slot.printer->received.clear();
        return out;
    } else if (cmd == "snmp" && (arg.empty() || arg == "clear")) {
        std::string out = "ok " + Join(slot.snmpLog);
        if (arg == "clear") slot.snmpLog.clear();
        return out;
    } else if (cmd == "state" && arg.empty()) {
        return State(slot);
    } else {
        // A missing command is reported as "(none)".
        return "error unknown command: " + (cmd.empty() ? std::string("(none)") : cmd);
    }
    return "ok";
}

} // namespace

std::string HandleNetControl(std::vector<std::unique_ptr<NetSlot>>& slots,
                             const std::string& line) {
    // "list" and "last" count only when they stand alone. With more tokens, "net list x" looks up
    // a printer keyed "list".
    auto t = Split(line);
    if (t.size() < 2 || t[0] != "net") return "error usage: net list | net <printer> <command>";
    if (t[1] == "list" && t.size() == 2) {
        std::string out = "ok";
        for (auto& slot : slots) {
            const auto& id = slot->printer->Identity();
            // Unnamed printers are shown as "-".
            out += " " + (id.name.empty() ? std::string("-") : id.name) + "=" +
                   FormatIpv4(slot->printer->Address()) + "/" + FormatMac(id.nic.mac);
        }
        return out;
    }
    if (t[1] == "last" && t.size() == 2) {
        // When the last reply of any printer left, on the performance-counter clock that
        // every process of the machine shares (benchmarks compare it with their own).
        long long last = 0;
        // The result is 0 when there are no slots or no printer has replied yet.
        for (auto& slot : slots)
            last = std::max(last, slot->lastSendUs);
        return "ok " + std::to_string(last);
    }
    NetSlot* slot = Find(slots, t[1]);
    if (!slot) return "error no network printer " + t[1];
    return Command(*slot, t);
}

} // namespace kq::vprinter::net
