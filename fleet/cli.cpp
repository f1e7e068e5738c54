/*
 * Turns the program's argument list into Options or an error message. Parse walks the arguments
 * once, taking options and their values as it meets them and collecting the other words; it then
 * reads the first word as the command and checks its operands. Every error is a Bad thrown from a
 * helper or from Parse, and ParseCommandLine turns it into the string alternative of its result,
 * so no partly filled Options is returned.
 */
#include "fleet/cli.h"

#include <cstdlib>

#include "fleet/settings_file.h"
#include "netcfg/texts.h"

namespace kq::fleet {

const char* const kUsage =
    "usage: kqfleet [options] COMMAND ...\n"
    "  discover                           list the printers that answer a broadcast\n"
    "  show TARGET... | --all             every readable setting of these printers\n"
    "  apply FILE [TARGET...] [--all]     change the printers as the settings file says\n"
    "  verify FILE [TARGET...] [--all]    read back and report what differs from the file\n"
    "  set-ip TARGET ADDRESS [MASK [GATEWAY]] | set-ip TARGET auto\n"
    "                                     change one printer's address and verify it there\n"
    "TARGET is a printer's address (10.77.1.10) or MAC (00:26:AB:00:01:0A).\n"
    "options:\n"
    "  --json | --csv        output for scripts (default: a table)\n"
    "  --jobs N              printers at a time (default 4, at most 64)\n"
    "  --timeout S           seconds to wait for a reply (default 6)\n"
    "  --retries N           sends of a request before giving up (default 2)\n"
    "  --time S              seconds a discovery waits for answers (default 3)\n"
    "  --subnet A.B.C.D/N    keep only discovered printers in this network\n"
    "  --dry-run             apply: read and report what would change, write nothing\n"
    "  --prompt-password     ask for the printers' password before the run (read from the\n"
    "                        console, or the first line of standard input when redirected)\n"
    "  --log-dir DIR         folder of the per-printer logs (default kqfleet-logs)\n"
    "Passwords are never taken from the command line: put them in the settings file or use\n"
    "--prompt-password. Exit code: 0 every printer succeeded, 1 some did not, 2 bad input\n"
    "(nothing was sent), 130 interrupted.\n";

namespace {

struct Bad {
    std::string message;
};

// strtol reads base 10. An empty text, any character after the digits, or a value outside
// least..most is refused. For example, "--timeout 601" gives "--timeout: 601 is not a number from
// 1 to 600".
int Number(const std::string& option, const std::string& text, int least, int most) {
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end || v < least || v > most)
        throw Bad{option + ": " + text + " is not a number from " + std::to_string(least) + " to " +
                  std::to_string(most)};
    return static_cast<int>(v);
}

Subnet ParseSubnet(const std::string& text) {
    std::size_t slash = text.find('/');
    auto network = kq::ParseIpv4(text.substr(0, slash));
    if (!network || slash == std::string::npos)
        throw Bad{"--subnet: " + text + " is not a network (10.77.0.0/16)"};
    int bits = Number("--subnet", text.substr(slash + 1), 0, 32);
    // A zero prefix is handled apart because shifting a 32-bit value by 32 is undefined. For /24
    // the host-order mask 0xFFFFFF00 has its bytes reversed into 0x00FFFFFF.
    std::uint32_t host = bits ? 0xFFFFFFFFu << (32 - bits) : 0;
    std::uint32_t mask = (host >> 24) | ((host >> 8) & 0xFF00) | ((host << 8) & 0xFF0000) |
                         (host << 24); // to network order
    return Subnet{*network & mask, mask};
}

Target TargetOf(const std::string& text) {
    auto t = ParseTarget(text);
    if (!t) throw Bad{"\"" + text + "\" is not a printer's address or MAC"};
    return *t;
}

// The key names the field in ParseAddressSetting's error text, which is reported with "set-ip " in
// front.
std::uint32_t AddressOf(const char* key, const std::string& text) {
    std::uint32_t out = 0;
    std::string error = ParseAddressSetting(key, text, out);
    if (!error.empty()) throw Bad{"set-ip " + error};
    return out;
}

Options Parse(const std::vector<std::string>& args) {
    Options o;
    std::vector<std::string> words;
    bool formatGiven = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // value consumes the next argument by advancing i, so the loop skips it; at the end of the
        // list it throws.
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size()) throw Bad{a + " needs a value"};
            return args[++i];
        };
        // These are matched as prefixes, so forms such as "--password=x" are refused too, before
        // any other check on the argument.
        if (a.rfind("--password", 0) == 0 || a.rfind("--new-password", 0) == 0)
            throw Bad{"passwords are never taken from the command line: put them in the "
                      "settings file or use --prompt-password"};
        if (a == "--json" || a == "--csv") {
            // A second --json or --csv, even a repeat of the same one, is an error.
            if (formatGiven) throw Bad{"give one of --json and --csv"};
            formatGiven = true;
            o.format = a == "--json" ? Format::Json : Format::Csv;
        } else if (a == "--jobs") {
            o.jobs = Number(a, value(), 1, kMaxJobs);
        } else if (a == "--timeout") {
            o.timeout = Number(a, value(), 1, 600);
        } else if (a == "--retries") {
            o.retries = Number(a, value(), 1, 100);
        } else if (a == "--time") {
            o.listSeconds = Number(a, value(), 1, 600);
        } else if (a == "--subnet") {
            o.subnet = ParseSubnet(value());
        } else if (a == "--all") {
            o.all = true;
        } else if (a == "--dry-run") {
            o.dryRun = true;
        } else if (a == "--prompt-password") {
            o.promptPassword = true;
        } else if (a == "--log-dir") {
            o.logDir = value();
        } else if (a == "--help" || a == "-h" || a == "/?") {
            // Help returns at once, so later arguments are not checked and no command is needed;
            // errors in earlier arguments have already thrown.
            o.command = Command::Help;
            return o;
        } else if (a.size() > 1 && a[0] == '-' && !ParseTarget(a)) {
            throw Bad{"unknown option " + a};
        } else {
            words.push_back(a);
        }
    }
    if (words.empty()) throw Bad{"no command"};
    const std::string command = words[0];
    words.erase(words.begin());
    if (command == "discover") {
        o.command = Command::Discover;
        if (!words.empty()) throw Bad{"discover takes no printers"};
    } else if (command == "show") {
        o.command = Command::Show;
        for (const auto& w : words)
            o.targets.push_back(TargetOf(w));
        if (o.targets.empty() && !o.all) throw Bad{"show: name printers or use --all"};
    } else if (command == "apply" || command == "verify") {
        o.command = command == "apply" ? Command::Apply : Command::Verify;
        // The first word after apply or verify is taken as the file. Having neither targets nor
        // --all is not refused here.
        if (words.empty()) throw Bad{command + " needs a settings file"};
        o.file = words[0];
        for (std::size_t i = 1; i < words.size(); ++i)
            o.targets.push_back(TargetOf(words[i]));
    } else if (command == "set-ip") {
        o.command = Command::SetIp;
        if (words.size() < 2 || words.size() > 4)
            throw Bad{"set-ip TARGET ADDRESS [MASK [GATEWAY]], or set-ip TARGET auto"};
        o.targets.push_back(TargetOf(words[0]));
        if (words[1] == "auto") {
            if (words.size() > 2) throw Bad{"set-ip TARGET auto takes nothing more"};
            // auto sets only method; address, mask and gateway keep their Options defaults.
            o.method = 0x0004;
        } else {
            o.address = AddressOf("address", words[1]);
            if (words.size() > 2) o.mask = AddressOf("mask", words[2]);
            if (words.size() > 3) o.gateway = AddressOf("gateway", words[3]);
        }
    } else {
        throw Bad{"unknown command " + command};
    }
    // The option checks run only after the command is known, because options may stand anywhere
    // among the words.
    if (o.dryRun && o.command != Command::Apply) throw Bad{"--dry-run is for apply"};
    if (o.all && o.command != Command::Show && o.command != Command::Apply &&
        o.command != Command::Verify)
        throw Bad{"--all is for show, apply and verify"};
    return o;
}

} // namespace

std::variant<Options, std::string> ParseCommandLine(const std::vector<std::string>& args) {
    try {
        return Parse(args);
    } catch (const Bad& b) {
        return b.message;
    }
}

} // namespace kq::fleet
