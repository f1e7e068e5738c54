#pragma once
// The one way the shell lists the communication library's device ports
// (KQC_EnumDevPort): offer an array of a first capacity; when the library
// reports more devices, offer that many and ask again. The library's counts
// are not trusted: a count that reads as negative is 0, a first count is
// bounded before it sizes the second array, and a second count never
// reaches past the array offered. Every descriptor kept has its interface
// and port names terminated.

#include <cstdint>
#include <functional>
#include <vector>

#include "kq/kqcomm.h"
#include "kq/port_descriptor.h"

namespace kq {

// At most this many device ports are asked for (about 6 MB of descriptors).
inline constexpr uint32_t kMaxDevicePorts = 1024;

// One KQC_EnumDevPort call for a fixed device kind: array, capacity, count.
using DevicePortEnumerator =
    std::function<KQResult(PortDescriptor** ports, uint32_t capacity, uint32_t* count)>;

// Fills `out` (emptied first) with the ports found, in the order found, when
// the last call answered 0; returns that call's answer. A first capacity of 0 is taken as 1.
KQResult EnumerateDevicePorts(const DevicePortEnumerator& enumerate, uint32_t firstCapacity,
                              std::vector<PortDescriptor>& out);

} // namespace kq
