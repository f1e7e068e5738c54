/*
 * Carries the settings protocol over UDP. Requests built into the module state go to one address,
 * or, when a MAC selects the device, are broadcast from a socket bound to each local IPv4 address;
 * replies are read back into the same state. That state is either the process-wide one or a
 * Session bound to the calling thread. Every wait is measured on CurrentClock, whose nominal
 * milliseconds become real ones only for select. Request sets the packet and Exchange sends and
 * waits; the read helpers decode the reply afterwards. ReadMac must run before ProbeScheme and
 * SequencePacket, which use the MAC it stores.
 */
#include "netcfg/transport.h"

#include <ws2tcpip.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>

#include "base/win_handles.h"
#include "base/md5.h"

namespace kq::netcfg {

namespace {

// Shared by all threads, unlike the module state. When set, the route replaces the local address
// list and the broadcast destination, and the ports replace both default ports.
std::optional<BroadcastRoute> g_route;
std::optional<DevicePorts> g_ports;
Clock* g_clock = nullptr;

std::uint16_t SnmpPort() {
    return g_ports ? g_ports->snmp : kSnmpPort;
}

} // namespace

std::uint16_t SettingsPort() {
    return g_ports ? g_ports->settings : kPort;
}

// GetEnvironmentVariableW returns 0 when the variable is unset and a size of 8 or more when the
// value does not fit. Only a short value equal to none turns broadcasts off.
bool BroadcastsOff() {
    wchar_t value[8] = {};
    const DWORD n = ::GetEnvironmentVariableW(kBroadcastOffVariable, value, 8);
    return n > 0 && n < 8 && std::wstring_view(value, n) == L"none";
}

// Local IPv4 addresses: the first 16 entries of the system's address list.
std::vector<std::uint32_t> LocalAddresses() {
    // The route's list takes precedence even over the environment variable. Otherwise the system
    // list is queried through a socket opened only for that query.
    if (g_route) return g_route->interfaces;
    if (BroadcastsOff()) return {};
    std::vector<std::uint32_t> out;
    kq::Socket q(::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP));
    if (!q) {
        State().lastError = ::WSAGetLastError();
        return out;
    }
    alignas(SOCKET_ADDRESS_LIST) char buffer[1024];
    DWORD bytes = 0;
    if (::WSAIoctl(q.get(), SIO_ADDRESS_LIST_QUERY, nullptr, 0, buffer, sizeof buffer, &bytes,
                   nullptr, nullptr) == 0) {
        auto* list = reinterpret_cast<SOCKET_ADDRESS_LIST*>(buffer);
        // A list too long for the 1024-byte buffer makes the query fail, which leaves the error in
        // the module state and the result empty. Entries that are not IPv4 are skipped, and the
        // addresses stay in network order.
        int n = std::min(list->iAddressCount, 16);
        for (int i = 0; i < n; ++i) {
            const SOCKET_ADDRESS& a = list->Address[i];
            if (a.lpSockaddr && a.lpSockaddr->sa_family == AF_INET)
                out.push_back(reinterpret_cast<sockaddr_in*>(a.lpSockaddr)->sin_addr.s_addr);
        }
    } else {
        State().lastError = ::WSAGetLastError();
    }
    ::shutdown(q.get(), SD_BOTH);
    return out;
}

void HoldDiscoveryBurst(SOCKET s) {
    int buffer = 4 << 20; // the system grants up to its limit, at least twice its default
    ::setsockopt(s, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&buffer), sizeof buffer);
}

std::uint32_t BroadcastDestination() {
    return g_route ? g_route->destination : INADDR_BROADCAST;
}

namespace {

// The address is taken as already in network order; only the port is converted.
sockaddr_in Endpoint(std::uint32_t address, std::uint16_t port) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = ::htons(port);
    to.sin_addr.s_addr = address;
    return to;
}

// One UDP socket per local address, closed together.
class InterfaceSockets {
public:
    // A local address whose socket cannot be opened or bound is skipped; port 0 lets the system
    // choose the port. The set can therefore be empty, and a later wait on it fails with
    // WSAEINVAL.
    InterfaceSockets() {
        for (std::uint32_t a : LocalAddresses()) {
            kq::Socket s(::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP));
            if (!s) continue;
            sockaddr_in local = Endpoint(a, 0);
            if (::bind(s.get(), reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) continue;
            HoldDiscoveryBurst(s.get());
            u_long noBlock = 1; // replies already there are read without a wait (ReadWaiting)
            ::ioctlsocket(s.get(), FIONBIO, &noBlock);
            sockets_.push_back(std::move(s));
        }
    }
    ~InterfaceSockets() {
        for (kq::Socket& s : sockets_) {
            ::shutdown(s.get(), SD_BOTH);
            s.reset();
        }
    }
    InterfaceSockets(const InterfaceSockets&) = delete;
    InterfaceSockets& operator=(const InterfaceSockets&) = delete;

