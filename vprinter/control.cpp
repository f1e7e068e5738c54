/*
 * Carries out the control channel's command language for a set of printers. Execute trims the line
 * ending and forwards "net " lines unchanged to the network hook. It answers the commands that
 * need no printer, picks the target printer and passes the remaining tokens to ForPrinter.
 * ForPrinter matches the command word, checks argument counts and ranges, and calls the matching
 * Printer method or the receipt or port hook. The quit request is only recorded here, in an atomic
 * flag for the main loop to read.
 */
#include "vprinter/control.h"

#include <charconv>

namespace kq::vprinter {

namespace {

// Tokens are separated by runs of spaces and tabs, and leading or trailing blanks give no empty
// tokens, so "  status  " yields one token.
std::vector<std::string> Split(std::string_view line) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        std::size_t j = i;
        while (j < line.size() && line[j] != ' ' && line[j] != '\t')
            ++j;
        if (j > i) out.emplace_back(line.substr(i, j - i));
        i = j;
    }
    return out;
}

// Base 16 takes an optional 0x prefix: with max 0xFF, "0x7f" gives 127 while "1FF" (511) fails. A
// value beyond unsigned long long fails through the error code.
template <typename T> bool ParseNum(const std::string& s, int base, T max, T& out) {
    std::string_view v = s;
    if (base == 16 && v.size() > 2 && v[0] == '0' && (v[1] == 'x' || v[1] == 'X'))
        v.remove_prefix(2);
    unsigned long long n = 0;
    auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), n, base);
    if (v.empty() || ec != std::errc() || p != v.data() + v.size() || n > max) return false;
    out = static_cast<T>(n);
    return true;
}

// Needs exactly one argument, the word on or off; the usage message names the command from a[0].
std::string OnOff(const std::vector<std::string>& a, const std::function<void(bool)>& set) {
    if (a.size() != 2 || (a[1] != "on" && a[1] != "off")) return "error usage: " + a[0] + " on|off";
    set(a[1] == "on");
    return "ok";
}

} // namespace

ControlHandler::ControlHandler(std::vector<Printer*> printers, NetHook net, ReceiptHook receipts,
                               PortHook ports)
    : printers_(std::move(printers)), net_(std::move(net)), receipts_(std::move(receipts)),
      ports_(std::move(ports)) {}

std::string ControlHandler::Execute(std::string_view line, Millis now) {
    // Trailing CR and LF are removed so clients that send CRLF get the same results.
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
        line.remove_suffix(1);
    // Checked before splitting, so the whole line, "net" included, reaches the hook unchanged; a
    // bare "net" has no space and falls through to the printer commands.
    if (line.substr(0, 4) == "net ") {
        if (!net_) return "error no network module";
        return net_(std::string(line));
    }
    auto args = Split(line);
    if (args.empty()) return "error empty line";
    if (args[0] == "ping") return "ok";
    if (args[0] == "quit") {
        quit_ = true;
        return "ok";
    }
    // printers is answered before a target is chosen, so it works even with no printers
    // configured.
    if (args[0] == "printers") {
        std::string r = "ok";
        for (auto* p : printers_)
            r += " " + p->Config().name;
        return r;
    }
    Printer* target = printers_.empty() ? nullptr : printers_.front();
    // A lone "@" is not a selector, so it reaches ForPrinter as an unknown command.
    if (args[0].size() > 1 && args[0][0] == '@') {
        target = nullptr;
        for (auto* p : printers_)
            if (p->Config().name == args[0].substr(1)) target = p;
        if (!target) return "error no printer " + args[0].substr(1);
        args.erase(args.begin());
        if (args.empty()) return "error no command";
    }
    if (!target) return "error no printer";
    return ForPrinter(*target, args, now);
}

