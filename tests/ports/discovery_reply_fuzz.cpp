// The network page's reply check over arbitrary datagrams: it never reads past the datagram
// (the sanitizers see to that) and lists only what the rules allow.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "ports/discovery_reply.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A copy of exactly `size` bytes, so any read past the end is caught.
    std::vector<uint8_t> d(data, data + size);
    if (!kq::ports::AcceptDiscoveryReply(d)) return 0;
    if (size < 18 || std::memcmp(d.data(), "ZYMETp", 6) != 0) __builtin_trap();
    if ((static_cast<size_t>(d[12]) << 8 | d[13]) != size - 14) __builtin_trap();
    const bool model = d[10] == 0 && d[11] == 0 && std::memcmp(d.data() + 14, "WX-L", 4) == 0;
    const bool caps = d[10] == 0xE0 && d[11] == 0 && size >= 76 && (d[75] & 4) != 0;
    if (!model && !caps) __builtin_trap();
    return 0;
}
