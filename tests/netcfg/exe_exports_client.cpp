// kq_zts_exe_client PROGRAM ADDRESS LOCATION [elsewhere]: another program's view of the
// network-settings operations. Loads PROGRAM (the installed KQUtility.exe) as a library, resolves
// every ZTS operation by name with GetProcAddress, and calls a few against the device at ADDRESS
// (loopback only), writing LOCATION as the device's location. "elsewhere": this program does not
// lie in the installation folder, so it loads the library the executable forwards to from there
// first (docs/abi.md). One line per step on standard output, "name=value"; exit code 0 when every
// operation resolved, 1 when some did not, 2 when the program could not be loaded.

#include <winsock2.h>

#include <cstdio>
#include <string>

#include "kq/zts.h"

namespace {

struct Table {
#define KQ_FIELD(name, result, params, args) kq::zts::name##Fn name = nullptr;
    KQ_ZTS_EXPORTS(KQ_FIELD)
#undef KQ_FIELD
};

std::string Ip(uint32_t a) {
    in_addr in;
    in.s_addr = a;
    return inet_ntoa(in);
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 4 && argc != 5) return 2;
    const std::wstring path = argv[1];
    if (argc == 5) {
        const std::wstring netcfg = path.substr(0, path.find_last_of(L"\\/") + 1) + L"KQNetCfg.dll";
        if (!::LoadLibraryW(netcfg.c_str())) {
            std::printf("netcfg=%lu\n", ::GetLastError());
            return 2;
        }
    }
    HMODULE program = ::LoadLibraryW(path.c_str());
    if (!program) {
        std::printf("load=%lu\n", ::GetLastError());
        return 2;
    }
    Table t;
    int missing = 0;
#define KQ_RESOLVE(name, result, params, args)                                                     \
    t.name = reinterpret_cast<kq::zts::name##Fn>(                                                  \
        reinterpret_cast<void*>(::GetProcAddress(program, #name)));                                \
    if (!t.name) {                                                                                 \
        std::printf("missing=%s\n", #name);                                                        \
        ++missing;                                                                                 \
    }
    KQ_ZTS_EXPORTS(KQ_RESOLVE)
#undef KQ_RESOLVE
    std::printf("resolved=%d\n", 36 - missing);
    if (missing) return 1;

    char narrow[64] = {};
    std::wcstombs(narrow, argv[2], sizeof narrow - 1);
    const uint32_t device = inet_addr(narrow);
    std::printf("startup=%d\n", t.ZTSStartup());
    std::printf("version=%d\n", t.ZTSGetVersion());
    std::printf("timeout=%d\n", t.ZTSSetMaxTimeout(2));
    std::printf("retry=%d\n", t.ZTSSetMaxRetry(3));

    ZTS_NIC_INFO nic{};
    std::printf("nic=%d\n", t.ZTSGetNICInfo(device, &nic));
    std::printf("mac=%02X:%02X:%02X:%02X:%02X:%02X\n", nic.mac[0], nic.mac[1], nic.mac[2],
                nic.mac[3], nic.mac[4], nic.mac[5]);

    ZTS_SETTINGS settings{};
    ZTS_WIRELESS wlan{};
    std::printf("settings=%d\n", t.ZTSGetSettingsByIP(device, &settings, &wlan));
    std::printf("address=%s\n", Ip(settings.address).c_str());
    std::printf("mask=%s\n", Ip(settings.mask).c_str());
    std::printf("serial=%s\n", settings.serial);

    char text[257] = {};
    std::printf("location=%d\n", t.ZTSGetLocation(device, text));
    std::printf("locationText=%s\n", text);
    char location[128] = {};
    std::wcstombs(location, argv[3], sizeof location - 1);
    std::printf("setLocation=%d\n", t.ZTSSetLocation(device, location, ""));
    char again[257] = {};
    std::printf("location2=%d\n", t.ZTSGetLocation(device, again));
    std::printf("locationText2=%s\n", again);
    std::printf("cleanup=%d\n", t.ZTSCleanup());
    return 0;
}
