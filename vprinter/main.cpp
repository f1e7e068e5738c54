// kqvprinter.exe: plays one or more KQ receipt printers on TCP and named
// pipes for tests, benchmarks and training without hardware.
//
//   kqvprinter.exe [--config FILE] [--state-dir DIR] [--control HOST:PORT]
//
// FILE defaults to vprinter.json beside the program; a relative state folder
// is taken relative to the configuration file's folder.

#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>
#include <memory>
#include <optional>

#include "base/text.h"
#include "base/win_handles.h"
#include "vprinter/control_server.h"
#include "vprinter/net_plug.h"
#include "vprinter/port_server.h"
#include "vprinter/receipt_render.h"
#include "vprinter/receipt_store.h"
#include "vprinter/state_file.h"

using namespace kq;
using namespace kq::vprinter;

namespace {

// Manual-reset event that the console handler sets and the main loop waits on.
HANDLE g_quit = nullptr;

// Runs on a system thread for Ctrl+C, window close and similar events; returning TRUE marks the
// event handled so the orderly shutdown in wmain can run.
BOOL WINAPI OnConsoleEvent(DWORD) {
    ::SetEvent(g_quit);
    return TRUE;
}

// Text before the last slash or backslash; a bare file name gives ".".
std::wstring FolderOf(const std::wstring& path) {
    auto slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? L"." : path.substr(0, slash);
}

// Relative unless it starts with a drive letter and colon ("C:...") or with a slash or backslash.
bool IsRelative(const std::wstring& p) {
    return !(p.size() > 1 && p[1] == L':') && !(!p.empty() && (p[0] == L'\\' || p[0] == L'/'));
}

std::wstring ProgramFolder() {
    wchar_t exe[MAX_PATH];
    DWORD n = ::GetModuleFileNameW(nullptr, exe, MAX_PATH);
    return FolderOf(std::wstring(exe, n));
}

// The performance counter: one clock for every process of the machine (also
// under Wine), so that a benchmark can set the printer's moments against its own.
CounterReading PerformanceCounter() {
    // The frequency stays fixed while the system runs, so it is queried once and cached.
    static const std::uint64_t perSecond = [] {
        LARGE_INTEGER f;
        ::QueryPerformanceFrequency(&f);
        return static_cast<std::uint64_t>(f.QuadPart);
    }();
    LARGE_INTEGER c;
    ::QueryPerformanceCounter(&c);
    return {static_cast<std::uint64_t>(c.QuadPart), perSecond};
}

// Model files: the configured folder, else beside the configuration, else
// beside the program.
std::optional<std::string> ReadModelFile(const std::vector<std::wstring>& folders,
                                         const std::string& id) {
    // The first readable ModelInfo_<id>.json wins, and later folders are not searched.
    for (const auto& folder : folders)
        if (auto text = ReadWholeFile(folder + L"\\ModelInfo_" + Utf8ToWide(id) + L".json"))
            return text;
    return std::nullopt;
}

// "%LOCALAPPDATA%\\..." in the configuration: the sample keeps its state in the user's
// data folder, never beside a configuration file that lies in a source tree.
std::wstring ExpandEnvironment(const std::wstring& text) {
    // The first call asks for the size, including the terminating null. The second fills the
    // buffer, and resize drops the null. If either call fails, the text is returned unexpanded.
    DWORD n = ::ExpandEnvironmentStringsW(text.c_str(), nullptr, 0);
    if (n == 0) return text;
    std::wstring out(n, L'\0');
    n = ::ExpandEnvironmentStringsW(text.c_str(), out.data(), n);
    if (n == 0) return text;
    out.resize(n - 1);
    return out;
}

// Every startup failure exits with code 2.
int Fail(const std::string& message) {
    std::fprintf(stderr, "kqvprinter: %s\n", message.c_str());
    return 2;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    std::wstring configPath, stateDir, control;
    for (int i = 1; i < argc; ++i) {
        std::wstring a = argv[i];
        // Every option needs a value after it; an unknown word, or an option left without its
        // value, prints the usage and exits.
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
    if (configPath.empty()) configPath = ProgramFolder() + L"\\vprinter.json";
    auto text = ReadWholeFile(configPath);
    if (!text) return Fail("cannot read " + WideToUtf8(configPath));
    std::string error;
    auto config = ParseConfig(*text, error);
    if (!config) return Fail(WideToUtf8(configPath) + ": " + error);
    // --control overrides the configured address, and without ":P" the configured port stays.
    if (!control.empty() &&
        !ParseHostPort(WideToUtf8(control), config->controlAddress, config->controlPort))
        return Fail("bad --control address");
    // Environment variables are expanded only in the configuration's state_dir, not in
    // --state-dir. A relative result goes under the configuration's folder: "vprinter-state" with
    // C:\kq\vprinter.json becomes C:\kq\vprinter-state.
    if (stateDir.empty()) stateDir = ExpandEnvironment(Utf8ToWide(config->stateDir));
    if (IsRelative(stateDir)) stateDir = FolderOf(configPath) + L"\\" + stateDir;
    if (!EnsureFolder(stateDir)) return Fail("cannot create " + WideToUtf8(stateDir));

    WSADATA wsa;
    if (::WSAStartup(MAKEWORD(2, 2), &wsa) != 0) return Fail("no Winsock");

    std::vector<std::wstring> modelFolders;
    if (!config->modelDir.empty()) {
        std::wstring dir = Utf8ToWide(config->modelDir);
        modelFolders.push_back(IsRelative(dir) ? FolderOf(configPath) + L"\\" + dir : dir);
    }
    modelFolders.push_back(FolderOf(configPath));
    modelFolders.push_back(ProgramFolder());
    for (auto& pc : config->printers)
        ApplyModelFile(pc.print, pc.model,
                       [&](const std::string& id) { return ReadModelFile(modelFolders, id); });

    // Writes one printer's settings to <stateDir>\<name>.json, with stateDir captured by value as
    // it stands now.
    auto persist = [stateDir](const std::string& name, const PrinterSettings& s) {
        return WriteFileAtomic(stateDir + L"\\" + Utf8ToWide(name) + L".json",
                               SerializeSettings(s));
    };
    // Printers are held through unique_ptr, so the pointers in raw, stores and the servers stay
    // valid as the vector grows.
    std::vector<std::unique_ptr<Printer>> printers;
    std::vector<Printer*> raw;
    std::map<const Printer*, std::unique_ptr<ReceiptStore>> stores;
    for (const auto& pc : config->printers) {
        const std::wstring base = stateDir + L"\\" + Utf8ToWide(pc.name);
        auto stored = ReadWholeFile(base + L".json");
        // A missing state file reads as empty text, and MergeSettings answers that with the
        // configured defaults.
        PrinterSettings settings = MergeSettings(pc.defaults, stored.value_or(std::string()));
        const std::wstring face = ChooseFontFace(Utf8ToWide(pc.print.font));
        auto store = std::make_unique<ReceiptStore>(base + L"-receipts", face, pc.print.keep);
        PrintHooks hooks;
        hooks.receipt = [s = store.get()](Receipt&& r) { s->Add(std::move(r)); };
        hooks.storeGraphics = [path = base + L".graphics"](const StoredGraphics& g) {
            WriteFileAtomic(path, SerializeGraphics(g));
        };
        // Stored graphics are read from <name>.graphics and handed to the printer, which saves
        // changes back through storeGraphics.
        StoredGraphics graphics = ParseGraphics(ReadWholeFile(base + L".graphics").value_or(""));
        printers.push_back(std::make_unique<Printer>(pc, settings, config->restartMs, persist,
                                                     std::move(hooks), std::move(graphics)));
        printers.back()->SetCounter(PerformanceCounter);
        raw.push_back(printers.back().get());
        std::printf("kqvprinter: %s prints %s paper in %s; receipts in %s\n", pc.name.c_str(),
                    pc.print.paper.c_str(),
                    face.empty() ? "the system's fixed font" : WideToUtf8(face).c_str(),
                    WideToUtf8(store->folder()).c_str());
        // The receipt hook below finds the store by the printer's address.
        stores[raw.back()] = std::move(store);
    }

    NetPlug net;
    // If the network module fails to start for any printer, the program stops.
    for (const auto& pc : config->printers)
        if (!net.Start(pc, stateDir, error)) return Fail(pc.name + ": " + error);

    std::vector<std::unique_ptr<PortServer>> ports;
    // Each configured port gets its own server, and the first one that cannot start ends the
    // program.
    for (auto* p : raw) {
        for (const auto& port : p->Config().ports) {
            ports.push_back(std::make_unique<PortServer>(*p, port));
            if (!ports.back()->Start(error)) return Fail(error);
        }
    }
    // Ports added and removed on the control channel (a Bluetooth printer paired, say).
    std::mutex portsMu;
    // Runs on a control client thread, and portsMu guards `ports` against the shutdown code below.
    // A port matches by owner and by its device text as written, so two spellings of one endpoint
    // count as different ports here.
    auto portCommand = [&](Printer& p, const std::vector<std::string>& a) -> std::string {
        if (a.size() != 3 || (a[1] != "add" && a[1] != "remove"))
            return "error usage: port add|remove <device>";
        auto port = ParsePort(a[2]);
        if (!port) return "error bad device " + a[2];
        std::lock_guard<std::mutex> lock(portsMu);
        auto same = std::find_if(ports.begin(), ports.end(), [&](const auto& s) {
            return &s->Owner() == &p && s->Port().device == port->device;
        });
        if (a[1] == "remove") {
            if (same == ports.end()) return "error no such port " + a[2];
            (*same)->Stop();
            ports.erase(same);
            return "ok";
        }
        // Adding a port that is already served reports success and changes nothing.
        if (same != ports.end()) return "ok"; // served already
        auto server = std::make_unique<PortServer>(p, *port);
        std::string why;
        if (!server->Start(why)) return "error " + why;
        ports.push_back(std::move(server));
        return "ok";
    };

    ControlHandler handler(
        raw, net.Hook(),
        [&](Printer& p, const std::vector<std::string>& args) {
            auto it = stores.find(&p);
            return it == stores.end() ? std::string("error no receipt store")
                                      : it->second->Control(args);
        },
        portCommand);
    // The handler is declared first so it outlives the control server, which only holds a
    // reference to it.
    ControlServer controlServer(handler);
    if (!controlServer.Start(config->controlAddress, config->controlPort, error))
        return Fail(error);

    // g_quit is set before the console handler is installed, so the handler never signals a null
    // event.
    Handle quit(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    g_quit = quit.get();
    ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
    std::printf("kqvprinter: %zu printer(s), control on %s:%u\n", raw.size(),
                config->controlAddress.c_str(), config->controlPort);
    std::fflush(stdout);

    // Checks every 50 ms for either a quit command or a console event.
    while (!handler.QuitRequested() && ::WaitForSingleObject(quit.get(), 50) == WAIT_TIMEOUT) {
    }
    // The control server stops first, so no port command can run while the port servers stop; the
    // lock is then held until wmain returns.
    controlServer.Stop();
    std::lock_guard<std::mutex> lock(portsMu);
    for (auto& port : ports)
        port->Stop();
    net.Stop();
    ::WSACleanup();
    return 0;
}
