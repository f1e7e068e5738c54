// Start-up of KQUtility.exe against a program that only shows one dialog
// (startup_min_dialog.exe). Every program is started here with CreateProcessW,
// alternating, in the same Wine prefix and environment; times run from just
// before CreateProcessW:
//  1. to the printer selection dialog shown (a visible #32770 window of the
//     process holding the printer list), against the minimal program's dialog
//     shown (polled the same way);
//  2. with /pZSDPRT001 (a registered port), and in direct-port mode with
//     /mR /r<port text> (the same printer's device path), to the printer open:
//     the moment the virtual printer received the initialize (1B 40) that the
//     utility sends right after KQC_Open succeeded. The printer notes it on the
//     performance counter, which is one clock for all processes of the machine
//     (also under Wine), and tells it on its control channel ("initialized")
//     after the start is over. Against the same minimal dialog times.
//  3. for the same starts, to the main window shown (the visible main frame):
//     shown beside the open, without a goal. Start-up does not end at the open:
//     the main frame, the plug-ins and the connect read of all printer settings
//     follow, and that read runs behind the communication dialog, which stays
//     up at least about a second so that the operator sees it.
// The utility runs from a copy of the installation folder, its port is
// registered under a private key, and the virtual printer is private too.
//
//   startup_bench.exe [RUNS]    RUNS per series (default 10) after one warm-up round
//
// Before each start and after each window found the driver writes a trace
// line ("T bench: start NAME", "T bench: shown"): bench/startup_phases.sh runs
// the driver with Wine's time-stamped debugger output and lists where the
// time of each start goes between the utility's own "T startup: ..." lines.
//
// Run through bench/startup_bench.sh, which boots and stops the Wine prefix.

#include <winsock2.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "base/text.h"
#include "base/win_handles.h"
#include "bench/result_line.h"
#include "vprinter/vprinter_fixture.h"

namespace fs = std::filesystem;

namespace {

constexpr int kPrinterList = 1020; // the selection dialog's printer list
constexpr double kLimitMs = 30000; // a run that shows nothing by then has failed
constexpr DWORD kCloseWaitMs = 10000;
constexpr int kOpenAttempts = 30; // starts per timed open, see TimeToOpen

// A line for the debugger output, seen only when Wine is told to show it.
void Mark(const wchar_t* what, const std::wstring& name = L"") {
    ::OutputDebugStringW((std::wstring(L"T bench: ") + what + name).c_str());
}

// A performance-counter reading in ms: the virtual printer's readings are
// taken on the same counter and converted the same way.
double CounterMs(unsigned long long ticks, unsigned long long perSecond) {
    return static_cast<double>(ticks) * 1000.0 / static_cast<double>(perSecond);
}

double NowMs() {
    static const unsigned long long perSecond = [] {
        LARGE_INTEGER f;
        ::QueryPerformanceFrequency(&f);
        return static_cast<unsigned long long>(f.QuadPart);
    }();
    LARGE_INTEGER c;
    ::QueryPerformanceCounter(&c);
    return CounterMs(static_cast<unsigned long long>(c.QuadPart), perSecond);
}

struct Program {
    std::wstring name; // for the trace lines
    std::wstring exe;
    std::wstring args;
    std::wstring folder; // working folder
    int control;         // a control id the awaited dialog holds
};

struct Child {
    kq::Handle process;
    DWORD pid = 0;
};

std::optional<Child> Start(const Program& p) {
    std::wstring cmd = L"\"" + p.exe + L"\"" + (p.args.empty() ? L"" : L" " + p.args);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!::CreateProcessW(p.exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr,
                          p.folder.c_str(), &si, &pi)) {
        std::fprintf(stderr, "cannot start %ls (%lu)\n", p.exe.c_str(), ::GetLastError());
        return std::nullopt;
    }
    kq::Handle process(pi.hProcess), thread(pi.hThread);
    thread.reset(); // only the process is waited on
    return Child{std::move(process), pi.dwProcessId};
}

