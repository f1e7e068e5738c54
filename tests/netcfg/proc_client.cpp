// kqnetproc_client [-s SCALE] [-t SECONDS] [-r RETRIES] COMMAND ...: the network-settings
// procedures from the command line, for the namespace tests. The procedures' diagnostic text goes
// to standard output, followed by result lines:
//   read IP | readmac MACTEXT        "result N", then "record ADDRESS MASK GATEWAY SERIAL"
//   findmac IP                       "found MACTEXT" or "none"
//   findip MACTEXT                   "ip ADDRESS" (empty when not found)
//   change IP|MACTEXT fixed|auto ADDRESS MASK GATEWAY LOCATION ADMIN PASSWORD
//                                    "progress P,P,...", then "result N"
// SCALE runs every wait that many times faster.

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "base/bounded.h"
#include "base/clock.h"
#include "base/text.h"
#include "netcfg/operations.h"
#include "netcfg/procedures.h"
#include "netcfg/transport.h"
#include "tests/netcfg/client_options.h"

namespace nc = kq::netcfg;

namespace {

class StdoutSink : public nc::ProcedureSink {
public:
    void Progress(int position) override {
        progress += (progress.empty() ? "" : ",") + std::to_string(position);
    }
    void Print(std::string_view text) override { std::fwrite(text.data(), 1, text.size(), stdout); }
    std::string progress;
};

int Run(const std::vector<std::string>& a) {
    StdoutSink sink;
    nc::SettingsText r;
    if (a.size() == 2 && (a[0] == "read" || a[0] == "readmac")) {
        int code = a[0] == "read" ? nc::ReadByAddress(a[1], r, sink) : nc::ReadByMac(a[1], r, sink);
        std::printf("result %d\nrecord %s %s %s %s\n", code, r.address, r.mask, r.gateway,
                    r.serial);
        return code;
    }
    if (a.size() == 2 && a[0] == "findmac") {
        char mac[13] = {};
        if (nc::FindMacOfAddress(a[1], mac, sink) == 1)
            std::printf("found %s\n", mac);
        else
            std::printf("none\n");
        return 0;
    }
    if (a.size() == 2 && a[0] == "findip") {
        char ip[16] = {};
        nc::FindAddressOfMac(a[1], ip, sink);
        std::printf("ip %s\n", ip);
        return 0;
    }
    if (a.size() == 9 && a[0] == "change") {
        r.method = a[2] == "auto" ? nc::kMethodAuto : nc::kMethodFixed;
        kq::CopyBounded(r.address, a[3].c_str());
        kq::CopyBounded(r.mask, a[4].c_str());
        kq::CopyBounded(r.gateway, a[5].c_str());
        kq::CopyBounded(r.location, a[6].c_str());
        kq::CopyBounded(r.admin, a[7].c_str());
        kq::CopyBounded(r.password, a[8].c_str());
        kq::CopyBounded(r.newPassword, a[8].c_str());
        bool byAddress = a[1].find('.') != std::string::npos;
        int code = byAddress ? nc::ChangeByAddress(a[1], r, sink) : nc::ChangeByMac(a[1], r, sink);
        std::printf("progress %s\nresult %d\n", sink.progress.c_str(), code);
        return code;
    }
    std::fprintf(stderr, "usage: kqnetproc_client [-s n] [-t s] [-r n] "
                         "read|readmac|findmac|findip|change ...\n");
    return 2;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    std::unique_ptr<kq::ScaledClock> clock;
    std::vector<std::string> args = kqtest::TakeClientOptions(argc, argv, &clock);
    int rc = Run(args);
    std::fflush(stdout);
    nc::SetClock(nullptr);
    return rc;
}
