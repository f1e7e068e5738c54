// One protocol exchange (build, send, wait, match, decode) against a bare UDP round trip to the
// same loopback responder: the ratio is the library's cost over the socket floor.

#include <winsock2.h>

#include <chrono>
#include <cstdio>

#include "netcfg/fake_device.h"
#include "netcfg/operations.h"
#include "netcfg/transport.h"
#include "bench/result_line.h"

using namespace kq::netcfg;
using Clock = std::chrono::steady_clock;

// Runs two series of 2000 rounds each against the same loopback responder over one socket: bare
// send and receive, then full requests with decoding. It prints the average per round of each in
// microseconds, and exits with 1 if any request failed.
int main() {
    test::Winsock ws;
    test::FakeDevice dev("127.0.0.1");
    if (!dev.Ok()) {
        std::printf("cannot bind 127.0.0.1:%u\n", kPort);
        return 1;
    }
    const int rounds = 2000;
    SOCKET s = OpenSocket(false);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = ::htons(kPort);
    to.sin_addr.s_addr = dev.Address();
    // One packet is built up front and sent again in every bare round, so the floor has no
    // building, matching or decoding in it.
    const Bytes query = BuildPacket(kQuery, kObjIpSettings);
    char buffer[kBufferSize];

    auto t0 = Clock::now();
    for (int i = 0; i < rounds; ++i) {
        ::sendto(s, reinterpret_cast<const char*>(query.data()), static_cast<int>(query.size()), 0,
                 reinterpret_cast<sockaddr*>(&to), sizeof to);
        ::recv(s, buffer, sizeof buffer, 0);
    }
    auto t1 = Clock::now();
    int failures = 0;
    for (int i = 0; i < rounds; ++i) {
        // A round fails when Request returns a negative value or the reply kept in State() does
        // not decode as IP settings.
        if (Request(s, dev.Address(), kQuery, kObjIpSettings) < 0 ||
            !DecodeIpSettings(State().reply))
            ++failures;
    }
    auto t2 = Clock::now();
    CloseSocket(s);
    // Each total is divided by rounds: for example, 300,000 us over 2000 rounds gives 150 us per
    // exchange.
    double floor = std::chrono::duration<double, std::micro>(t1 - t0).count() / rounds;
    double ours = std::chrono::duration<double, std::micro>(t2 - t1).count() / rounds;
    std::printf("netcfg exchange: %.1f us, bare UDP round trip: %.1f us, ratio %.2f (%d failed)\n",
                ours, floor, ours / floor, failures);
    kq::bench::PrintResult("netcfg-exchange", ours, floor, "us");
    return failures ? 1 : 0;
}
