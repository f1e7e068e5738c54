// Arbitrary datagrams into one simulated network printer: no crash, no reply larger than a
// datagram, and the session logic survives any order of packets.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "vprinter/net/net_printer.h"

namespace {

// A stand-in digest: the fuzzer needs determinism, not MD5.
bool FakeMd5(const std::uint8_t* data, std::size_t size, std::uint8_t* digest) {
    std::memset(digest, 0, 16);
    for (std::size_t i = 0; i < size; ++i)
        digest[i % 16] ^= data[i];
    return true;
}

kq::vprinter::net::NetPrinter& Printer() {
    static kq::vprinter::net::NetPrinter* printer = [] {
        picojson::value v;
        picojson::parse(v, R"({"network":{"ip":"10.77.1.10","mac":"00:26:AB:00:00:01",
            "password":"pw","scheme":0,"wireless":{"keys":["0102030405"]}}})");
        std::string error;
        auto cfg = kq::vprinter::net::ReadNetConfig(v, error);
        return new kq::vprinter::net::NetPrinter(*cfg, cfg->defaults, &FakeMd5);
    }();
    return *printer;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto& printer = Printer();
    // Split the input into datagrams at "ZYMET" so that sequences of packets are explored.
    std::size_t start = 0;
    for (std::size_t i = 1; i <= size; ++i) {
        if (i == size || (i + 5 <= size && std::memcmp(data + i, "ZYMET", 5) == 0)) {
            auto out = printer.Handle(kq::netcfg::ByteView(data + start, i - start));
            for (const auto& reply : out.replies)
                if (reply.size() > kq::netcfg::kBufferSize) __builtin_trap();
            start = i;
        }
    }
    printer.received.clear();
    return 0;
}