bool Ended(const Child& c, DWORD waitMs) {
    return ::WaitForSingleObject(c.process.get(), waitMs) == WAIT_OBJECT_0;
}

// Closes the dialog as the operator would; a program that does not end is terminated.
bool Finish(const Child& c, HWND dialog) {
    if (dialog) ::PostMessageW(dialog, WM_CLOSE, 0, 0);
    if (Ended(c, kCloseWaitMs)) return true;
    ::TerminateProcess(c.process.get(), 1);
    Ended(c, 5000);
    return false;
}

struct DialogQuery {
    DWORD pid;
    int control;
    HWND found = nullptr;
};

BOOL CALLBACK FindDialog(HWND w, LPARAM param) {
    auto* q = reinterpret_cast<DialogQuery*>(param);
    DWORD pid = 0;
    ::GetWindowThreadProcessId(w, &pid);
    if (pid != q->pid || !::IsWindowVisible(w)) return TRUE;
    wchar_t cls[16] = {};
    // A message box is a #32770 too: the awaited dialog is known by its control.
    if (::GetClassNameW(w, cls, 16) == 0 || std::wcscmp(cls, L"#32770") != 0 ||
        ::GetDlgItem(w, q->control) == nullptr)
        return TRUE;
    q->found = w;
    return FALSE;
}

struct FrameQuery {
    DWORD pid;
    HWND found = nullptr;
};

// The utility's main window: a visible top-level window of the framework's frame class.
BOOL CALLBACK FindMainWindow(HWND w, LPARAM param) {
    auto* q = reinterpret_cast<FrameQuery*>(param);
    DWORD pid = 0;
    ::GetWindowThreadProcessId(w, &pid);
    wchar_t cls[16] = {};
    if (pid != q->pid || !::IsWindowVisible(w) || ::GetClassNameW(w, cls, 16) == 0 ||
        std::wcscmp(cls, L"fw.Frame") != 0)
        return TRUE;
    q->found = w;
    return FALSE;
}

struct Series {
    std::vector<double> ms;
    int forced = 0; // programs that had to be terminated
};

// Start to the dialog shown; the dialog is then closed and the exit awaited.
bool TimeToDialog(const Program& p, Series& s) {
    Mark(L"start ", p.name);
    const double t0 = NowMs();
    auto c = Start(p);
    if (!c) return false;
    DialogQuery q{c->pid, p.control};
    std::optional<double> shown;
    while (NowMs() - t0 < kLimitMs) {
        ::EnumWindows(FindDialog, reinterpret_cast<LPARAM>(&q));
        if (q.found) {
            shown = NowMs() - t0;
            Mark(L"shown");
            break;
        }
        if (Ended(*c, 1)) break; // also the poll interval
    }
    const bool endedAlone = Ended(*c, 0);
    if (!Finish(*c, q.found)) ++s.forced;
    if (!shown) {
        DWORD code = 0;
        ::GetExitCodeProcess(c->process.get(), &code);
        std::fprintf(stderr, "%ls %ls showed no dialog (%s, exit code %lu)\n", p.exe.c_str(),
                     p.args.c_str(), endedAlone ? "ended by itself" : "timed out", code);
        return false;
    }
    s.ms.push_back(*shown);
    return true;
}

