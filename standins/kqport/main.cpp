// kqport: registers, lists and removes ports through KQComm.dll, so that
// scripts and tests can seed the printer list.
//
//   kqport add IF PORT PRINTER [DEVICEPATH]     e.g. kqport add NET 127.0.0.5 KQ-R80
//   kqport remove IF PORT
//   kqport list                                  IF<TAB>PORT<TAB>DEVICEPATH<TAB>PRINTER per line
//
// An entry that the utility's printer list would never show is refused with
// the reason (see port_check.h); one it shows with a gap is added with a warning.
//
// Exit code: 0 done, 1 the library refused (its code is printed), 2 usage, 3 no library,
// 4 refused: the printer list would not show the entry.

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cwchar>
#include <memory>
#include <vector>

#include "base/bounded.h"
#include "base/library.h"
#include "base/text.h"
#include "base/win_handles.h"
#include "kq/kqcomm_exports.h"
#include "standins/kqport/port_check.h"

namespace {

int Usage() {
    std::fwprintf(stderr,
                  L"usage: kqport add IF PORT PRINTER [DEVICEPATH] | remove IF PORT | list\n");
    return 2;
}

int Report(const char* what, kq::KQResult r) {
    if (r == kq::kKqcOk) return 0;
    std::fprintf(stderr, "%s failed: 0x%08X\n", what, static_cast<unsigned>(r));
    return 1;
}

// Folder of this program: the installation, where the model files lie.
std::wstring ProgramFolder() {
    wchar_t path[MAX_PATH];
    DWORD n = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, n);
    return folder.substr(0, folder.find_last_of(L"\\/") + 1);
}

// The file exists with exactly this name: the printer list compares model names with
// their letter case, the file system does not.
bool FileExistsExactly(const std::wstring& folder, const std::wstring& name) {
    WIN32_FIND_DATAW entry{};
    kq::FindHandle find(::FindFirstFileW((folder + name).c_str(), &entry));
    return find && !(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && name == entry.cFileName;
}

void PrintError(const std::string& line) {
    std::string utf8 = "kqport: " + line + "\n";
    std::fwrite(utf8.data(), 1, utf8.size(), stderr);
}

// Checks an entry against what the printer list shows, then asks the library
// whether it can make and select the entry's device path. 0 to go on, or 4.
int CheckEntry(const kq::PortDescriptor& port, kq::PFN_KQC_SetPort setPort,
               kq::PFN_KQC_GetPort getPort) {
    const std::wstring folder = ProgramFolder();
    kq::kqport::ModelFiles models;
    models.any = [&] {
        WIN32_FIND_DATAW entry{};
        kq::FindHandle find(::FindFirstFileW((folder + L"ModelInfo_*.json").c_str(), &entry));
        return static_cast<bool>(find);
    };
    models.has = [&](const std::wstring& model) {
        return FileExistsExactly(folder, L"ModelInfo_" + model + L".json");
    };
    kq::kqport::Verdict v = kq::kqport::CheckListed(kq::FixedText(port.interfaceName),
                                                    kq::FixedText(port.printerName), models);
    if (v.refused) {
        PrintError("refused: " + kq::WideToUtf8(v.reason));
        return 4;
    }
    // The library completes the device path (NET: tcp://PORT:9100, else
    // pipe://kq/PORT) and refuses one it could never open.
    kq::PortDescriptor probe = port;
    kq::KQResult r = setPort(&probe);
    if (r == kq::kKqcOk) r = getPort(&probe);
    if (r != kq::kKqcOk) {
        char code[16];
        std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(r));
        PrintError("refused: the communication library cannot open the device path \"" +
                   kq::WideToUtf8(kq::FixedText(probe.devicePath)) + "\" (" + code +
                   "): use tcp://A.B.C.D[:PORT] or pipe://kq/NAME");
        return 4;
    }
    for (const std::wstring& warning :
         kq::kqport::Warnings(kq::FixedText(port.interfaceName), kq::FixedText(probe.devicePath)))
        PrintError("warning: " + kq::WideToUtf8(warning));
    if (!v.note.empty()) PrintError("warning: " + kq::WideToUtf8(v.note));
    return 0;
}

void PrintLine(const std::wstring& line) {
    std::string utf8 = kq::WideToUtf8(line) + "\n";
    std::fwrite(utf8.data(), 1, utf8.size(), stdout);
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    // One "\n" per line, so that scripts on either side read the same text.
    _setmode(_fileno(stdout), _O_BINARY);
    if (argc < 2) return Usage();
    std::wstring cmd = argv[1];
    kq::Module lib(::LoadLibraryW(L"KQComm.dll"));
    if (!lib) {
        std::fwprintf(stderr, L"KQComm.dll not found\n");
        return 3;
    }
    auto enumPort = kq::LibraryExport<kq::PFN_KQC_EnumPort>(lib.get(), "KQC_EnumPort");
    auto addPort = kq::LibraryExport<kq::PFN_KQC_AddPort>(lib.get(), "KQC_AddPort");
    auto removePort = kq::LibraryExport<kq::PFN_KQC_RemovePort>(lib.get(), "KQC_RemovePort");
    auto setPort = kq::LibraryExport<kq::PFN_KQC_SetPort>(lib.get(), "KQC_SetPort");
    auto getPort = kq::LibraryExport<kq::PFN_KQC_GetPort>(lib.get(), "KQC_GetPort");
    if (!enumPort || !addPort || !removePort || !setPort || !getPort) {
        std::fwprintf(stderr, L"KQComm.dll lacks the port exports\n");
        return 3;
    }
    if (cmd == L"list" && argc == 2) {
        uint32_t count = 0;
        kq::KQResult r = enumPort(nullptr, 0, &count, 0);
        if (r != kq::kKqcOk) return Report("KQC_EnumPort", r);
        std::vector<kq::PortDescriptor> ports(count);
        std::vector<kq::PortDescriptor*> pointers;
        for (auto& p : ports)
            pointers.push_back(&p);
        r = enumPort(pointers.data(), count, &count, 0);
        if (r != kq::kKqcOk) return Report("KQC_EnumPort", r);
        for (uint32_t i = 0; i < count && i < ports.size(); ++i) {
            const auto& p = ports[i];
            PrintLine(std::wstring(kq::FixedText(p.interfaceName)) + L"\t" +
                      std::wstring(kq::FixedText(p.portName)) + L"\t" +
                      std::wstring(kq::FixedText(p.devicePath)) + L"\t" +
                      std::wstring(kq::FixedText(p.printerName)));
        }
        return 0;
    }
    if ((cmd == L"add" && argc >= 4 && argc <= 6) || (cmd == L"remove" && argc == 4)) {
        auto port = std::make_unique<kq::PortDescriptor>();
        kq::CopyBounded(port->interfaceName, argv[2]);
        kq::CopyBounded(port->portName, argv[3]);
        if (cmd == L"remove") return Report("KQC_RemovePort", removePort(port.get()));
        if (argc >= 5) kq::CopyBounded(port->printerName, argv[4]);
        if (argc >= 6) kq::CopyBounded(port->devicePath, argv[5]);
        if (int refused = CheckEntry(*port, setPort, getPort)) return refused;
        return Report("KQC_AddPort", addPort(port.get()));
    }
    return Usage();
}
