#pragma once
// The UDP transport of the network-settings library and its module-wide state. One operation
// at a time: nothing here is locked.

#include <winsock2.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "base/clock.h"
#include "kq/zts.h"
#include "netcfg/packet.h"

namespace kq::netcfg {

struct ListingRecord {
    std::uint32_t address = 0; // sender, network order
    std::uint16_t result = 0;
    std::int32_t wireless = 0;
    char texts[33] = {};
    std::uint32_t value1 = 0;
    std::uint16_t hardware = 0, software = 0;
    Mac mac{};
    std::uint32_t value2 = 0, value3 = 0;
    std::uint8_t ext[4] = {};
    std::uint32_t caps = 0;
};

inline constexpr int kDefaultTimeout = 6;
inline constexpr int kDefaultRetry = 2;
inline constexpr std::uint32_t kEveryDevice = 0xFFFFFFFF;

struct ModuleState {
    Bytes request; // the packet being exchanged
    Bytes reply;   // the last datagram received
    std::uint16_t lastResult = 0;
    Mac targetMac{};
    bool hashed = false;
    bool hashField =
        false; // the password field of the running sequence is hashed (the probe said so)
    NicFlags flags;
    int lastError = 0;
    int maxTimeout = kDefaultTimeout;
    int maxRetry = kDefaultRetry;
    std::vector<ListingRecord> listing;
    // Sink of the settle wait's progress (KQNetCfgSetProgress); none by default.
    ZTS_PROGRESS_PROC progress = nullptr;
    void* progressContext = nullptr;
};
// The module state of the calling thread: its session's, else the one of the process.
ModuleState& State();

// A private module state for the calling thread while the session lives. Every operation called
// on this thread then works on it, so operations on threads with sessions of their own may
// overlap; callers without a session share the one process-wide state, one operation at a time.
// A session starts with the process-wide MaxTimeout and MaxRetry; it ends on the thread that
// began it.
class Session {
public:
    Session();
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

private:
    ModuleState state_;
    ModuleState* previous_;
};

// Where broadcasts go and from which local addresses. Production: 255.255.255.255 from every
// local IPv4 address. Tests point it at loopback so that nothing leaves the machine.
struct BroadcastRoute {
    std::uint32_t destination = 0;         // network order
    std::vector<std::uint32_t> interfaces; // network order
};
void SetBroadcastRoute(const std::optional<BroadcastRoute>& route);
// The route's local addresses (production: the first 16 IPv4 entries of the system's address
// list) and its destination; the network page's discovery uses the same route. Without a route
// set, the environment variable KQ_BROADCAST_ROUTE=none leaves no local address, so nothing is
// broadcast: tests and demos that run outside network namespaces of their own set it.
inline constexpr const wchar_t* kBroadcastOffVariable = L"KQ_BROADCAST_ROUTE";
std::vector<std::uint32_t> LocalAddresses();
std::uint32_t BroadcastDestination();
// Every printer on the segment answers a discovery at once: the system's default receive buffer
// holds about 256 replies and drops the rest whenever the reading thread is not scheduled in
// time (a loaded machine). Gives a discovery socket room for the whole burst.
void HoldDiscoveryBurst(SOCKET s);

// The ports requests are sent to: the protocol's and SNMP's. Tests point them at a device of
// their own on a loopback port nobody else uses, so that no other program's datagrams reach
// it (nullopt: the protocol's ports again).
struct DevicePorts {
    std::uint16_t settings = kPort;
    std::uint16_t snmp = kSnmpPort;
};
void SetDevicePorts(const std::optional<DevicePorts>& ports);
// The settings protocol's port requests go to (kPort unless a test chose another).
std::uint16_t SettingsPort();

// The clock of every wait in this library (reply time-outs, settle waits). The exported
// operations have no place to pass one, so tests install a scaled clock here (null: the system
// clock again); the caller keeps it alive while installed.
Clock& CurrentClock();
void SetClock(Clock* clock);

// UDP socket; with `broadcast` the broadcast switch is on. Invalid on failure (last error set).
SOCKET OpenSocket(bool broadcast);
void CloseSocket(SOCKET s);

// One request (State().request), one accepted reply. By MAC when `mac` is given. Returns the
// bytes received or -3, -4, -5.
int Exchange(SOCKET main, std::uint32_t address, const Mac* mac, std::size_t macPos,
             std::uint32_t* responder = nullptr);

// Builds the request into State().request and exchanges it.
int Request(SOCKET main, std::uint32_t address, char type, std::uint32_t object, ByteView data = {},
            const Mac* mac = nullptr, std::size_t macPos = 0, std::uint32_t* responder = nullptr);

int ReadNicInfo(SOCKET main, std::uint32_t address, const Mac* mac);
int ReadMac(SOCKET main, std::uint32_t address, const Mac* mac);
void ProbeScheme(SOCKET main, std::uint32_t address, const Mac* mac);
// Sequence packet with a password (log-in, factory reset, closing with store, closing).
int SequencePacket(SOCKET main, std::uint32_t address, const Mac* mac, std::uint32_t sub,
                   const char* password);

// Discovery broadcast into State().listing; 0 or -5.
int Listing(std::uint32_t filter, int seconds);
// One whole record of the listing (ZTSGetNIC gives a part of it); nothing past its end.
std::optional<ListingRecord> ListingEntry(std::size_t index);

// The self-test SNMP set; -3, -4, -5 or 0.
int SnmpSet(SOCKET main, std::uint32_t address, std::uint8_t value);

} // namespace kq::netcfg
