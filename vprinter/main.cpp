// kqvprinter.exe: plays one or more KQ receipt printers on TCP and named
// pipes for tests, benchmarks and training without hardware.
//
//   kqvprinter.exe [--config FILE] [--state-dir DIR] [--control HOST:PORT]
//
// FILE defaults to vprinter.json beside the program; a relative state folder
// is taken relative to the configuration file's folder.

#include <cstdio>
#include <memory>

#include "base/text.h"
#include "base/win_handles.h"
#include "vprinter/control_server.h"
#include "vprinter/net_plug.h"
#include "vprinter/port_server.h"
#include "vprinter/state_file.h"

using namespace kq;
using namespace kq::vprinter;

namespace {

HANDLE g_quit = nullptr;

BOOL WINAPI OnConsoleEvent(DWORD) {
    ::SetEvent(g_quit);
    return TRUE;
}

std::wstring FolderOf(const std::wstring& path) {
    auto slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? L"." : path.substr(0, slash);
}

bool IsRelative(const std::wstring& p) {
    return !(p.size() > 1 && p[1] == L':') && !(!p.empty() && (p[0] == L'\\' || p[0] == L'/'));
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "kqvprinter: %s\n", message.c_str());
    return 2;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    std::wstring configPath, stateDir, control;
    for (int i = 1; i < argc; ++i) {
        std::wstring a = argv[i];
        if (i + 1 < argc && a == L"--config")
            configPath = argv[++i];
        else if (i + 1 < argc && a == L"--state-dir")
            stateDir = argv[++i];
        else if (i + 1 < argc && a == L"--control")
            control = argv[++i];
        else
            return Fail(
                "usage: kqvprinter [--config FILE] [--state-dir DIR] [--control HOST:PORT]");
    }
    if (configPath.empty()) {
        wchar_t exe[MAX_PATH];
        DWORD n = ::GetModuleFileNameW(nullptr, exe, MAX_PATH);
        configPath = FolderOf(std::wstring(exe, n)) + L"\\vprinter.json";
    }
    auto text = ReadWholeFile(configPath);
    if (!text) return Fail("cannot read " + WideToUtf8(configPath));
    std::string error;
    auto config = ParseConfig(*text, error);
    if (!config) return Fail(WideToUtf8(configPath) + ": " + error);
    if (!control.empty() &&
        !ParseHostPort(WideToUtf8(control), config->controlAddress, config->controlPort))
        return Fail("bad --control address");
    if (stateDir.empty()) stateDir = Utf8ToWide(config->stateDir);
    if (IsRelative(stateDir)) stateDir = FolderOf(configPath) + L"\\" + stateDir;
    if (!EnsureFolder(stateDir)) return Fail("cannot create " + WideToUtf8(stateDir));

    WSADATA wsa;
    if (::WSAStartup(MAKEWORD(2, 2), &wsa) != 0) return Fail("no Winsock");

    auto persist = [stateDir](const std::string& name, const PrinterSettings& s) {
        return WriteFileAtomic(stateDir + L"\\" + Utf8ToWide(name) + L".json",
                               SerializeSettings(s));
    };
    std::vector<std::unique_ptr<Printer>> printers;
    std::vector<Printer*> raw;
    for (const auto& pc : config->printers) {
        auto stored = ReadWholeFile(stateDir + L"\\" + Utf8ToWide(pc.name) + L".json");
        PrinterSettings settings = MergeSettings(pc.defaults, stored.value_or(std::string()));
        printers.push_back(std::make_unique<Printer>(pc, settings, config->restartMs, persist));
        raw.push_back(printers.back().get());
    }

    NetPlug net;
    for (const auto& pc : config->printers)
        if (!net.Start(pc, stateDir, error)) return Fail(pc.name + ": " + error);

    std::vector<std::unique_ptr<PortServer>> ports;
    for (auto* p : raw) {
        for (const auto& port : p->Config().ports) {
            ports.push_back(std::make_unique<PortServer>(*p, port));
            if (!ports.back()->Start(error)) return Fail(error);
        }
    }

    ControlHandler handler(raw, net.Hook());
    ControlServer controlServer(handler);
    if (!controlServer.Start(config->controlAddress, config->controlPort, error))
        return Fail(error);

    Handle quit(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    g_quit = quit.get();
    ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
    std::printf("kqvprinter: %zu printer(s), control on %s:%u\n", raw.size(),
                config->controlAddress.c_str(), config->controlPort);
    std::fflush(stdout);

    while (!handler.QuitRequested() && ::WaitForSingleObject(quit.get(), 50) == WAIT_TIMEOUT) {
    }
    controlServer.Stop();
    for (auto& port : ports)
        port->Stop();
    net.Stop();
    ::WSACleanup();
    return 0;
}