    // SO_BROADCAST is switched on only around each send. A send that fails on one socket does not
    // stop the others.
    void Broadcast(ByteView packet, std::uint16_t port) const {
        sockaddr_in to = Endpoint(BroadcastDestination(), port);
        for (const kq::Socket& s : sockets_) {
            BOOL on = TRUE, off = FALSE;
            ::setsockopt(s.get(), SOL_SOCKET, SO_BROADCAST, reinterpret_cast<char*>(&on),
                         sizeof on);
            ::sendto(s.get(), reinterpret_cast<const char*>(packet.data()),
                     static_cast<int>(packet.size()), 0, reinterpret_cast<sockaddr*>(&to),
                     sizeof to);
            ::setsockopt(s.get(), SOL_SOCKET, SO_BROADCAST, reinterpret_cast<char*>(&off),
                         sizeof off);
        }
    }
    // The handles stay owned by this object and are valid only while it lives.
    std::vector<SOCKET> Sockets() const {
        std::vector<SOCKET> out;
        for (const kq::Socket& s : sockets_)
            out.push_back(s.get());
        return out;
    }

private:
    std::vector<kq::Socket> sockets_;
};

enum class WaitResult { Ready, TimedOut, Failed };

// Reads one datagram from `s` into State().reply: Ready or Failed; nothing when a socket set not
// to block had none, or when an ICMP "port unreachable" from an earlier send came instead of a
// reply.
std::optional<WaitResult> ReadOne(SOCKET s, std::uint32_t* sender) {
    // The reply buffer grows to full size for the read and is trimmed to the bytes received. After
    // a read with nothing usable it is left empty.
    ModuleState& st = State();
    st.reply.resize(kBufferSize);
    sockaddr_in from{};
    int fromLen = sizeof from;
    int got = ::recvfrom(s, reinterpret_cast<char*>(st.reply.data()), kBufferSize, 0,
                         reinterpret_cast<sockaddr*>(&from), &fromLen);
    if (got == SOCKET_ERROR) {
        int err = ::WSAGetLastError();
        if (err == WSAECONNRESET || err == WSAEWOULDBLOCK) {
            st.reply.clear();
            return std::nullopt;
        }
        // A datagram larger than the buffer arrives cut; it is still read.
        if (err != WSAEMSGSIZE) {
            st.reply.clear();
            st.lastError = err;
            return WaitResult::Failed;
        }
        // The cut datagram counts as filling the whole buffer, kBufferSize bytes.
        got = static_cast<int>(kBufferSize);
    }
    st.reply.resize(static_cast<std::size_t>(got));
    if (sender) *sender = from.sin_addr.s_addr;
    return WaitResult::Ready;
}

// Waits until one of `sockets` is readable or `deadline` (nominal ms) passes; reads one datagram
// from the first readable one into State().reply.
WaitResult WaitAndRead(const std::vector<SOCKET>& sockets, std::uint64_t deadline,
                       std::uint32_t* sender) {
    ModuleState& st = State();
    if (sockets.empty()) {
        st.lastError = WSAEINVAL; // the system refuses a wait on no sockets
        return WaitResult::Failed;
    }
    Clock& clock = CurrentClock();
    // Loops because a socket reported readable may yield only an ICMP error; the wait then resumes
    // with the time that is left.
    for (;;) {
        std::uint64_t now = clock.NowMs();
        if (now >= deadline) return WaitResult::TimedOut;
        fd_set set;
        FD_ZERO(&set);
        for (SOCKET s : sockets)
            FD_SET(s, &set);
        // The remaining nominal time is converted to real milliseconds and split for select: 2500
        // ms becomes 2 s and 500000 µs.
        std::uint32_t real = clock.RealMs(deadline - now);
        timeval tv{static_cast<long>(real / 1000), static_cast<long>(real % 1000) * 1000};
        // The set is rebuilt on each pass because select leaves only the ready sockets in it.
        // Windows ignores the first argument.
        int n = ::select(0, &set, nullptr, nullptr, &tv);
        if (n == SOCKET_ERROR) {
            st.lastError = ::WSAGetLastError();
            return WaitResult::Failed;
        }
        if (n == 0) return WaitResult::TimedOut;
        SOCKET s = INVALID_SOCKET;
        for (SOCKET c : sockets) {
            if (FD_ISSET(c, &set)) {
                s = c;
                break;
            }
        }
        // No socket flagged means nothing to read, so the loop waits again.
        if (s == INVALID_SOCKET) continue;
        if (std::optional<WaitResult> read = ReadOne(s, sender)) return *read;
    }
}

