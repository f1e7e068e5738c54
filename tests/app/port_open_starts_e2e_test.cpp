// The installed KQUtility.exe started 100 times with a preselected port
// (/pZSDPRT001) against a virtual printer on a pipe: every start must open the
// port. Start-up tests the port's communication and opens it right after; the
// test's connection ends and the open's begins on the same pipe, and a start
// that lost that race used to reach its main window without the port open
// (nothing tells the operator; a setting screen opens the port later itself, so
// the printer's received bytes prove nothing). Each start runs the real
// start-up to the main window, which is then closed. The utility runs as a
// debuggee of this test, which reads start-up's own trace line of the open,
// "T startup: port open 0x........" with the library's answer: it must be 0.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/text.h"
#include "driven_process.h"
#include "tests/app/installed_copy.h"
#include "vprinter/vprinter_fixture.h"

namespace fs = std::filesystem;
using namespace kq;
using kqtest::Process;
using kqtest::Start;
using kqtest::WaitExit;

namespace {

constexpr int kStarts = 100;
constexpr DWORD kRunMs = 120000; // a loaded machine; a start and its close usually take 1-2 s
constexpr char kOpenLine[] = "T startup: port open ";

// The text of a debuggee's OutputDebugString.
std::string DebugText(HANDLE process, const OUTPUT_DEBUG_STRING_INFO& info) {
    const size_t unit = info.fUnicode ? sizeof(wchar_t) : 1;
    std::vector<char> bytes(static_cast<size_t>(info.nDebugStringLength) * unit);
    SIZE_T got = 0;
    if (bytes.empty() ||
        !::ReadProcessMemory(process, info.lpDebugStringData, bytes.data(), bytes.size(), &got))
        return {};
    bytes.resize(got);
    if (!info.fUnicode) return std::string(bytes.data(), strnlen(bytes.data(), bytes.size()));
    std::wstring w(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / unit);
    return WideToUtf8(w.c_str());
}

struct StartRun {
    bool frameShown = false;
    std::vector<std::string> openLines; // start-up's trace lines of the open
    std::optional<DWORD> exitCode;
};

// Starts the utility as a debuggee, closes its main window once it shows and
// collects the trace lines of the open until the process ends.
StartRun RunOnce(const fs::path& exe, const std::wstring& args) {
    StartRun run;
    std::wstring cmd = L"\"" + exe.wstring() + L"\" " + args;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!::CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, DEBUG_ONLY_THIS_PROCESS,
                          nullptr, exe.parent_path().c_str(), &si, &pi))
        return run;
    Handle process(pi.hProcess), thread(pi.hThread);
    ::DebugSetProcessKillOnExit(TRUE);
    const ULONGLONG end = ::GetTickCount64() + kRunMs;
    bool closed = false;
    for (;;) {
        if (!closed) {
            kqtest::WindowQuery q{pi.dwProcessId, L"fw.Frame", 0};
            ::EnumWindows(&kqtest::MatchWindow, reinterpret_cast<LPARAM>(&q));
            if (q.found) {
                run.frameShown = closed = true;
                ::PostMessageW(q.found, WM_CLOSE, 0, 0);
            }
        }
        if (::GetTickCount64() >= end) {
            ::TerminateProcess(process.get(), 99);
            closed = true;
        }
        DEBUG_EVENT e{};
        if (!::WaitForDebugEvent(&e, 20)) continue;
        DWORD answer = DBG_CONTINUE;
        switch (e.dwDebugEventCode) {
        case CREATE_PROCESS_DEBUG_EVENT:
            if (e.u.CreateProcessInfo.hFile) ::CloseHandle(e.u.CreateProcessInfo.hFile);
            break;
        case LOAD_DLL_DEBUG_EVENT:
            if (e.u.LoadDll.hFile) ::CloseHandle(e.u.LoadDll.hFile);
            break;
        case OUTPUT_DEBUG_STRING_EVENT: {
            const std::string line = DebugText(process.get(), e.u.DebugString);
            if (line.rfind(kOpenLine, 0) == 0) run.openLines.push_back(line);
            break;
        }
        case EXCEPTION_DEBUG_EVENT:
            // The program's own exceptions are its own; only the loader's breakpoint is ours.
            if (e.u.Exception.ExceptionRecord.ExceptionCode != EXCEPTION_BREAKPOINT)
                answer = DBG_EXCEPTION_NOT_HANDLED;
            break;
        default:
            break;
        }
        if (e.dwDebugEventCode == EXIT_PROCESS_DEBUG_EVENT) {
            run.exitCode = e.u.ExitProcess.dwExitCode;
            ::ContinueDebugEvent(e.dwProcessId, e.dwThreadId, DBG_CONTINUE);
            return run;
        }
        ::ContinueDebugEvent(e.dwProcessId, e.dwThreadId, answer);
    }
}

class PortOpenStarts : public testing::Test {
protected:
    fs::path App() const { return install_.App(); }

    test::InstalledCopy install_{L"openstarts"};
    test::VirtualPrinter printer_{[] {
        test::VirtualPrinterOptions o;
        o.tcp = false;
        o.typeName = "KQ-R80"; // the model's own: the read at connect takes it for this model
        return o;
    }()};
};

TEST_F(PortOpenStarts, EveryStartWithAPreselectedPortOpensIt) {
    ASSERT_TRUE(printer_.Start()) << printer_.error();
    const std::wstring device = Utf8ToWide(printer_.pipeDevice()) + L"/ZSDPRT001";
    Process tool =
        Start(App() / L"kqport.exe", L"add USB ZSDPRT001 KQ-R80 " + device, CREATE_NO_WINDOW);
    ASSERT_TRUE(tool.handle);
    ASSERT_EQ(WaitExit(tool, 30000), 0u) << "kqport could not register the port";

    for (int start = 1; start <= kStarts; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        const StartRun run = RunOnce(App() / L"KQUtility.exe", L"/bM /pZSDPRT001");
        ASSERT_TRUE(run.frameShown) << "no main window";
        ASSERT_TRUE(run.exitCode.has_value()) << "the utility did not end";
        // One open, answered 0: a start that reached its window without the port open is the fault.
        ASSERT_EQ(run.openLines, std::vector<std::string>{std::string(kOpenLine) + "0x00000000"});
    }
}

} // namespace