// One control connection for the whole run: the printer serves each
// connection on a thread of its own.
class ControlLine {
public:
    bool Open(const std::string& address, std::uint16_t port) {
        s_.reset(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = ::htons(port);
        a.sin_addr.s_addr = ::inet_addr(address.c_str());
        if (!s_ || ::connect(s_.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            s_.reset();
            return false;
        }
        BOOL on = TRUE;
        ::setsockopt(s_.get(), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on),
                     sizeof on);
        return true;
    }

    // The answer line, or "" when the channel fails.
    std::string Ask(const std::string& line) {
        const std::string msg = line + "\n";
        if (!s_ || ::send(s_.get(), msg.data(), static_cast<int>(msg.size()), 0) !=
                       static_cast<int>(msg.size()))
            return {};
        for (;;) {
            auto eol = pending_.find('\n');
            if (eol != std::string::npos) {
                std::string answer = pending_.substr(0, eol);
                pending_.erase(0, eol + 1);
                return answer;
            }
            fd_set rd;
            FD_ZERO(&rd);
            FD_SET(s_.get(), &rd);
            timeval tv{5, 0};
            char buf[4096];
            int n = ::select(0, &rd, nullptr, nullptr, &tv) > 0
                        ? ::recv(s_.get(), buf, sizeof buf, 0)
                        : -1;
            if (n <= 0) {
                s_.reset();
                return {};
            }
            pending_.append(buf, static_cast<std::size_t>(n));
        }
    }

private:
    kq::Socket s_;
    std::string pending_;
};

// When the printer first received the initialize (1B 40) since the last "received clear",
// in ms on NowMs's time line: "ok none" when it received none, nullopt when the answer is
// not one of the two.
struct Initialized {
    bool none = false;
    double ms = 0;
};
std::optional<Initialized> PrinterInitialized(ControlLine& control) {
    const std::string r = control.Ask("initialized");
    if (r == "ok none") return Initialized{true, 0};
    unsigned long long ticks = 0, perSecond = 0;
    if (std::sscanf(r.c_str(), "ok %llu %llu", &ticks, &perSecond) != 2 || perSecond == 0)
        return std::nullopt;
    return Initialized{false, CounterMs(ticks, perSecond)};
}

enum class OpenRun { Timed, NotOpened, Failed };

// Start to the printer open, and to the main window shown. The printer is not
// polled meanwhile: with its control channel polled, the utility's open right
// after its communication test on the same pipe failed every time here. The
// start waits for the main window, closes it, and then asks the printer when
// the initialize (sent only after KQC_Open succeeded) arrived.
OpenRun TimeToOpen(const Program& p, ControlLine& control, Series& opened, Series& window) {
    if (control.Ask("received clear").rfind("ok", 0) != 0) {
        std::fprintf(stderr, "virtual printer control channel failed\n");
        return OpenRun::Failed;
    }
    Mark(L"start ", p.name);
    const double t0 = NowMs();
    auto c = Start(p);
    if (!c) return OpenRun::Failed;
    FrameQuery q{c->pid};
    std::optional<double> shown;
    while (NowMs() - t0 < kLimitMs) {
        ::EnumWindows(FindMainWindow, reinterpret_cast<LPARAM>(&q));
        if (q.found) {
            shown = NowMs() - t0;
            Mark(L"shown");
            break;
        }
        if (Ended(*c, 1)) break; // also the poll interval
    }
    if (!Finish(*c, q.found)) ++opened.forced;
    if (!shown) {
        std::fprintf(stderr, "%ls %ls showed no main window\n", p.exe.c_str(), p.args.c_str());
        return OpenRun::Failed;
    }
    const auto init = PrinterInitialized(control);
    if (!init) {
        std::fprintf(stderr, "virtual printer: no answer to \"initialized\"\n");
        return OpenRun::Failed;
    }
    if (init->none) return OpenRun::NotOpened;
    opened.ms.push_back(init->ms - t0);
    window.ms.push_back(*shown);
    return OpenRun::Timed;
}

struct Stats {
    double median, min, max;
};

Stats Summarize(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    const double median = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    return {median, v.front(), v.back()};
}

// The machine's load drifts between rounds; a ratio within a round shares it.
std::vector<double> RoundRatios(const Series& of, const Series& to) {
    std::vector<double> r;
    for (std::size_t i = 0; i < of.ms.size() && i < to.ms.size(); ++i)
        r.push_back(of.ms[i] / to.ms[i]);
    return r;
}

void PrintRatios(const char* key, const char* what, const Series& of, const Series& to) {
    const Stats a = Summarize(of.ms), b = Summarize(to.ms);
    kq::bench::PrintResult(key, a.median, b.median, "ms");
    std::printf("ratio %s = %.2f (medians), %.2f (median of the ratios within each round), %.2f "
                "(minima)\n",
                what, a.median / b.median, Summarize(RoundRatios(of, to)).median, a.min / b.min);
}

void PrintRow(const char* what, const Series& s) {
    Stats st = Summarize(s.ms);
    std::printf("  %-64s %8.1f %8.1f %8.1f", what, st.median, st.min, st.max);
    if (s.forced) std::printf("  (%d terminated)", s.forced);
    std::printf("\n");
}

// The registered port, the installation copy and the printer state go away with the run.
struct Scratch {
    std::wstring key;
    fs::path folder;
    ~Scratch() {
        if (!key.empty()) ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, key.c_str());
        std::error_code ec;
        if (!folder.empty()) fs::remove_all(folder, ec);
    }
};