// A datagram already waiting on one of the sockets (set not to block), read without a wait:
// a burst of replies is read at one system call each instead of two. Nothing when none waits.
std::optional<WaitResult> ReadWaiting(const std::vector<SOCKET>& sockets, std::uint32_t* sender) {
    // Sockets are tried in order and the first datagram found wins, so one call reads at most one
    // datagram.
    for (SOCKET s : sockets)
        if (std::optional<WaitResult> read = ReadOne(s, sender)) return read;
    return std::nullopt;
}

// Zero or negative seconds give no wait: 3 becomes 3000 ms and -1 becomes 0.
std::uint64_t Seconds(int s) {
    return static_cast<std::uint64_t>(s > 0 ? s : 0) * 1000;
}

} // namespace

namespace {
// The session bound to the calling thread; none: the process-wide state.
thread_local ModuleState* t_session = nullptr;

// Built on first use; C++ makes that initialization happen once even when several threads reach
// it.
ModuleState& ProcessState() {
    static ModuleState state;
    return state;
}
} // namespace

// The functions here reach the state through this, so a thread inside a Session does not touch the
// process-wide state through them.
ModuleState& State() {
    return t_session ? *t_session : ProcessState();
}

// The previous binding is saved, and the destructor restores it, so sessions on one thread must
// end in reverse order of their start. Only the reply wait and the number of sends are copied from
// the process-wide state.
Session::Session() : previous_(t_session) {
    // A session starts from the process-wide reply wait and number of sends.
    state_.maxTimeout = ProcessState().maxTimeout;
    state_.maxRetry = ProcessState().maxRetry;
    t_session = &state_;
}

Session::~Session() {
    t_session = previous_;
}

// Stored by value. Passing nothing brings back the system's address list and INADDR_BROADCAST.
void SetBroadcastRoute(const std::optional<BroadcastRoute>& route) {
    g_route = route;
}

// Passing nothing brings back kPort and kSnmpPort.
void SetDevicePorts(const std::optional<DevicePorts>& ports) {
    g_ports = ports;
}

// The clock is not owned: whoever sets it must keep it alive until SetClock(nullptr) returns to
// the system clock.
Clock& CurrentClock() {
    return g_clock ? *g_clock : SystemClock();
}
void SetClock(Clock* clock) {
    g_clock = clock;
}

// Until release, the wrapper closes the socket on each failing path. A failure therefore leaves
// nothing open and returns INVALID_SOCKET with the error kept.
SOCKET OpenSocket(bool broadcast) {
    kq::Socket s(::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP));
    if (!s) {
        State().lastError = ::WSAGetLastError();
        return INVALID_SOCKET;
    }
    if (broadcast) {
        BOOL on = TRUE;
        if (::setsockopt(s.get(), SOL_SOCKET, SO_BROADCAST, reinterpret_cast<char*>(&on),
                         sizeof on) != 0) {
            State().lastError = ::WSAGetLastError();
            return INVALID_SOCKET;
        }
    }
    return s.release(); // the caller closes it with CloseSocket
}

void CloseSocket(SOCKET s) {
    if (s != INVALID_SOCKET && ::closesocket(s) != 0) State().lastError = ::WSAGetLastError();
}

namespace {

// Sends the module's request to one address in one datagram; a failure keeps
// the socket error in the module state.
bool SendRequest(SOCKET s, const sockaddr_in& to) {
    // A partial send counts as a failure without setting an error.
    ModuleState& st = State();
    int sent = ::sendto(s, reinterpret_cast<const char*>(st.request.data()),
                        static_cast<int>(st.request.size()), 0,
                        reinterpret_cast<const sockaddr*>(&to), sizeof to);
    if (sent == SOCKET_ERROR) {
        st.lastError = ::WSAGetLastError();
        return false;
    }
    return static_cast<std::size_t>(sent) == st.request.size();
}

} // namespace

