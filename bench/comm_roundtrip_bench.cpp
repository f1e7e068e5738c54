// One request/reply round trip (real-time status request, one-byte reply)
// through the shell's binding and the KQComm stand-in, against the same round
// trip over a bare socket to the same virtual printer. Prints the ratio.

#include <winsock2.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "base/bounded.h"
#include "base/text.h"
#include "bench/result_line.h"
#include "comm/connection_manager.h"
#include "vprinter/protocol.h"
#include "vprinter/vprinter_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;
// Round trips per block; each block yields the mean of one round in microseconds.
constexpr int kRounds = 400;
// An odd count gives the median a single middle element, index 2 of the sorted five.
constexpr int kBlocks = 5;

// Times kRounds write-then-read cycles through the binding, each with a 1000 timeout argument. It
// returns -1 on the first nonzero result or a reply that is not one byte.
double BindingBlock(kq::CKQCEx& comm, const kq::vprinter::Bytes& ask) {
    auto start = Clock::now();
    for (int i = 0; i < kRounds; ++i) {
        uint32_t n = 0;
        uint8_t reply = 0;
        if (comm.Write(ask.data(), static_cast<uint32_t>(ask.size()), &n, 1000) != 0) return -1;
        if (comm.Read(&reply, 1, &n, 1000) != 0 || n != 1) return -1;
    }
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / kRounds;
}

// The same loop on a bare socket: a send of 0 or less, or a recv that is not exactly one byte,
// ends the block with -1.
double SocketBlock(SOCKET s, const kq::vprinter::Bytes& ask) {
    auto start = Clock::now();
    for (int i = 0; i < kRounds; ++i) {
        char reply = 0;
        if (::send(s, reinterpret_cast<const char*>(ask.data()), static_cast<int>(ask.size()), 0) <=
            0)
            return -1;
        if (::recv(s, &reply, 1, 0) != 1) return -1;
    }
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / kRounds;
}

} // namespace

int main() {
    kq::test::VirtualPrinterOptions options;
    options.pipe = false;
    kq::test::VirtualPrinter printer(options);
    if (!printer.Start()) {
        std::fprintf(stderr, "virtual printer: %s\n", printer.error().c_str());
        return 1;
    }
    const auto ask = kq::vprinter::EncodeRealTimeStatusRequest(1);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = ::htons(kq::vprinter::kDataTcpPort);
    sa.sin_addr.s_addr = ::inet_addr(printer.address().c_str());

    kq::CConnectionManager manager;
    auto port = std::make_unique<kq::PortDescriptor>();
    // The binding reaches the printer through its TCP device path, copied into the descriptor's
    // fixed devicePath field.
    kq::CopyBounded(port->devicePath, std::wstring_view(kq::Utf8ToWide(printer.tcpDevice())));
    std::vector<double> viaBinding, viaSocket;
    // The printer serves one client at a time: alternate whole blocks, each on a fresh connection.
    for (int b = 0; b < kBlocks; ++b) {
        if (manager.SelectAndOpen(port.get(), 1) != 0) {
            std::fprintf(stderr, "open through the binding failed\n");
            return 1;
        }
        viaBinding.push_back(BindingBlock(manager.Binding(), ask));
        // Closed before the bare socket connects, since the printer serves one client at a time.
        manager.ClosePort();

        kq::Socket s;
        // Up to 20 attempts 50 ms apart while the printer may still be finishing the binding's
        // connection. A failed socket is reset, so the loop condition sees no handle.
        for (int attempt = 0; attempt < 20 && !s; ++attempt) {
            s.reset(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
            // Nagle's algorithm is turned off so each small request goes out at once, as the
            // binding's would, keeping the comparison even.
            BOOL on = TRUE;
            ::setsockopt(s.get(), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on),
                         sizeof on);
            if (::connect(s.get(), reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) {
                s.reset();
                ::Sleep(50);
            }
        }
        if (!s) {
            std::fprintf(stderr, "bare connect failed\n");
            return 1;
        }
        viaSocket.push_back(SocketBlock(s.get(), ask));
    }
    manager.Disconnect();
    // A block that failed yields exactly -1.0, so an exact count finds it.
    if (std::count(viaBinding.begin(), viaBinding.end(), -1.0) ||
        std::count(viaSocket.begin(), viaSocket.end(), -1.0)) {
        std::fprintf(stderr, "a round trip failed\n");
        return 1;
    }
    std::sort(viaBinding.begin(), viaBinding.end());
    std::sort(viaSocket.begin(), viaSocket.end());
    // Medians of the sorted per-round means; each is in microseconds.
    double binding = viaBinding[kBlocks / 2], bare = viaSocket[kBlocks / 2];
    std::printf("comm round trip (median of %d blocks of %d): binding+stand-in %.1f us, bare "
                "socket %.1f us, "
                "ratio %.2f\n",
                kBlocks, kRounds, binding, bare, binding / bare);
    // The binding's time is reported against the bare socket's as its floor.
    kq::bench::PrintResult("comm-roundtrip", binding, bare, "us");
    return 0;
}