fs::path ProgramFolder() {
    wchar_t path[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    return fs::path(path).parent_path();
}

bool RunAndWait(const Program& p) {
    auto c = Start(p);
    if (!c) return false;
    if (!Ended(*c, 30000)) {
        Finish(*c, nullptr);
        return false;
    }
    DWORD code = 1;
    ::GetExitCodeProcess(c->process.get(), &code);
    return code == 0;
}

struct OpenSeries {
    const Program& program;
    Series opened;
    Series window; // the same starts to the main window shown
    int starts = 0;
    int notOpened = 0;
};

// One start of the series into its figures (or into `warm`). A start that ends without opening
// the port is a fault: counted, reported, and started again so that the series still has its
// figure.
bool OpenStart(OpenSeries& o, ControlLine& control, bool counted, Series& warm) {
    OpenRun r = OpenRun::NotOpened;
    for (int attempt = 0; attempt < kOpenAttempts && r == OpenRun::NotOpened; ++attempt) {
        r = TimeToOpen(o.program, control, counted ? o.opened : warm, counted ? o.window : warm);
        ++o.starts;
        if (r == OpenRun::NotOpened) ++o.notOpened;
    }
    if (r == OpenRun::NotOpened)
        std::fprintf(stderr, "%ls %ls ended without opening the port %d times in a row\n",
                     o.program.exe.c_str(), o.program.args.c_str(), kOpenAttempts);
    return r == OpenRun::Timed;
}

} // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 10;
    if (runs < 1 || runs > 100) {
        std::fprintf(stderr, "usage: startup_bench [RUNS 1..100]\n");
        return 2;
    }
    const fs::path bin = ProgramFolder();
    const fs::path dist = bin.parent_path() / L"dist";
    if (!fs::exists(dist / L"KQUtility.exe")) {
        std::fprintf(stderr, "no installation at %ls\n", dist.c_str());
        return 1;
    }

    Scratch scratch;
    const std::wstring pid = std::to_wstring(::GetCurrentProcessId());
    wchar_t temp[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, temp);
    scratch.folder = fs::path(temp) / (L"kqstartbench-" + pid);
    const fs::path app = scratch.folder / L"app";
    std::error_code ec;
    fs::create_directories(scratch.folder, ec);
    // The utility writes into its installation folder: never into the build's.
    fs::copy(dist, app, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
    if (ec) {
        std::fprintf(stderr, "cannot copy the installation: %s\n", ec.message().c_str());
        return 1;
    }
    scratch.key = L"SOFTWARE\\KQUtility\\Bench\\Startup" + pid;
    ::SetEnvironmentVariableW(L"KQCOMM_PORTS_KEY", scratch.key.c_str());

    kq::test::VirtualPrinterOptions options;
    options.tcp = false;
    options.typeName = "KQ-R80"; // the model's own: no "other model" box before the main window
    // Inside the scratch folder, so that the printer's state and log go with it.
    options.stateDir = (scratch.folder / L"printer").wstring();
    kq::test::VirtualPrinter vp(options);
    if (!vp.Start()) {
        std::fprintf(stderr, "virtual printer: %s\n", vp.error().c_str());
        return 1;
    }
    const std::wstring device = kq::Utf8ToWide(vp.pipeDevice()) + L"/ZSDPRT001";
    if (!RunAndWait({L"kqport", (app / L"kqport.exe").wstring(),
                     L"add USB ZSDPRT001 KQ-R80 " + device, app.wstring(), 0})) {
        std::fprintf(stderr, "kqport could not register the port\n");
        return 1;
    }

    const Program minimal{L"minimal", (bin / L"startup_min_dialog.exe").wstring(), L"",
                          bin.wstring(), IDOK};
    const Program utility{L"dialog", (app / L"KQUtility.exe").wstring(), L"/bM", app.wstring(),
                          kPrinterList};
    const Program preselected{L"preselected", (app / L"KQUtility.exe").wstring(),
                              L"/bM /pZSDPRT001", app.wstring(), 0};
    const Program direct{L"direct", (app / L"KQUtility.exe").wstring(), L"/bM /mR /r" + device,
                         app.wstring(), 0};

    ControlLine control;
    if (!control.Open(vp.address(), vp.controlPort())) {
        std::fprintf(stderr, "cannot reach the virtual printer's control channel\n");
        return 1;
    }

    OpenSeries opens[] = {{preselected, {}, {}}, {direct, {}, {}}};
    Series floor, shown;
    for (int round = 0; round <= runs; ++round) {
        // Round 0 warms the prefix and the file cache and is not counted.
        Series warm;
        const bool counted = round > 0;
        // A start pays for what the one before it left behind (a utility that just ended is
        // still being cleaned up after): the order turns by one each round, so every kind of
        // start follows every other one equally often.
        const std::function<bool()> kinds[] = {
            [&] { return TimeToDialog(utility, counted ? shown : warm); },
            [&] { return TimeToDialog(minimal, counted ? floor : warm); },
            [&] { return OpenStart(opens[0], control, counted, warm); },
            [&] { return OpenStart(opens[1], control, counted, warm); },
        };
        constexpr int kKinds = static_cast<int>(std::size(kinds));
        for (int k = 0; k < kKinds; ++k)
            if (!kinds[(k + round) % kKinds]()) return 1;
    }

    std::printf("KQUtility start-up vs a program that only shows one dialog, both started with "
                "CreateProcessW\nunder Wine, alternating, %d runs each after one warm-up round "
                "(ms from CreateProcessW)\n",
                runs);
    std::printf("  %-64s %8s %8s %8s\n", "", "median", "min", "max");
    PrintRow("minimal program: dialog shown", floor);
    PrintRow("KQUtility: printer selection dialog shown", shown);
    PrintRow("KQUtility /pZSDPRT001: printer open (initialize received)", opens[0].opened);
    PrintRow("KQUtility /mR /r<port text>: printer open (initialize received)", opens[1].opened);
    PrintRow("KQUtility /pZSDPRT001: main window shown (same starts)", opens[0].window);
    PrintRow("KQUtility /mR /r<port text>: main window shown (same starts)", opens[1].window);
    PrintRatios("startup-dialog", "dialog shown: KQUtility / minimal", shown, floor);
    PrintRatios("startup-open", "printer open (/p): KQUtility / minimal dialog", opens[0].opened,
                floor);
    PrintRatios("startup-direct", "printer open (/mR /r): KQUtility / minimal dialog",
                opens[1].opened, floor);
    PrintRatios("startup-open-window", "main window shown (/p): KQUtility / minimal dialog",
                opens[0].window, floor);
    PrintRatios("startup-direct-window", "main window shown (/mR /r): KQUtility / minimal dialog",
                opens[1].window, floor);
    std::printf("printer open: when the virtual printer received the initialize sent right after "
                "KQC_Open, on the performance counter; the main window follows after the main "
                "frame, the plug-ins and the connect read behind the communication dialog\n");
    int faults = 0;
    for (const OpenSeries& o : opens) {
        std::printf("starts with %ls that did not open the port: %d of %d\n",
                    o.program.args.c_str(), o.notOpened, o.starts);
        faults += o.notOpened;
    }
    // A start that did not open a free port is a fault, not a figure.
    return faults == 0 ? 0 : 3;
}
