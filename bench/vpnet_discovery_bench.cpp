// Discovery of many simulated printers answering one broadcast at once: what the client's
// listing retains against a floor receiver (a socket with a large receive buffer that only
// counts distinct replies). Run inside a network namespace by vpnet_discovery.sh.
//   vpnet_discovery_bench EXPECTED [LISTING_SECONDS]

#include <winsock2.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "base/win_handles.h"
#include "bench/result_line.h"
#include "netcfg/operations.h"
#include "netcfg/packet.h"

namespace ops = kq::netcfg::ops;
namespace nc = kq::netcfg;

namespace {

// Elapsed seconds since `from`. It reads the counter frequency on every call and does not cache
// it.
double Seconds(LARGE_INTEGER from) {
    LARGE_INTEGER now, freq;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&freq);
    return double(now.QuadPart - from.QuadPart) / double(freq.QuadPart);
}

// `datagrams` counts every datagram read, duplicates and non-listing ones included. `distinct`
// counts only the listing replies with different keys. `lastReply` is when the last datagram
// arrived; `total` also includes the closing quiet wait.
struct Floor {
    std::size_t distinct = 0, datagrams = 0;
    double lastReply = 0, total = 0;
};

// One discovery broadcast; every reply read until `quietSeconds` pass without one.
Floor RunFloor(double quietSeconds) {
    Floor f;
    kq::Socket s(socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP));
    BOOL on = TRUE;
    setsockopt(s.get(), SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&on), sizeof on);
    // An 8 MiB receive buffer lets a burst of simultaneous replies queue while the loop reads them
    // one by one.
    int buffer = 8 << 20;
    setsockopt(s.get(), SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&buffer),
               sizeof buffer);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(nc::kPort);
    to.sin_addr.s_addr = INADDR_BROADCAST;
    nc::Bytes packet = nc::BuildPacket(nc::kQueryByMac, nc::kObjNic);
    LARGE_INTEGER start;
    QueryPerformanceCounter(&start);
    sendto(s.get(), reinterpret_cast<const char*>(packet.data()), static_cast<int>(packet.size()),
           0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    std::set<std::string> macs;
    for (;;) {
        fd_set r;
        FD_ZERO(&r);
        FD_SET(s.get(), &r);
        // The wait starts afresh after each datagram, so the loop ends only after `quietSeconds`
        // pass with no reply.
        timeval tv{0, static_cast<long>(quietSeconds * 1e6)};
        if (select(0, &r, nullptr, nullptr, &tv) <= 0) break;
        char buf[nc::kBufferSize];
        int n = recv(s.get(), buf, sizeof buf, 0);
        if (n < 0) break;
        ++f.datagrams;
        f.lastReply = Seconds(start);
        // Only replies of at least 60 bytes that pass IsListingReply count. Their six bytes at
        // offset 54 go into a set, so repeated replies from one printer count once.
        if (n >= 60 && nc::IsListingReply(nc::ByteView(reinterpret_cast<std::uint8_t*>(buf), n)))
            macs.insert(std::string(buf + 54, 6));
    }
    f.total = Seconds(start);
    f.distinct = macs.size();
    return f;
}

// When the listing ended, in microseconds on the performance counter.
long long g_listingEndUs = 0;
long long ListingEndUs() {
    return g_listingEndUs;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: vpnet_discovery_bench EXPECTED [LISTING_SECONDS]\n");
        return 2;
    }
    int expected = _wtoi(argv[1]);
    int wait = argc > 2 ? _wtoi(argv[2]) : 1;
    ops::ZTSStartup();

    // The floor uses the same quiet gap that the listing waits after its last reply.
    Floor floor = RunFloor(wait);
    Sleep(500); // let the responders go quiet between the two runs
    LARGE_INTEGER start;
    QueryPerformanceCounter(&start);
    // The return value is the number of entries listed; they are read back by index below.
    int listed = ops::ZTSListUp(0xFFFFFFFFu, wait);
    double listing = Seconds(start);
    LARGE_INTEGER end, freq;
    QueryPerformanceCounter(&end);
    QueryPerformanceFrequency(&freq);
    // Ticks times 1e6 over the frequency. For example, 3,000,000 ticks at 10 MHz gives 300,000 µs.
    g_listingEndUs = static_cast<long long>(end.QuadPart * 1e6 / double(freq.QuadPart));
    // Entries are counted by their six-byte MAC, and an entry ZTSGetNIC fails on is skipped.
    std::set<std::string> macs;
    for (int i = 0; i < listed; ++i) {
        ZTS_NIC_INFO info{};
        if (ops::ZTSGetNIC(static_cast<std::uint32_t>(i), &info) == 0)
            macs.insert(std::string(reinterpret_cast<char*>(info.mac), 6));
    }
    // Cleanup comes only after every entry has been read back.
    ops::ZTSCleanup();

    std::printf("printers answering          %d\n", expected);
    std::printf("floor: replies received     %zu (distinct %zu), last after %.3f s\n",
                floor.datagrams, floor.distinct, floor.lastReply);
    // Dropped is the expected count minus the distinct MACs retained. For example, 500 expected
    // and 480 distinct gives 20.
    std::printf("listing: retained           %d (distinct %zu), dropped %d\n", listed, macs.size(),
                expected - static_cast<int>(macs.size()));
    std::printf("listing: duration           %.3f s (wait %d s after the last reply)\n", listing,
                wait);
    // When the floor received nothing, the ratio prints 0 instead of dividing by zero.
    std::printf("ratio retained/floor        %.3f\n",
                floor.distinct ? double(macs.size()) / double(floor.distinct) : 0.0);
    kq::bench::PrintResult("discovery-kept", static_cast<double>(macs.size()), expected,
                           "printers");
    // The script subtracts the responders' last send from this (same clock, all processes).
    std::printf("listing ended at us         %lld\n", ListingEndUs());
    return 0;
}
