// The installed KQUtility.exe exports the network-settings operations: another program loads
// it as a library in a process of its own, resolves all 36 operations by name and uses them
// against the virtual printer's network side (loopback).

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "app/temp_folder.h"
#include "base/text.h"
#include "base/win_handles.h"
#include "vprinter/vprinter_fixture.h"

namespace {

namespace fs = std::filesystem;

// The folder of the running test, where kq_zts_exe_client.exe lies beside it; each case copies it
// from there.
fs::path BinFolder() {
    wchar_t exe[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, exe, MAX_PATH);
    return fs::path(exe).parent_path();
}

// Runs the program and returns its exit code and its "name=value" lines.
struct ClientRun {
    // Starts at 0xFFFFFFFF so a run whose pipe or process could not be created never reads as exit
    // code 0.
    DWORD exitCode = 0xFFFFFFFF;
    std::map<std::string, std::string> values;
    std::string output;
};

// Creates an inheritable pipe and gives its write end to the client as both stdout and stderr. The
// client runs with its own folder as the working directory. Output is read until the pipe closes,
// then the exit code is taken and "name=value" lines are parsed; a repeated name keeps its last
// value.
ClientRun RunClient(const fs::path& client, const std::wstring& arguments) {
    ClientRun run;
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    kq::Handle readEnd, writeEnd;
    if (!::CreatePipe(readEnd.put(), writeEnd.put(), &sa, 0)) return run;
    ::SetHandleInformation(readEnd.get(), HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = writeEnd.get();
    si.hStdError = writeEnd.get();
    si.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION pi{};
    std::wstring command = L"\"" + client.wstring() + L"\" " + arguments;
    if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                          client.parent_path().c_str(), &si, &pi))
        return run;
    kq::Handle process(pi.hProcess), thread(pi.hThread);
    writeEnd.reset(); // the pipe ends when the client has ended
    char buf[512];
    DWORD got = 0;
    while (::ReadFile(readEnd.get(), buf, sizeof buf, &got, nullptr) && got > 0)
        run.output.append(buf, got);
    ::WaitForSingleObject(process.get(), INFINITE);
    ::GetExitCodeProcess(process.get(), &run.exitCode);
    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);) {
        // Text-mode printf in the client ends lines with CRLF, so the '\r' is dropped before
        // splitting.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        auto eq = line.find('=');
        // Lines without '=' stay only in run.output, which the assertions print on failure.
        if (eq != std::string::npos) run.values[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return run;
}

TEST(ExeExports, AnotherProgramCallsTheOperationsThroughTheInstalledExecutable) {
    kq::test::VirtualPrinterOptions options;
    // Only the printer's network side is needed; the address and values in the JSON are what the
    // client is expected to print back.
    options.pipe = false;
    options.tcp = false;
    options.extraJson = R"("network": {"ip": "127.0.74.1", "mask": "255.0.0.0",
        "mac": "02:4B:51:74:00:01", "serial": "R80X0074", "location": "Shop floor",
        "snmp": false})";
    kq::test::VirtualPrinter vp(options);
    ASSERT_TRUE(vp.Start()) << vp.error();

    const fs::path dist = fs::path(_wgetenv(L"KQ_BUILD_DIR")) / L"dist";
    ASSERT_TRUE(fs::exists(dist / L"KQUtility.exe"));
    // A program in the installation folder finds the library the exports forward to by
    // itself; one elsewhere loads it from the installation folder first.
    kqtest::TempFolder beside(L"zts_beside"), elsewhere(L"zts_elsewhere");
    // The beside case loads this copied pair, so the client finds KQNetCfg.dll next to the
    // executable without help.
    for (const wchar_t* file : {L"KQUtility.exe", L"KQNetCfg.dll"})
        fs::copy_file(dist / file, fs::path(beside.Path()) / file);
    // The cases share one device and run in order: the second expects "Back office" because the
    // first wrote it.
    struct Case {
        const char* what;
        fs::path folder;
        fs::path program;
        const wchar_t* flag;
        const char* location; // the location the device holds before this run
        const char* written;
    } cases[] = {
        {"beside the executable", beside.Path(), fs::path(beside.Path()) / L"KQUtility.exe", L"",
         "Shop floor", "Back office"},
        {"in another folder", elsewhere.Path(), dist / L"KQUtility.exe", L" elsewhere",
         "Back office", "Front desk"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the printer's request log so the checks at the end see only this run.
        vp.Control("net R80 received clear");
        const fs::path client = c.folder / L"kq_zts_exe_client.exe";
        // The client goes into the case folder; in the elsewhere case that folder is not the
        // installation folder.
        fs::copy_file(BinFolder() / L"kq_zts_exe_client.exe", client);
        ClientRun run = RunClient(client, L"\"" + c.program.wstring() + L"\" 127.0.74.1 \"" +
                                              kq::Utf8ToWide(c.written) + L"\"" + c.flag);
        ASSERT_EQ(run.exitCode, 0u) << run.output;
        auto& v = run.values;
        // All 36 operations must resolve; the client stops before any call otherwise.
        EXPECT_EQ(v["resolved"], "36");
        EXPECT_EQ(v["startup"], "0");
        EXPECT_EQ(v["version"], std::to_string(0x0310));
        EXPECT_EQ(v["timeout"], "2");
        EXPECT_EQ(v["retry"], "3");
        EXPECT_EQ(v["nic"], "0");
        EXPECT_EQ(v["mac"], "02:4B:51:74:00:01");
        EXPECT_EQ(v["settings"], "0");
        EXPECT_EQ(v["address"], "127.0.74.1");
        EXPECT_EQ(v["mask"], "255.0.0.0");
        EXPECT_EQ(v["serial"], "R80X0074");
        EXPECT_EQ(v["location"], "0");
        EXPECT_EQ(v["locationText"], c.location);
        EXPECT_EQ(v["setLocation"], "0");
        EXPECT_EQ(v["location2"], "0");
        // The second read returns what setLocation wrote, so the write reached the device.
        EXPECT_EQ(v["locationText2"], c.written);
        EXPECT_EQ(v["cleanup"], "0");
        // The printer heard the other program's requests.
        const std::string received = vp.Control("net R80 received");
        // The two entries sought show that the other process's packets reached the virtual
        // printer.
        EXPECT_NE(received.find("Q00000000"), std::string::npos) << received;
        EXPECT_NE(received.find("S00000003"), std::string::npos) << received;
    }
}

} // namespace
