#pragma once
// The network-settings side of the virtual printer: every printer whose JSON
// object has a "network" member answers the UDP settings protocol (port 3289)
// from its own IPv4 address, takes discovery broadcasts, and keeps an SNMP
// sink on port 161. One NetResponders object serves all printers of the
// process on one worker thread.
//
// Keys of the "network" member (all optional except "ip" and "mac"):
//   "ip", "mask", "gateway"   dotted IPv4 texts; the fixed settings
//   "method"                  "fixed" (default) or "auto"
//   "dhcp"                    {"ip","mask","gateway"}: what "auto" obtains
//   "mac"                     "00:26:AB:01:02:03"
//   "model", "text2"          the two 16-byte texts of the NIC information
//                             (default model "WX-L100", text2 "")
//   "value1","value2","value3" numbers passed through in the NIC information
//   "hardware", "software"    [major, minor] (default [0x20,0] and [1,0])
//   "extended"                true: answer NIC information with 0xE000 and
//                             the extended bytes (default true)
//   "ext_bytes"               [b1, link, b3, b4]; link 2 = wireless-capable
//   "capabilities"            32-bit capability bits (default 4)
//   "location", "admin"       texts (up to 255 bytes)
//   "dns"                     {"flags":[f1,f2], "name1", "name2",
//                              "server_flags":[f3,f4], "servers":[ip...]}
//   "wireless"                {"channel","ssid","mode","encryption",
//                              "key_index","keys":[hex...],"status":{...}}
//   "password"                current password (default "")
//   "scheme"                  0 no probe answer, 1 plain, 2 hashed (default 2)
//   "serial"                  serial number text
//   "status"                  [a, b, c]: the three 32-bit status values
//   "buffers"                 [receive, send] buffer sizes
//   "connection"              IPv4 text of the connected host
//   "info02", "info03"        hex texts of the information blocks
//   "restart_ms"              restart after a stored change (default 1500)
//   "reply_to"                CIDR texts the responder may answer besides
//                             127.0.0.0/8 (default ["10.77.0.0/16"])
// Settings that the protocol changes persist in the state folder as
// "net-<mac>.json" and are read back at the next start.
//
// Control lines (each answered with one line, "ok ..." or "error ..."):
//   net list
//   net <printer> silent on|off        drop every request
//   net <printer> delay <ms>           answer late
//   net <printer> notfinal <n>         send n 0x2000 replies before each answer
//   net <printer> object <8 hex>       answer with another object id (once per request)
//   net <printer> mac <mac>|off        answer as if this were the MAC
//   net <printer> truncate <bytes>|off cut every reply to this length
//   net <printer> received [clear]     the requests received ("Q00000010,S00000100:f0000a,...")
//   net <printer> snmp                 the SNMP datagrams received (hex)
//   net <printer> state                current address, method, mask, gateway
//   net <printer> reset                all faults off
// <printer> is the printer's "name" member, or its current IPv4 address.

#include <memory>
#include <string>

#include <picojson.h>

namespace kq::vprinter::net {

class NetResponders {
public:
    NetResponders();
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

    // One control line beginning with "net "; returns the one reply line
    // (without line end). Safe to call from any thread.
    std::string HandleControl(const std::string& line);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace kq::vprinter::net