// Results: the reply's size when a final reply arrives, -3 when the sends or the overall limit run
// out, -4 when a unicast send fails, -5 when a wait fails. With a MAC, the request's type letter
// becomes its by-MAC form and the request is broadcast from every local address; without one it
// goes to address on main alone.
int Exchange(SOCKET main, std::uint32_t address, const Mac* mac, std::size_t macPos,
             std::uint32_t* responder) {
    ModuleState& st = State();
    Clock& clock = CurrentClock();
    std::optional<InterfaceSockets> ifs;
    if (mac) {
        st.request[kOffType] =
            static_cast<std::uint8_t>(ByMacLetter(static_cast<char>(st.request[kOffType])));
        ifs.emplace();
    }
    const std::vector<SOCKET> sockets = ifs ? ifs->Sockets() : std::vector<SOCKET>{main};
    const std::uint64_t wait = Seconds(st.maxTimeout);
    // Datagrams that are not the reply (foreign ones, 0x2000) restart a wait, but never carry
    // the exchange past one wait more than its sends allow.
    const std::uint64_t overall =
        clock.NowMs() + wait * (static_cast<std::uint64_t>(st.maxRetry) + 1);
    sockaddr_in to = Endpoint(address, SettingsPort());
    // Worked example: maxTimeout 3 and maxRetry 2 give waits of 3000 ms and an overall limit of
    // 9000 ms. Each of the two sends waits up to 3000 ms, and stray datagrams can stretch the
    // waits only up to 9000 ms. The send comes before the count is checked, so a maxRetry of 0 or
    // 1 still sends once.
    for (int sends = 0;;) {
        if (ifs) {
            ifs->Broadcast(st.request, SettingsPort());
        } else {
            if (!SendRequest(main, to)) return -4;
        }
        std::uint64_t deadline = std::min(clock.NowMs() + wait, overall);
        for (;;) {
            std::uint32_t sender = 0;
            WaitResult w = WaitAndRead(sockets, deadline, &sender);
            if (w == WaitResult::Failed) return -5;
            if (w == WaitResult::TimedOut) break;
            Verdict v = CheckReply(st.request, st.reply, mac, mac ? macPos : 0);
            if (v == Verdict::Drop) {
                deadline = std::min(clock.NowMs() + wait, overall);
                continue;
            }
            // The result code is kept even from a reply that is not final, so it survives a later
            // timeout.
            st.lastResult = GetBe16(st.reply, kOffResult);
            if (v == Verdict::NotFinal) {
                deadline = std::min(clock.NowMs() + wait, overall);
                continue;
            }
            if (responder) *responder = sender;
            return static_cast<int>(st.reply.size());
        }
        if (++sends >= st.maxRetry || clock.NowMs() >= overall) return -3;
    }
}

// The packet is stored in the module state because SendRequest, Broadcast and CheckReply all read
// it from there.
int Request(SOCKET main, std::uint32_t address, char type, std::uint32_t object, ByteView data,
            const Mac* mac, std::size_t macPos, std::uint32_t* responder) {
    State().request = BuildPacket(type, object, data);
    return Exchange(main, address, mac, macPos, responder);
}

int ReadNicInfo(SOCKET main, std::uint32_t address, const Mac* mac) {
    int n = Request(main, address, kQuery, kObjNic, {}, mac, kMacPosNic);
    if (n < 0) return n;
    ModuleState& st = State();
    auto nic = DecodeNic(st.reply);
    // -6 means a reply arrived but does not decode as NIC information. The flags are derived only
    // from a decoded reply.
    if (!nic) return -6;
    st.flags = DeriveFlags(st.lastResult, *nic);
    return n;
}

int ReadMac(SOCKET main, std::uint32_t address, const Mac* mac) {
    int n = Request(main, address, kQuery, kObjSequence, {}, mac, kMacPosSequence);
    if (n < 0) return n;
    ModuleState& st = State();
    if (st.reply.size() < kMinMacReply) return -6;
    // The six bytes after the header become targetMac, which ProbeScheme and SequencePacket put
    // into their sequences, so this read must come first.
    std::memcpy(st.targetMac.data(), st.reply.data() + kHeaderSize, 6);
    return n;
}

void ProbeScheme(SOCKET main, std::uint32_t address, const Mac* mac) {
    ModuleState& st = State();
    Sequence probe{st.targetMac, kSubProbe, {}};
    // hashField is reset first, so a probe with no answer, or with an answer that names no scheme,
    // leaves it false. hashed is set only when a scheme comes back, and it is true for scheme 2.
    st.hashField = false;
    if (Request(main, address, kSet, kObjSequence, EncodeSequence(probe), mac, kMacPosSequence) < 0)
        return;
    if (auto scheme = netcfg::ProbeScheme(st.reply)) {
        st.hashField = true;
        st.hashed = *scheme == 2;
    }
}

