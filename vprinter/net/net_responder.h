#pragma once
// The network-settings side of the virtual printer: every printer whose JSON
// object has a "network" member answers the UDP settings protocol (port 3289)
// from its own IPv4 address, takes discovery broadcasts, and keeps an SNMP
// sink on port 161. One NetResponders object serves all printers of the
// process on one worker thread.
//
// Keys of the "network" member (docs/virtual-printer.md, "Network side", has the full table):
//   "ip", "mac" (required); "mask", "gateway", "method" ("fixed" or "auto"), "dhcp";
//   "model", "text2", "value1".."value3", "hardware", "software", "extended", "ext_bytes",
//   "capabilities" (the NIC information); "scheme", "password"; "serial", "location",
//   "admin", "dns", "wireless", "status", "buffers", "connection", "info02", "info03";
//   "restart_ms", "snmp", "reply_to" (networks answered besides loopback).
// Settings that the protocol changes persist in the state folder as "net-<mac>.json" and are
// read back at the next start.
//
// Control lines (each answered with one line, "ok ..." or "error ..."):
//   net list
//   net <printer> silent on|off        drop every request (still recorded)
//   net <printer> silent after <n>     answer n more requests, then drop every request
//   net <printer> ignore <8 hex>|off   drop the requests for one object (still recorded)
//   net <printer> delay <ms>           answer late
//   net <printer> notfinal <n>         send n 0x2000 replies before each answer
//   net <printer> object <8 hex>|off   answers carry another object id
//   net <printer> mac <mac>|off        answers carry another MAC
//   net <printer> truncate <n>|off     cut every reply to n bytes
//   net <printer> reset                all faults off
//   net <printer> received [clear]     requests received ("Q00000010,S00000100:f0000a,...")
//   net <printer> snmp [clear]         hex of the SNMP datagrams received
//   net <printer> state                current address, method, mask, gateway, counters
// <printer> is the printer's "name", its current IPv4 address or its MAC.

#include <cstdint>
#include <memory>
#include <string>

#include <picojson.h>

namespace kq::vprinter::net {

// The UDP ports the responders listen on: the protocol's own by default. A test in one process
// gives 0 for a port of its own, free when the first printer starts and then shared by every
// printer of the object (Ports() tells which), so that no other program on the machine (another
// test run's responders on loopback) takes its datagrams or sends it theirs.
struct NetPorts {
    std::uint16_t settings = 3289;
    std::uint16_t snmp = 161;
};

class NetResponders {
public:
    explicit NetResponders(NetPorts ports = {});
    ~NetResponders(); // stops every responder
    NetResponders(const NetResponders&) = delete;
    NetResponders& operator=(const NetResponders&) = delete;

    // Starts the responder for one printer's JSON object. A printer without a
    // "network" member is not a network printer: true, nothing started.
    // stateDir holds the persisted settings. On failure returns false and
    // sets *error (may be null).
    bool Start(const picojson::value& printer, const std::wstring& stateDir, std::string* error);

    // Stops every responder and closes their sockets.
    void StopAll();

    // The ports in use; a 0 asked for stays 0 until the first printer has started.
    NetPorts Ports() const;

    // One control line beginning with "net "; returns the one reply line
    // (without line end). Safe to call from any thread.
    std::string HandleControl(const std::string& line);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace kq::vprinter::net
