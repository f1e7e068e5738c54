// Start-up of KQUtility.exe against a program that only shows one dialog
// (startup_min_dialog.exe). Every program is started here with CreateProcessW,
// alternating, in the same Wine prefix and environment; times run from just
// before CreateProcessW:
//  1. to the printer selection dialog shown (a visible #32770 window of the
//     process holding the printer list), against the minimal program's dialog
//     shown (polled the same way);
//  2. with /pZSDPRT001, to the chosen printer open: the first poll of the
//     virtual printer's control channel that finds the initialize (1B 40) the
//     utility sends right after KQC_Open; and to the process exit that ends
//     start-up after it. Against the same minimal dialog times.
// The utility runs from a copy of the installation folder, its port is
// registered under a private key, and the virtual printer is private too.
//
//   startup_bench.exe [RUNS]    RUNS per series (default 10) after one warm-up round
//
// Run through bench/startup_bench.sh, which boots and stops the Wine prefix.

#include <winsock2.h>
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/text.h"
#include "base/win_handles.h"
#include "vprinter/vprinter_fixture.h"

namespace fs = std::filesystem;

namespace {

constexpr int kPrinterList = 1020; // the selection dialog's printer list
constexpr double kLimitMs = 30000; // a run that shows nothing by then has failed
constexpr DWORD kCloseWaitMs = 10000;

double NowMs() {
    static const double perMs = [] {
        LARGE_INTEGER f;
        ::QueryPerformanceFrequency(&f);
        return static_cast<double>(f.QuadPart) / 1000.0;
    }();
    LARGE_INTEGER c;
    ::QueryPerformanceCounter(&c);
    return static_cast<double>(c.QuadPart) / perMs;
}

struct Program {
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
    ::CloseHandle(pi.hThread);
    return Child{kq::Handle(pi.hProcess), pi.dwProcessId};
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

struct Series {
    std::vector<double> ms;
    int forced = 0; // programs that had to be terminated
};

// Start to the dialog shown; the dialog is then closed and the exit awaited.
bool TimeToDialog(const Program& p, Series& s) {
    const double t0 = NowMs();
    auto c = Start(p);
    if (!c) return false;
    DialogQuery q{c->pid, p.control};
    std::optional<double> shown;
    while (NowMs() - t0 < kLimitMs) {
        ::EnumWindows(FindDialog, reinterpret_cast<LPARAM>(&q));
        if (q.found) {
            shown = NowMs() - t0;
            break;
        }
        if (Ended(*c, 1)) break; // also the poll interval
    }
    if (!Finish(*c, q.found)) ++s.forced;
    if (!shown) {
        std::fprintf(stderr, "%ls %ls showed no dialog\n", p.exe.c_str(), p.args.c_str());
        return false;
    }
    s.ms.push_back(*shown);
    return true;
}

bool PrinterInitialized(kq::test::VirtualPrinter& vp) {
    std::string r = vp.Control("received");
    for (char& ch : r) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    // Bytes are logged as "XX " tokens, so a match always starts on a byte.
    return r.find("1B 40") != std::string::npos;
}

int lateOpens = 0; // opens first seen only after the exit: counted at the exit

// Start to the port open (printer initialized) and to the exit that ends start-up.
bool TimeToOpen(const Program& p, kq::test::VirtualPrinter& vp, Series& open, Series& exit) {
    if (vp.Control("received clear").rfind("ok", 0) != 0) {
        std::fprintf(stderr, "virtual printer control channel failed\n");
        return false;
    }
    const double t0 = NowMs();
    auto c = Start(p);
    if (!c) return false;
    std::optional<double> opened, ended;
    while (!ended && NowMs() - t0 < kLimitMs) {
        if (!opened && PrinterInitialized(vp)) opened = NowMs() - t0;
        if (Ended(*c, 1)) ended = NowMs() - t0;
    }
    if (!ended) {
        Finish(*c, nullptr);
        ++exit.forced;
        std::fprintf(stderr, "%ls %ls did not end\n", p.exe.c_str(), p.args.c_str());
        return false;
    }
    if (!opened) {
        if (!PrinterInitialized(vp)) {
            std::fprintf(stderr, "%ls %ls never opened the printer\n", p.exe.c_str(), p.args.c_str());
            return false;
        }
        opened = ended;
        ++lateOpens;
    }
    DWORD code = 0;
    ::GetExitCodeProcess(c->process.get(), &code);
    if (code != 0) std::fprintf(stderr, "note: %ls ended with %lu\n", p.exe.c_str(), code);
    open.ms.push_back(*opened);
    exit.ms.push_back(*ended);
    return true;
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

void PrintRow(const char* what, const Series& s) {
    Stats st = Summarize(s.ms);
    std::printf("  %-62s %8.1f %8.1f %8.1f", what, st.median, st.min, st.max);
    if (s.forced) std::printf("  (%d terminated)", s.forced);
    std::printf("\n");
}

// The registered port and the installation copy go away with the run.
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
    fs::copy(dist, app, fs::copy_options::recursive, ec);
    if (ec) {
        std::fprintf(stderr, "cannot copy the installation: %s\n", ec.message().c_str());
        return 1;
    }
    scratch.key = L"SOFTWARE\\KQUtility\\Bench\\Startup" + pid;
    ::SetEnvironmentVariableW(L"KQCOMM_PORTS_KEY", scratch.key.c_str());

    kq::test::VirtualPrinterOptions options;
    options.tcp = false;
    kq::test::VirtualPrinter vp(options);
    if (!vp.Start()) {
        std::fprintf(stderr, "virtual printer: %s\n", vp.error().c_str());
        return 1;
    }
    const std::wstring device = kq::Utf8ToWide(vp.pipeDevice()) + L"/ZSDPRT001";
    if (!RunAndWait({(app / L"kqport.exe").wstring(), L"add USB ZSDPRT001 KQ-R80 " + device,
                     app.wstring(), 0})) {
        std::fprintf(stderr, "kqport could not register the port\n");
        return 1;
    }

    const Program minimal{(bin / L"startup_min_dialog.exe").wstring(), L"", bin.wstring(), IDOK};
    const Program utility{(app / L"KQUtility.exe").wstring(), L"/bM", app.wstring(), kPrinterList};
    const Program direct{(app / L"KQUtility.exe").wstring(), L"/bM /pZSDPRT001", app.wstring(), 0};

    Series floor, shown, open, exit;
    for (int round = 0; round <= runs; ++round) {
        // Round 0 warms the prefix and the file cache and is not counted.
        Series warm[4];
        const bool counted = round > 0;
        if (!TimeToDialog(utility, counted ? shown : warm[0]) ||
            !TimeToDialog(minimal, counted ? floor : warm[1]) ||
            !TimeToOpen(direct, vp, counted ? open : warm[2], counted ? exit : warm[3]))
            return 1;
        if (!counted) lateOpens = 0;
    }

    std::printf("KQUtility start-up vs a program that only shows one dialog, both started with "
                "CreateProcessW\nunder Wine, alternating, %d runs each after one warm-up round "
                "(ms from CreateProcessW)\n",
                runs);
    std::printf("  %-62s %8s %8s %8s\n", "", "median", "min", "max");
    PrintRow("minimal program: dialog shown", floor);
    PrintRow("KQUtility: printer selection dialog shown", shown);
    PrintRow("KQUtility /pZSDPRT001: port open (printer got 1B 40)", open);
    PrintRow("KQUtility /pZSDPRT001: process ended after opening", exit);
    const double base = Summarize(floor.ms).median;
    std::printf("ratio dialog shown: KQUtility / minimal = %.2f\n", Summarize(shown.ms).median / base);
    std::printf("ratio printer open: KQUtility open / minimal dialog = %.2f (open: the virtual printer "
                "has received the initialize sent after KQC_Open, polled on its control channel "
                "every ~1 ms)\n",
                Summarize(open.ms).median / base);
    std::printf("ratio printer open, to the exit: KQUtility exit / minimal dialog = %.2f\n",
                Summarize(exit.ms).median / base);
    if (lateOpens) std::printf("note: %d open(s) first seen after the exit, counted at the exit\n", lateOpens);
    return 0;
}
