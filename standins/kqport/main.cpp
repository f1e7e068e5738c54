// kqport: registers, lists and removes ports through KQComm.dll, so that
// scripts and tests can seed the printer list.
//
//   kqport add IF PORT [PRINTER [DEVICEPATH]]   e.g. kqport add NET 127.0.0.5 KQ-T100
//   kqport remove IF PORT
//   kqport list                                  IF<TAB>PORT<TAB>DEVICEPATH<TAB>PRINTER per line
//
// Exit code: 0 done, 1 the library refused (its code is printed), 2 usage, 3 no library.

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cwchar>
#include <memory>
#include <vector>

#include "base/bounded.h"
#include "base/text.h"
#include "base/win_handles.h"
#include "kq/kqcomm_exports.h"

namespace {

int Usage() {
    std::fwprintf(stderr,
                  L"usage: kqport add IF PORT [PRINTER [DEVICEPATH]] | remove IF PORT | list\n");
    return 2;
}

template <typename Fn> Fn Entry(HMODULE m, const char* name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(m, name)));
}

int Report(const char* what, kq::KQResult r) {
    if (r == kq::kKqcOk) return 0;
    std::fprintf(stderr, "%s failed: 0x%08X\n", what, static_cast<unsigned>(r));
    return 1;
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
    auto enumPort = Entry<kq::PFN_KQC_EnumPort>(lib.get(), "KQC_EnumPort");
    auto addPort = Entry<kq::PFN_KQC_AddPort>(lib.get(), "KQC_AddPort");
    auto removePort = Entry<kq::PFN_KQC_RemovePort>(lib.get(), "KQC_RemovePort");
    if (!enumPort || !addPort || !removePort) {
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
        return Report("KQC_AddPort", addPort(port.get()));
    }
    return Usage();
}
