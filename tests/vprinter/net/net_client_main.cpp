// kqvpnet_client [-t SECONDS] [-r RETRIES] COMMAND ...: the network-settings operations from the
// command line, for the namespace tests. One result line on standard output:
//   list SECONDS                      "count N", then "IP MAC wireless" per interface
//   nic IP                            "ok MAC" or "error CODE"
//   bymac MAC                         "ok responder=IP ip=IP serial=TEXT" or "error CODE"
//   setip IP NEWIP MASK PASSWORD      "ok" or "error CODE"
//   setipbymac MAC NEWIP MASK PASSWORD

#include <winsock2.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/text.h"
#include "netcfg/operations.h"
#include "tests/netcfg/client_options.h"

namespace ops = kq::netcfg::ops;

namespace {

// Formats an address held in network byte order, as inet_addr and the ZTS structures hold it. The
// text of inet_ntoa is copied into the returned string.
std::string Ip(std::uint32_t a) {
    in_addr in;
    in.s_addr = a;
    return inet_ntoa(in);
}

std::string Mac(const std::uint8_t* m) {
    // 18 characters hold six two-digit hex pairs, five colons and the terminator.
    char text[18];
    std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", m[0], m[1], m[2], m[3], m[4],
                  m[5]);
    return text;
}

bool ParseMac(const char* text, std::uint8_t* mac) {
    unsigned m[6];
    // Each pair may have one or two hex digits, and text after the sixth pair is not checked.
    if (std::sscanf(text, "%2x:%2x:%2x:%2x:%2x:%2x", &m[0], &m[1], &m[2], &m[3], &m[4], &m[5]) != 6)
        return false;
    for (int i = 0; i < 6; ++i)
        mac[i] = static_cast<std::uint8_t>(m[i]);
    return true;
}

// Maps a library code to the printed line and to the exit status: 0 on success, 1 on any error.
int Result(int code) {
    if (code == 0)
        std::printf("ok\n");
    else
        std::printf("error %d\n", code);
    return code == 0 ? 0 : 1;
}

int Run(const std::vector<std::string>& a) {
    if (a.size() == 2 && a[0] == "list") {
        // SECONDS goes through atoi, so non-numeric text becomes 0. A negative result is an error
        // code printed by Result.
        int n = ops::ZTSListUp(0xFFFFFFFFu, std::atoi(a[1].c_str()));
        if (n < 0) return Result(n);
        std::printf("count %d\n", n);
        for (int i = 0; i < n; ++i) {
            ZTS_NIC_INFO info{};
            // Indexes whose lookup fails are skipped silently, so fewer lines than the printed
            // count may follow.
            if (ops::ZTSGetNIC(static_cast<std::uint32_t>(i), &info) == 0)
                std::printf("%s %s %d\n", Ip(info.address).c_str(), Mac(info.mac).c_str(),
                            info.wireless);
        }
        return 0;
    }
    if (a.size() == 2 && a[0] == "nic") {
        ZTS_NIC_INFO info{};
        int code = ops::ZTSGetNICInfo(inet_addr(a[1].c_str()), &info);
        if (code != 0) return Result(code);
        std::printf("ok %s\n", Mac(info.mac).c_str());
        return 0;
    }
    std::uint8_t mac[6];
    // A MAC that does not parse falls through to the usage message instead of an error line.
    if (a.size() == 2 && a[0] == "bymac" && ParseMac(a[1].c_str(), mac)) {
        ZTS_SETTINGS s{};
        std::uint32_t responder = 0;
        int code = ops::ZTSGetSettingsByMAC(mac, 0, &s, nullptr, &responder);
        if (code != 0) return Result(code);
        std::printf("ok responder=%s ip=%s serial=%s\n", Ip(responder).c_str(),
                    Ip(s.address).c_str(), s.serial);
        return 0;
    }
    if (a.size() == 5 && (a[0] == "setip" || a[0] == "setipbymac")) {
        bool byMac = a[0] == "setipbymac";
        // For setipbymac, a MAC that does not parse is reported as "error -1".
        if (byMac && !ParseMac(a[1].c_str(), mac)) return Result(-1);
        ZTS_SETTINGS s{};
        // Only method, address and mask are filled; every other settings field stays zero.
        s.method = 0x8000;
        s.address = inet_addr(a[2].c_str());
        s.mask = inet_addr(a[3].c_str());
        if (byMac) return Result(ops::ZTSSetSettingsByMAC(mac, 0, &s, nullptr, a[4].c_str()));
        return Result(ops::ZTSSetSettingsByIP(inet_addr(a[1].c_str()), &s, nullptr, a[4].c_str()));
    }
    // Exit code 2 tells a usage error apart from an operation failure, which exits with 1.
    std::fprintf(stderr, "usage: kqvpnet_client [-t s] [-r n] list|nic|bymac|setip|setipbymac\n");
    return 2;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    ops::ZTSStartup();
    // The -t and -r options are consumed here; what remains is the command and its arguments.
    std::vector<std::string> args = kqtest::TakeClientOptions(argc, argv, nullptr);
    int rc = Run(args);
    // The result line is flushed before the library is shut down.
    std::fflush(stdout);
    ops::ZTSCleanup();
    return rc;
}
