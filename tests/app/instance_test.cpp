// Two real KQUtility.exe processes: the second one ends silently while the
// first runs, unless it was started with /bM; and one without the wireless library.

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <string>

#include "base/win_handles.h"
#include "tests/app/installed_copy.h"

namespace fs = std::filesystem;

namespace {

struct Process {
    kq::Handle handle;
    DWORD id = 0;
};

struct FindWindowOf {
    DWORD pid;
    HWND found = nullptr;
};

BOOL CALLBACK MatchVisible(HWND hwnd, LPARAM lp) {
    auto* f = reinterpret_cast<FindWindowOf*>(lp);
    DWORD pid = 0;
    ::GetWindowThreadProcessId(hwnd, &pid);
    if (pid != f->pid || !::IsWindowVisible(hwnd)) return TRUE;
    f->found = hwnd;
    return FALSE;
}

// The first visible top-level window of the process, waiting up to timeoutMs.
HWND WaitForWindow(const Process& p, DWORD timeoutMs) {
    const ULONGLONG end = ::GetTickCount64() + timeoutMs;
    while (::GetTickCount64() < end) {
        FindWindowOf f{p.id};
        ::EnumWindows(&MatchVisible, reinterpret_cast<LPARAM>(&f));
        if (f.found) return f.found;
        if (::WaitForSingleObject(p.handle.get(), 20) == WAIT_OBJECT_0) return nullptr;
    }
    return nullptr;
}

DWORD WaitExit(const Process& p, DWORD timeoutMs) {
    if (::WaitForSingleObject(p.handle.get(), timeoutMs) != WAIT_OBJECT_0) {
        ::TerminateProcess(p.handle.get(), 99);
        return 99;
    }
    DWORD code = 0;
    ::GetExitCodeProcess(p.handle.get(), &code);
    return code;
}

class TwoInstances : public testing::Test {
protected:
    fs::path App() const { return install_.App(); }

    Process Start(const std::wstring& args, const wchar_t* program = L"KQUtility.exe") {
        std::wstring exe = (App() / program).wstring();
        std::wstring cmd = L"\"" + exe + L"\" " + args;
        STARTUPINFOW si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        Process p;
        if (::CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr,
                             App().c_str(), &si, &pi)) {
            ::CloseHandle(pi.hThread);
            p.handle.reset(pi.hProcess);
            p.id = pi.dwProcessId;
        }
        return p;
    }

    kq::test::InstalledCopy install_{L"instances"};
};

TEST_F(TwoInstances, SecondEndsSilentlyUnlessMultipleInstancesAreAsked) {
    Process first = Start(L"");
    ASSERT_TRUE(first.handle);
    HWND dialog = WaitForWindow(first, 20000);
    ASSERT_TRUE(dialog) << "the printer selection dialog did not appear";

    Process second = Start(L"");
    ASSERT_TRUE(second.handle);
    EXPECT_EQ(WaitForWindow(second, 5000), nullptr); // no message, no dialog
    EXPECT_EQ(WaitExit(second, 10000), 1u);

    Process third = Start(L"/bM");
    HWND thirdDialog = WaitForWindow(third, 20000);
    EXPECT_TRUE(thirdDialog) << "with /bM a second instance runs beside the first";
    if (thirdDialog) ::PostMessageW(thirdDialog, WM_COMMAND, IDCANCEL, 0);
    EXPECT_EQ(WaitExit(third, 10000), 1u);

    ::PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0); // Cancel ends the application
    EXPECT_EQ(WaitExit(first, 10000), 1u);
}

// A system without the Native Wi-Fi library (a server without the wireless components): the
// utility starts all the same and shows its dialog. Wine is told to refuse the library to one
// program name (its per-program overrides), so the installed program runs under that name.
TEST_F(TwoInstances, StartsWithoutTheWirelessLibrary) {
    constexpr const wchar_t* kProgram = L"KQUtilityNoWlan.exe";
    const std::wstring appKey = std::wstring(L"Software\\Wine\\AppDefaults\\") + kProgram;
    fs::copy_file(App() / L"KQUtility.exe", App() / kProgram);
    ASSERT_EQ(::RegSetKeyValueW(HKEY_CURRENT_USER, (appKey + L"\\DllOverrides").c_str(), L"wlanapi",
                                REG_SZ, L"", sizeof(wchar_t)),
              ERROR_SUCCESS);
    Process p = Start(L"/bM", kProgram);
    HWND dialog = p.handle ? WaitForWindow(p, 20000) : nullptr;
    EXPECT_TRUE(dialog) << "no dialog";
    if (dialog) ::PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    if (p.handle) {
        EXPECT_EQ(WaitExit(p, 10000), 1u);
    }
    ::RegDeleteTreeW(HKEY_CURRENT_USER, appKey.c_str());
}

} // namespace