// a[0] is read without a check; Execute returns before calling here with an empty list.
std::string ControlHandler::ForPrinter(Printer& p, const std::vector<std::string>& a, Millis now) {
    const std::string& cmd = a[0];
    if (cmd == "status") {
        if (a.size() == 1) return "ok " + HexBytes(p.Get().status.b);
        if (a.size() != 5) return "error usage: status b0 b1 b2 b3";
        // The new word is built in a local first, so a bad byte anywhere leaves the printer's
        // status unchanged; a successful set echoes the resulting word.
        StatusWord s;
        for (int i = 0; i < 4; ++i)
            if (!ParseNum<std::uint8_t>(a[1 + i], 16, 0xFF, s.b[i])) return "error bad byte";
        p.SetStatus(s);
        return "ok " + HexBytes(p.Get().status.b);
    }
    if (cmd == "ext") {
        ExtendedStatus e;
        if (a.size() == 1) return "ok " + HexBytes(p.Get().extended.flags);
        if (a.size() != 7) return "error usage: ext f2 f3 f4 f5 f6 f7";
        for (int i = 0; i < 6; ++i)
            if (!ParseNum<std::uint8_t>(a[1 + i], 16, 0x3F, e.flags[i]))
                return "error bad flag byte (00..3F)";
        p.SetExtended(e);
        return "ok";
    }
    if (cmd == "second" || cmd == "battery") {
        const bool second = cmd == "second";
        std::uint32_t v = 0;
        // second accepts up to 32 bits and battery up to 16, both in hex.
        if (a.size() != 2 || !ParseNum<std::uint32_t>(a[1], 16, second ? 0xFFFFFFFFu : 0xFFFFu, v))
            return "error usage: " + cmd + " <hex>";
        if (second)
            p.SetSecondStatus(v);
        else
            p.SetBattery(static_cast<std::uint16_t>(v));
        return "ok";
    }
    if (cmd == "drop") {
        p.Drop();
        return "ok";
    }
    if (cmd == "restore") {
        p.Restore();
        return "ok";
    }
    if (cmd == "restart" || cmd == "restart_ms" || cmd == "delay") {
        std::uint32_t ms = 0;
        // restart takes an optional decimal ms up to 600000, while restart_ms and delay need
        // exactly one; without ms, Restart gets nullopt.
        if (a.size() > 2 || (a.size() == 2 && !ParseNum<std::uint32_t>(a[1], 10, 600000, ms)) ||
            (cmd != "restart" && a.size() != 2))
            return "error usage: " + cmd + " <ms>";
        if (cmd == "restart")
            p.Restart(now, a.size() == 2 ? std::optional<std::uint32_t>(ms) : std::nullopt);
        else if (cmd == "delay")
            p.SetDelay(ms);
        else
            p.SetRestartMs(ms);
        return "ok";
    }
    if (cmd == "refuse") return OnOff(a, [&](bool on) { p.SetRefuse(on); });
    if (cmd == "busy") return OnOff(a, [&](bool on) { p.SetBusy(on); });
    if (cmd == "received") {
        if (a.size() > 2 || (a.size() == 2 && a[1] != "clear"))
            return "error usage: received [clear]";
        std::string r = p.Received(a.size() == 2);
        // Trailing spaces from Received are trimmed, and an empty result is answered with a bare
        // "ok".
        while (!r.empty() && r.back() == ' ')
            r.pop_back();
        return r.empty() ? "ok" : "ok " + r;
    }
    if (cmd == "initialized") {
        if (a.size() != 1) return "error usage: initialized";
        const auto at = p.FirstInitialize();
        if (!at) return "ok none";
        return "ok " + std::to_string(at->ticks) + " " + std::to_string(at->perSecond);
    }
    if (cmd == "clients") return "ok " + std::to_string(p.Clients());
    if (cmd == "restarts") return "ok " + std::to_string(p.Restarts());
    if (cmd == "counters") {
        if (a.size() > 2 || (a.size() == 2 && a[1] != "clear"))
            return "error usage: counters [clear]";
        // clear zeroes the counters before they are read back, so the reply then shows zeros.
        if (a.size() == 2) p.ClearCounters();
        const PrintCounters c = p.Counters();
        return "ok test_prints=" + std::to_string(c.testPrints) +
               " cuts=" + std::to_string(c.cuts) + " drawer_kicks=" + std::to_string(c.drawerKicks);
    }
    // msw and cv with a value are matched here. With only a number they fall through to the read
    // branch near the end, which also gives the usage error for other argument counts.
    if (cmd == "msw" && a.size() == 3) {
        std::uint32_t n = 0, value = 0;
        if (!ParseNum<std::uint32_t>(a[1], 10, 255u, n) ||
            !ParseNum<std::uint32_t>(a[2], 10, 255u, value))
            return "error usage: msw <n> [value 0..255]";
        // The write fails for a switch number the printer lacks or when the printer cannot store
        // the value.
        if (!p.WriteMemorySwitch(static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(value)))
            return "error no such memory switch, or it could not be stored";
        return "ok " + std::to_string(value);
    }
    if (cmd == "cv" && a.size() == 3) {
        std::uint32_t id = 0, value = 0;
        if (!ParseNum<std::uint32_t>(a[1], 10, 0xFFFFu, id) ||
            !ParseNum<std::uint32_t>(a[2], 10, 0xFFFFFFFFu, value))
            return "error usage: cv <id> [value]";
        if (!p.WriteCustomize(static_cast<std::uint16_t>(id), value))
            return "error no such customize value, or it could not be stored";
        return "ok " + std::to_string(value);
    }
    if (cmd == "print") {
        // print end closes the receipt in progress; plain print reports the setup the next receipt
        // will use.
        if (a.size() == 2 && a[1] == "end") {
            p.FinishReceipt();
            return "ok";
        }
        if (a.size() != 1) return "error usage: print [end]";
        const PrintSetup s = p.CurrentSetup();
        return "ok paper=" + s.paper + " width=" + std::to_string(s.width) +
               " dpi=" + std::to_string(s.dpi) + " code_table=" + std::to_string(s.codeTable) +
               " ink=" + std::to_string(s.ink);
    }
    if (cmd == "port") {
        if (!ports_) return "error no port service";
        return ports_(p, a);
    }
    if (cmd == "receipts" || cmd == "receipt") {
        if (!receipts_) return "error no receipt store";
        return receipts_(p, a);
    }
    if (cmd == "msw" || cmd == "cv") {
        std::uint32_t n = 0;
        if (a.size() != 2 || !ParseNum<std::uint32_t>(a[1], 10, cmd == "msw" ? 255u : 0xFFFFu, n))
            return "error usage: " + cmd + " <number>";
        if (cmd == "msw") {
            auto v = p.MemorySwitch(static_cast<std::uint8_t>(n));
            return v ? "ok " + std::to_string(*v) : "error no such memory switch";
        }
        auto v = p.Customize(static_cast<std::uint16_t>(n));
        return v ? "ok " + std::to_string(*v) : "error no such customize value";
    }
    return "error unknown command " + cmd;
}

} // namespace kq::vprinter
