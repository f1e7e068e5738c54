// kqfleet: discover, read, change and verify many network printers from a script
// (docs/fleet.md). Standard output carries only the report; progress goes to standard error
// and each printer's diagnostic lines to its log file.

#include <windows.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/text.h"
#include "fleet/cli.h"
#include "fleet/console.h"
#include "fleet/printer_ops.h"
#include "fleet/runner.h"
#include "fleet/settings_file.h"
#include "netcfg/operations.h"
#include "netcfg/texts.h"
#include "netcfg/transport.h"

namespace kq::fleet {
namespace {

// 0 means every printer is ok, 1 means a printer failed or discovery could not run, 2 means bad
// input and 130 means interrupted.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitInput = 2;
constexpr int kExitInterrupted = 130;

int InputError(const std::string& message) {
    WriteStderr("kqfleet: " + message + "\n");
    return kExitInput;
}

// Time runs this many times faster (for tests: the waits of a change take minutes).
void ApplyTimeScale() {
    // The pointer is static so the clock handed to netcfg::SetClock stays alive for the rest of
    // the run.
    static std::unique_ptr<ScaledClock> clock;
    const char* scale = std::getenv("KQFLEET_TIME_SCALE");
    if (!scale) return;
    unsigned long n = std::strtoul(scale, nullptr, 10);
    // An unset value keeps real time, and so does a non-numeric value (strtoul gives 0) or 1.
    if (n <= 1) return;
    clock = std::make_unique<ScaledClock>(static_cast<std::uint32_t>(n));
    netcfg::SetClock(clock.get());
}

std::wstring MakeFolder(const std::string& path) {
    std::wstring wide = kq::Utf8ToWide(path);
    // Creates each parent in turn: for "a/b/c" it creates "a" and "a/b" in the loop, then "a/b/c"
    // below. The search starts at at + 1, so a leading separator is skipped. Failures such as an
    // existing folder are ignored.
    for (std::size_t at = 0; (at = wide.find_first_of(L"\\/", at + 1)) != std::wstring::npos;)
        ::CreateDirectoryW(wide.substr(0, at).c_str(), nullptr);
    ::CreateDirectoryW(wide.c_str(), nullptr);
    return wide;
}

// Builds the line that opens each printer's log section: the local time to the second, then the
// arguments as given.
std::string Header(const std::vector<std::string>& args) {
    SYSTEMTIME t;
    ::GetLocalTime(&t);
    char when[32];
    std::snprintf(when, sizeof when, "%04d-%02d-%02d %02d:%02d:%02d", t.wYear, t.wMonth, t.wDay,
                  t.wHour, t.wMinute, t.wSecond);
    std::string line = std::string("==== ") + when + " kqfleet";
    for (const std::string& a : args)
        line += " " + a;
    return line + " ====";
}

// A printer that answered discovery: its address and MAC are kept for matching named targets, and
// its record for the discover report.
struct Listed {
    std::uint32_t address;
    netcfg::Mac mac;
    Record record;
};

// The discovery broadcast; false when it could not run.
bool Discover(const Options& o, std::vector<Listed>& out) {
    // A negative value is an error code. Any other value is the number of entries to fetch with
    // ListingEntry.
    int n = netcfg::ops::ZTSListUp(netcfg::kEveryDevice, o.listSeconds);
    if (n < 0) {
        WriteStderr("kqfleet: discovery failed: " + OperationText(n) + "\n");
        return false;
    }
    for (int i = 0; i < n; ++i) {
        auto e = netcfg::ListingEntry(static_cast<std::size_t>(i));
        // Skips entries that cannot be read, and those outside --subnet when one is given.
        if (!e || (o.subnet && !o.subnet->Contains(e->address))) continue;
        Record r;
        // The entry's texts are two 16-byte fields, model then name. strnlen caps each at 16, so a
        // field that fills all 16 bytes needs no terminator.
        auto text = [](const char* p) { return FromPrinterText({p, ::strnlen(p, 16)}); };
        r.fields = {{"mac", FormatMac(e->mac)},
                    {"address", kq::FormatIpv4(e->address)},
                    {"model", text(e->texts)},
                    {"name", text(e->texts + 16)},
                    {"hardware", VersionText(e->hardware)},
                    {"software", VersionText(e->software)},
                    {"wireless", e->wireless ? "yes" : "no"}};
        out.push_back(Listed{e->address, e->mac, r});
    }
    WriteStderr("kqfleet: " + std::to_string(out.size()) + " printers answered\n");
    return true;
}

// One printer to work on, with the settings wanted for it.
struct Entry {
    Target target;
    Values values;
};

// A discovered printer matches an entry by address when the entry names an address, and by MAC
// otherwise.
bool Names(const Entry& e, std::uint32_t address, const netcfg::Mac& mac) {
    return e.target.kind == Target::Kind::Address ? e.target.address == address
                                                  : e.target.mac == mac;
}

int Run(const Options& o, const std::vector<std::string>& args) {
    // Everything that can be wrong with the input is found before the first packet.
    SettingsFile file;
    // The file is read and parsed first. A parse error is shown as file:line:message when the
    // parser gives a line number, and as file:message when it does not.
    if (!o.file.empty()) {
        std::string error;
        auto text = ReadWholeFile(kq::Utf8ToWide(o.file), error);
        if (!text) return InputError(o.file + ": " + error);
        auto parsed = ParseSettingsFile(*text, &ToPrinterText);
        if (auto* e = std::get_if<FileError>(&parsed))
            return InputError(o.file + (e->line ? ":" + std::to_string(e->line) : "") + ": " +
                              e->message);
        file = std::get<SettingsFile>(parsed);
    }
    std::optional<std::string> prompted;
    if (o.promptPassword) {
        auto typed = PromptPassword("Password: ");
        if (!typed) return InputError("no password was given");
        // The password is converted to the printers' code page and must fit in kMaxPassword bytes
        // there. A character missing from that code page gives the same error.
        prompted = ToPrinterText(*typed);
        if (!prompted || prompted->size() > kMaxPassword)
            return InputError("the password must be at most 16 bytes in the printers' code page");
    }
    if (o.command == Command::Apply && o.dryRun && prompted)
        WriteStderr("kqfleet: a dry run changes nothing: the password is not used\n");

    // The handler is installed and the network layer started only after every input check, so an
    // input error exits before any network use.
    Interrupt::Get().Install();
    netcfg::ops::ZTSStartup();
    netcfg::ops::ZTSSetMaxTimeout(o.timeout);
    netcfg::ops::ZTSSetMaxRetry(o.retries);

    std::vector<Listed> listed;
    // --all adds the discovered printers to the targets of the other commands, so discovery runs
    // for those commands too.
    if (o.command == Command::Discover || o.all) {
        if (!Discover(o, listed)) return kExitFailed;
    }
    if (o.command == Command::Discover) {
        std::vector<Record> records;
        for (const Listed& l : listed)
            records.push_back(l.record);
        WriteStdout(Render(records, DiscoverLayout(), o.format));
        return kExitOk;
    }

    std::vector<Entry> entries;
    for (const Section& s : file.printers)
        entries.push_back({s.target, Merge(file.defaults, s.values)});
    for (const Target& t : o.targets) {
        bool named = false;
        for (const Entry& e : entries)
            named = named || e.target == t;
        if (!named) entries.push_back({t, file.defaults});
    }
    for (const Listed& l : listed) {
        bool named = false;
        for (const Entry& e : entries)
            named = named || Names(e, l.address, l.mac);
        if (!named)
            entries.push_back({Target{Target::Kind::Address, l.address, {}}, file.defaults});
    }
    // set-ip puts its values on the first entry, over those from the file. With the automatic
    // method (0x0004) no address is set, and mask and gateway are set only when given.
    if (o.command == Command::SetIp) {
        Values& v = entries[0].values;
        v.method = Given<std::uint16_t>{o.method, 0};
        if (o.method != 0x0004) v.address = Given<std::uint32_t>{o.address, 0};
        if (o.mask) v.mask = Given<std::uint32_t>{*o.mask, 0};
        if (o.gateway) v.gateway = Given<std::uint32_t>{*o.gateway, 0};
    }
    if (entries.empty())
        return InputError("no printers: name them in [printer] sections, on the command line, "
                          "or use --all");

    std::vector<Job> jobs;
    for (const Entry& e : entries) {
        Job job{e.target.Text(), {}, NewRecord(e.target)};
        // For show, the record in job.notRun keeps only target, result and reason, the same fields
        // Show itself starts from.
        if (o.command == Command::Show) {
            // Each lambda captures its target and values by copy, so every job owns its data after
            // the loop ends.
            job.run = [t = e.target](PrinterLog& log) { return Show(t, log); };
            job.notRun.fields = {{"target", e.target.Text()}, {"result", ""}, {"reason", ""}};
        } else if (o.command == Command::Verify) {
            job.run = [e](PrinterLog& log) { return Verify(e.target, e.values, log); };
        } else {
            // The prompted password goes in the request. Apply uses the file's password instead
            // when the file gives one.
            ApplyRequest request{e.values, o.dryRun, prompted};
            job.run = [t = e.target, request](PrinterLog& log) { return Apply(t, request, log); };
        }
        jobs.push_back(std::move(job));
    }
    RunConfig config{o.jobs, MakeFolder(o.logDir), Header(args)};
    // The number shown as running at once is the smaller of the job count and --jobs.
    WriteStderr("kqfleet: " + std::to_string(jobs.size()) + " printers, " +
                std::to_string(std::min<std::size_t>(jobs.size(), o.jobs)) +
                " at a time; logs in " + o.logDir + "\n");
    RunResult result = RunJobs(jobs, config);
    WriteStdout(Render(result.records, o.command == Command::Show ? ShowLayout() : ChangeLayout(),
                       o.format));
    int failed = 0;
    // Any result other than kOk counts as failed, including kDifferent.
    for (const Record& r : result.records)
        failed += r.Get("result") != kOk;
    WriteStderr("kqfleet: " + std::to_string(result.records.size() - failed) + " of " +
                std::to_string(result.records.size()) + " printers ok\n");
    // ExitProcess ends the process at once, so ZTSCleanup below never runs.
    if (result.abandoned) ::ExitProcess(kExitInterrupted); // workers still run: do not wait
    netcfg::ops::ZTSCleanup();
    // An interrupted run exits with 130 even when every printer that finished succeeded.
    if (result.interrupted) return kExitInterrupted;
    return failed ? kExitFailed : kExitOk;
}

} // namespace
} // namespace kq::fleet

int wmain(int argc, wchar_t** argv) {
    using namespace kq::fleet;
    // Each argument is converted from UTF-16 to UTF-8, starting after argv[0].
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.push_back(kq::WideToUtf8(argv[i]));
    auto parsed = ParseCommandLine(args);
    if (auto* error = std::get_if<std::string>(&parsed)) {
        WriteStderr("kqfleet: " + *error + "\n(kqfleet --help shows the usage)\n");
        // 2 is the same as kExitInput: a bad command line.
        return 2;
    }
    const Options& o = std::get<Options>(parsed);
    if (o.command == Command::Help) {
        WriteStdout(kUsage);
        return 0;
    }
    // The time scale is set up only for commands that run, after help has already returned.
    ApplyTimeScale();
    return Run(o, args);
}