// Results: 0 when the device answers kResultOk; -8 or -12 when it refuses a login, with hashed
// deciding which; -7 for any other result; -6 for a reply that is too short; otherwise the
// negative transport result. A null password is sent as an empty one.
int SequencePacket(SOCKET main, std::uint32_t address, const Mac* mac, std::uint32_t sub,
                   const char* password) {
    ModuleState& st = State();
    std::string_view pw = password ? std::string_view(password) : std::string_view();
    Sequence s{st.targetMac, sub, PasswordField(pw, st.targetMac, st.hashField, &CryptoMd5)};
    int n = Request(main, address, kSet, kObjSequence, EncodeSequence(s), mac, kMacPosSequence);
    if (n < 0) return n;
    if (st.reply.size() < kMinSequenceReply) return -6;
    if (st.lastResult == kResultOk) return 0;
    if (sub == kSubLogin && st.lastResult == kResultRefused) return st.hashed ? -12 : -8;
    return -7;
}

// Clears the previous listing, broadcasts one NIC query from every local address, and reads until
// a wait passes with no listing reply. Worked example: seconds 0 uses 5, so each wait is 5000 ms
// and the listing ends within 20000 ms. With a filter address, the first listing reply from that
// sender ends the call whether or not it is kept, and replies from others still restart the wait.
int Listing(std::uint32_t filter, int seconds) {
    ModuleState& st = State();
    st.listing.clear();
    st.request = BuildPacket(kQueryByMac, kObjNic);
    InterfaceSockets ifs;
    ifs.Broadcast(st.request, SettingsPort());
    Clock& clock = CurrentClock();
    const std::uint64_t wait = Seconds(seconds > 0 ? seconds : 5);
    // Each reply restarts the wait; a stream of replies still ends within four waits.
    const std::uint64_t overall = clock.NowMs() + 4 * wait;
    std::uint64_t deadline = clock.NowMs() + wait;
    const std::vector<SOCKET> sockets = ifs.Sockets();
    for (;;) {
        std::uint32_t sender = 0;
        const std::optional<WaitResult> waiting = ReadWaiting(sockets, &sender);
        const WaitResult w = waiting ? *waiting : WaitAndRead(sockets, deadline, &sender);
        if (w == WaitResult::Failed) return -5;
        if (w == WaitResult::TimedOut) return 0;
        // Datagrams that are not listing replies are skipped without restarting the wait.
        if (!IsListingReply(st.reply)) continue;
        st.lastResult = GetBe16(st.reply, kOffResult);
        deadline = std::min(clock.NowMs() + wait, overall);
        bool one = filter != kEveryDevice;
        if (one && sender != filter) continue;
        auto nic = DecodeNic(st.reply); // a reply too short for its fields is not listed
        if (nic && ListingRetains(st.lastResult, *nic)) {
            ListingRecord r;
            r.address = sender;
            r.result = st.lastResult;
            r.wireless = DeriveFlags(st.lastResult, *nic).wireless ? 1 : 0;
            std::memcpy(r.texts, nic->texts.data(), 32);
            r.value1 = nic->value1;
            // The versions pack the major number into the high byte: major 1 and minor 0x20 give
            // 0x0120.
            r.hardware = static_cast<std::uint16_t>(nic->hwMajor << 8 | nic->hwMinor);
            r.software = static_cast<std::uint16_t>(nic->swMajor << 8 | nic->swMinor);
            r.mac = nic->mac;
            r.value2 = nic->value2;
            r.value3 = nic->value3;
            std::memcpy(r.ext, nic->ext.data(), 4);
            r.caps = nic->caps;
            st.listing.push_back(r);
        }
        if (one) return 0;
    }
}

// Returns a copy, so a later listing does not change it; an index past the end gives nothing.
std::optional<ListingRecord> ListingEntry(std::size_t index) {
    const auto& listing = State().listing;
    if (index >= listing.size()) return std::nullopt;
    return listing[index];
}

// Each send waits one maxTimeout on main, and any datagram that arrives in that time counts as
// success without its content being examined. A maxRetry of 0 sends nothing and returns -3.
int SnmpSet(SOCKET main, std::uint32_t address, std::uint8_t value) {
    ModuleState& st = State();
    st.request = BuildSnmpSet(value);
    sockaddr_in to = Endpoint(address, SnmpPort());
    Clock& clock = CurrentClock();
    const std::uint64_t wait = Seconds(st.maxTimeout);
    for (int sends = 0; sends < st.maxRetry; ++sends) {
        if (!SendRequest(main, to)) return -4;
        WaitResult w = WaitAndRead({main}, clock.NowMs() + wait, nullptr);
        if (w == WaitResult::Failed) return -5;
        if (w == WaitResult::Ready) return 0;
    }
    return -3;
}

} // namespace kq::netcfg
