#pragma once
// What the printer list is built from: the communication library's port
// lists, the system's DOS device names and the local printer queues. Each is
// a narrow seam so that the list logic runs on fakes as well as on the real
// library and system.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kq/kqcomm.h"
#include "kq/port_descriptor.h"

namespace kq {
class KQC;
}

namespace kq::select {

// The four calls of the communication library that the list needs.
class IPortLibrary {
public:
    virtual ~IPortLibrary() = default;
    virtual bool IsLoaded() = 0;
    virtual KQResult EnumPort(PortDescriptor** ports, uint32_t capacity, uint32_t* count,
                              int32_t filter) = 0;
    virtual KQResult EnumDevPort(const wchar_t* interfaceName, PortDescriptor** ports,
                                 uint32_t capacity, uint32_t* count) = 0;
    virtual KQResult CommunicationTest(PortDescriptor* port) = 0;
};

// The library behind the shell's binding; a null binding is a library that is not loaded.
class KqcPortLibrary final : public IPortLibrary {
public:
    explicit KqcPortLibrary(const KQC* kqc) noexcept : kqc_(kqc) {}
    bool IsLoaded() override;
    KQResult EnumPort(PortDescriptor** ports, uint32_t capacity, uint32_t* count,
                      int32_t filter) override;
    KQResult EnumDevPort(const wchar_t* interfaceName, PortDescriptor** ports, uint32_t capacity,
                         uint32_t* count) override;
    KQResult CommunicationTest(PortDescriptor* port) override;

private:
    const KQC* kqc_;
};

// The device paths a DOS device name maps to, as the NUL-separated list of
// the platform's DOS device query; false when the name maps to nothing.
using DosDeviceQuery = std::function<bool(const std::wstring& name, std::wstring& paths)>;

// QueryDosDeviceW with a buffer of 4096 characters.
DosDeviceQuery SystemDosDeviceQuery();

// A COM or LPT name that no serial or parallel device of the system stands
// behind: a port that only the communication library provides.
bool IsVirtualPort(const std::wstring& name, const DosDeviceQuery& query);

struct PrinterQueue {
    std::wstring name;
    std::wstring port;
    std::wstring driver;
};

using QueueSource = std::function<std::vector<PrinterQueue>()>;

// The local printer queues with their level-2 information, in the spooler's
// order; empty when the enumeration fails.
std::vector<PrinterQueue> EnumerateLocalQueues();

} // namespace kq::select
