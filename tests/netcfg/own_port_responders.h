#pragma once
// The virtual printer's network responders on ports of their own, for tests in one process: under
// Wine every loopback responder binds the wildcard address, so on the protocol's own port the
// responders of another test run on the machine would take this run's datagrams (and answer
// them for printers at the same addresses). The library is pointed at the responders' ports.

#include <optional>

#include "netcfg/transport.h"
#include "vprinter/net/net_responder.h"

namespace kq::netcfg::test {

inline constexpr vprinter::net::NetPorts kOwnPorts{0, 0};

// Points the library's requests at the ports the responders took (after their first printer
// started); SetDevicePorts(std::nullopt) goes back to the protocol's ports.
inline void UseResponderPorts(const vprinter::net::NetResponders& responders) {
    const vprinter::net::NetPorts p = responders.Ports();
    SetDevicePorts(DevicePorts{p.settings, p.snmp});
}

} // namespace kq::netcfg::test
