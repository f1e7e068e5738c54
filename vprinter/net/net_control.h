#pragma once
// One simulated network printer as the responders hold it, and the "net " control lines that
// inspect it and switch its faults on.

#include <winsock2.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "base/win_handles.h"
#include "vprinter/net/net_printer.h"

namespace kq::vprinter::net {

struct NetSlot {
    std::unique_ptr<NetPrinter> printer;
    std::wstring statePath;
    kq::Socket sock;                   // UDP 3289
    kq::Socket snmp;                   // UDP 161
    std::uint32_t bound = 0;           // address the sockets are bound to; 0 while restarting
    unsigned long long restartDue = 0; // while set, requests are dropped (the printer restarts)
    std::deque<std::string> snmpLog;   // hex of each SNMP datagram received
    unsigned long long sent = 0, blocked = 0;
    std::string lastError;
    long long lastSendUs = 0; // performance-counter time of the last reply, in microseconds

    NetSlot() = default;
    NetSlot(const NetSlot&) = delete;
    NetSlot& operator=(const NetSlot&) = delete;
    ~NetSlot();
    void CloseSockets();
};

// One control line beginning with "net "; the caller holds the responders' lock.
std::string HandleNetControl(std::vector<std::unique_ptr<NetSlot>>& slots, const std::string& line);

} // namespace kq::vprinter::net
