/*
 * Implements the two-pass port enumeration. A helper builds the pointer array the library expects
 * for each call and clamps the count it writes back.
 */
#include "comm/device_ports.h"

#include <algorithm>

namespace kq {

namespace {

// The library writes a 32-bit count; one that reads as negative means none.
uint32_t Sane(uint32_t count) {
    return static_cast<int32_t>(count) < 0 ? 0 : count;
}

KQResult Ask(const DevicePortEnumerator& enumerate, std::vector<PortDescriptor>& found,
             uint32_t& count) {
    // The library takes an array of descriptor pointers, so one pointer per element of found is
    // rebuilt on every call.
    std::vector<PortDescriptor*> pointers;
    pointers.reserve(found.size());
    for (auto& d : found)
        pointers.push_back(&d);
    // count is zeroed first, so a library that writes nothing reports no ports.
    count = 0;
    KQResult r = enumerate(pointers.data(), static_cast<uint32_t>(pointers.size()), &count);
    count = Sane(count);
    return r;
}

} // namespace

KQResult EnumerateDevicePorts(const DevicePortEnumerator& enumerate, uint32_t firstCapacity,
                              std::vector<PortDescriptor>& out) {
    out.clear();
    if (!enumerate) return kKqcNotLoaded;
    // Example: a first capacity of 0 becomes 1, and 5000 becomes 1024.
    const uint32_t first = std::clamp<uint32_t>(firstCapacity, 1, kMaxDevicePorts);
    std::vector<PortDescriptor> found(first); // zeroed
    uint32_t count = 0;
    KQResult r = Ask(enumerate, found, count);
    // Example: with 3 offered and 7 reported, the array is reallocated to 7 and the library is
    // asked again.
    if (r == kKqcOk && count > first) {
        found.assign(std::min(count, kMaxDevicePorts), PortDescriptor{});
        r = Ask(enumerate, found, count);
    }
    if (r != kKqcOk) return r;
    // A count above the array's length is cut to that length.
    found.resize(std::min<std::size_t>(count, found.size()));
    for (auto& d : found) {
        d.interfaceName[kPortTextLen - 1] = L'\0';
        d.portName[kPortTextLen - 1] = L'\0';
    }
    out = std::move(found);
    return r;
}

} // namespace kq
