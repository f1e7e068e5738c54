// Sockets and the worker thread of the network responders. One thread serves every printer of
// the process with select(), so FD_SETSIZE is raised before the first Winsock include.
#define FD_SETSIZE 2048

#include <winsock2.h>
#include "base/json.h"
#include <ws2tcpip.h>
#include <mswsock.h>

#include "vprinter/net/net_responder.h"

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <tuple>

#include "base/error_text.h"
#include "base/text.h"
#include "base/win_handles.h"
#include "vprinter/net/net_control.h"
#include "base/md5.h"

namespace kq::vprinter::net {

namespace {

// Upper bound on one select() wait in Run, so Tick runs at least this often. New printers, changed
// faults, due delayed replies and due restarts are noticed within about this time.
constexpr DWORD kMaxWaitMs = 50;       // how soon the worker notices new printers and faults
// After a restart, a failed Bind sets restartDue this far ahead. Until then the slot stays without
// sockets and drops requests.
constexpr DWORD kRebindRetryMs = 1000; // an address not yet present is tried again
// Caps the datagrams Drain reads from one socket per wake. The mutex is held while draining, so
// this bounds how long HandleControl and the other sockets wait.
constexpr int kDrainPerWake = 256;
// Each slot's snmpLog keeps at most this many hex lines, dropping the oldest first.
constexpr std::size_t kSnmpKept = 64;

enum class Kind { Settings, Snmp };

// A reply held back by faults.delayMs, stored in pending under its due tick. slot points into
// slots, so StopAll clears pending no later than slots.
struct Pending {
    NetSlot* slot;
    Bytes data;
    sockaddr_in to;
};

// Adds the Winsock error of the failed call, e.g. "bind failed (...)".
std::string WsaText(const char* what) {
    return std::string(what) + " failed (" + ErrorWithWords(WSAGetLastError()) + ")";
}

// Binds ip:*port; a *port of 0 becomes the free port the system chose.
kq::Socket BindUdp(std::uint32_t ip, std::uint16_t& port, std::string& error) {
    kq::Socket s(::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP));
    if (!s) {
        error = WsaText("socket");
        return s;
    }
    // Wine binds a datagram socket for any address but 127.0.0.1 to the wildcard address (and
    // to the interface holding that address, when there is one), so several printers may share
    // the port; the destination of each datagram tells them apart. A port of the system's
    // choosing is taken without sharing, so that it is one nobody holds, and shared only after.
    BOOL on = TRUE;
    // SO_REUSEADDR must be set before bind to take effect, which is why it sits in a lambda called
    // at one of two points.
    auto share = [&] {
        ::setsockopt(s.get(), SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&on),
                     sizeof on);
    };
    if (port != 0) share();
    // Asks for the destination address of each datagram, which Receive reads from the control
    // data. Recipient uses it to tell printers sharing the port apart.
    DWORD pktinfo = 1;
    ::setsockopt(s.get(), IPPROTO_IP, IP_PKTINFO, reinterpret_cast<const char*>(&pktinfo),
                 sizeof pktinfo);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = ip;
    int length = sizeof a;
    if (::bind(s.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::getsockname(s.get(), reinterpret_cast<sockaddr*>(&a), &length) != 0) {
        error = WsaText("bind") + " on " + FormatIpv4(ip) + ":" + std::to_string(port);
        s.reset();
        return s;
    }
    if (port == 0) share();
    // The port is written back through the reference. Bind passes ports.settings, so the port
    // chosen for the first printer (say 50123 for a requested 0) is the one every later printer
    // binds and shares.
    port = ntohs(a.sin_port);
    // Non-blocking, so Drain's read loop ends with an error (would-block) once the queue is empty
    // instead of waiting.
    u_long nonBlocking = 1;
    ::ioctlsocket(s.get(), FIONBIO, &nonBlocking);
    return s;
}

// CREATE_ALWAYS truncates an existing file. The result is true only when the file opened and every
// byte was written.
bool WriteFileText(const std::wstring& path, const std::string& text) {
    kq::FileHandle f(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD done = 0;
    return f && WriteFile(f.get(), text.data(), static_cast<DWORD>(text.size()), &done, nullptr) &&
           done == text.size();
}

// A missing or unreadable file yields an empty string. Start treats that as "no saved settings". A
// read error midway returns what was read so far.
std::string ReadFileText(const std::wstring& path) {
    kq::FileHandle f(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                 OPEN_EXISTING, 0, nullptr));
    std::string text;
    if (!f) return text;
    char buf[4096];
    DWORD got = 0;
    while (ReadFile(f.get(), buf, sizeof buf, &got, nullptr) && got > 0)
        text.append(buf, got);
    return text;
}

} // namespace

// mu guards slots, pending, ports and the printers inside the slots. The worker takes it around
// Tick and Drain, and Start, Ports, StopAll and HandleControl take it from other threads.
struct NetResponders::Impl {
    std::mutex mu;
    std::vector<std::unique_ptr<NetSlot>> slots;
    // Ordered by due tick, so Tick can send from the front. Replies with equal ticks stay in
    // insertion order, which keeps one request's replies in sending order.
    std::multimap<ULONGLONG, Pending> pending;
    std::thread worker;
    std::atomic<bool> stop{false};
    // Stays null when the WSARecvMsg extension cannot be looked up. Receive then falls back to
    // recvfrom and reports destination 0.
    LPFN_WSARECVMSG recvMsg = nullptr;
    bool wsa = false;
    NetPorts ports; // a 0 is replaced by the port the first bind chose

    ~Impl() {
        if (wsa) WSACleanup();
    }

    void Run();
    void Tick(ULONGLONG now);
    void Drain(SOCKET s, NetSlot* slot, Kind kind);
    void Dispatch(NetSlot& slot, const Bytes& request, const sockaddr_in& from, ULONGLONG now);
    NetSlot* Recipient(NetSlot& receiver, std::uint32_t destination);
    int Receive(SOCKET s, char* buf, int size, sockaddr_in& from, std::uint32_t& destination);
    void Send(NetSlot& slot, const Bytes& data, const sockaddr_in& to);
    void Persist(NetSlot& slot);
    bool Bind(NetSlot& slot);
};

// Binds at the printer's current Address(), so a restart after a set packet changed the address
// binds the new one. On failure the slot keeps no socket and lastError holds the reason.
bool NetResponders::Impl::Bind(NetSlot& slot) {
    std::uint32_t ip = slot.printer->Address();
    kq::Socket sock = BindUdp(ip, ports.settings, slot.lastError);
    if (!sock) return false;
    slot.sock = std::move(sock);
    slot.bound = ip;
    slot.lastError.clear();
    if (slot.printer->Identity().snmp) {
        std::string ignored; // the sink is optional: port 161 may be refused to a user
        slot.snmp = BindUdp(ip, ports.snmp, ignored);
    }
    return true;
}

// Every reply leaves through here, direct or delayed. Refused or short sends count in blocked,
// successful ones in sent, with the time of the last in microseconds.
void NetResponders::Impl::Send(NetSlot& slot, const Bytes& data, const sockaddr_in& to) {
    // Never answer outside loopback and the networks the configuration allows.
    const NetPrinter& p = *slot.printer;
    if (!slot.sock || !ReplyAllowed(p.Identity(), p.Settings(), ntohl(to.sin_addr.s_addr))) {
        ++slot.blocked;
        return;
    }
    int n = ::sendto(slot.sock.get(), reinterpret_cast<const char*>(data.data()),
                     static_cast<int>(data.size()), 0, reinterpret_cast<const sockaddr*>(&to),
                     sizeof to);
    if (n != static_cast<int>(data.size())) {
        ++slot.blocked;
        return;
    }
    ++slot.sent;
    LARGE_INTEGER now, freq;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&freq);
    slot.lastSendUs = static_cast<long long>(now.QuadPart * 1e6 / double(freq.QuadPart));
}

void NetResponders::Impl::Persist(NetSlot& slot) {
    std::string text = SettingsToJson(slot.printer->Settings()).serialize(true);
    if (!WriteFileText(slot.statePath, text)) slot.lastError = "cannot write the state file";
}

void NetResponders::Impl::Dispatch(NetSlot& slot, const Bytes& request, const sockaddr_in& from,
                                   ULONGLONG now) {
    // During a restart the request is not even handed to Handle, so it is neither answered nor
    // recorded in received.
    if (slot.restartDue) return;
    NetOutcome out = slot.printer->Handle(request);
    // With a delay, each reply is queued for now + delayMs instead of sent, and Tick sends it once
    // due. All replies of one request share that tick.
    unsigned delay = slot.printer->faults.delayMs;
    for (auto& reply : out.replies) {
        if (delay)
            pending.emplace(now + delay, Pending{&slot, std::move(reply), from});
        else
            Send(slot, reply, from);
    }
    // Runs after Handle, so Persist writes the settings Handle has just committed.
    if (out.factoryReset)
        DeleteFileW(slot.statePath.c_str());
    else if (out.store)
        Persist(slot);
    // The max keeps restartDue nonzero and in the future even for restartMs 0: it becomes now + 1,
    // and Tick rebinds on a later pass.
    if (out.restart) slot.restartDue = now + std::max(1u, slot.printer->Identity().restartMs);
}

// The printer a datagram is for: the one owning its destination address; a broadcast goes to
// the printer whose socket took it (each socket receives its own copy).
NetSlot* NetResponders::Impl::Recipient(NetSlot& receiver, std::uint32_t destination) {
    // Destination 0 means it was not reported, so the receiving socket's printer takes it.
    if (destination == 0 || destination == receiver.bound) return &receiver;
    // Sockets sharing a wildcard-bound port may receive a datagram addressed to another printer,
    // so the owner of the destination address is looked up.
    for (auto& slot : slots)
        if (slot->bound == destination) return slot.get();
    if (IsLoopback(receiver.bound)) return nullptr; // loopback printers take no broadcasts
    std::uint32_t host = ntohl(destination);
    std::uint32_t mask = ntohl(receiver.printer->Settings().mask);
    bool broadcast = host == 0xFFFFFFFFu || (mask && (host | mask) == 0xFFFFFFFFu);
    return broadcast ? &receiver : nullptr;
}

// One datagram; destination is 0 when the system does not tell it.
int NetResponders::Impl::Receive(SOCKET s, char* buf, int size, sockaddr_in& from,
                                 std::uint32_t& destination) {
    destination = 0;
    int fromLen = sizeof from;
    if (!recvMsg) return ::recvfrom(s, buf, size, 0, reinterpret_cast<sockaddr*>(&from), &fromLen);
    // Room for exactly one IN_PKTINFO control message.
    char control[WSA_CMSG_SPACE(sizeof(IN_PKTINFO))];
    WSABUF data{static_cast<ULONG>(size), buf};
    WSAMSG msg{};
    msg.name = reinterpret_cast<sockaddr*>(&from);
    msg.namelen = fromLen;
    msg.lpBuffers = &data;
    msg.dwBufferCount = 1;
    msg.Control.buf = control;
    msg.Control.len = sizeof control;
    DWORD got = 0;
    // -1 leaves the Winsock error for Drain to read with WSAGetLastError.
    if (recvMsg(s, &msg, &got, nullptr, nullptr) != 0) return -1;
    for (WSACMSGHDR* c = WSA_CMSG_FIRSTHDR(&msg); c; c = WSA_CMSG_NXTHDR(&msg, c)) {
        if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO) {
            IN_PKTINFO info;
            std::memcpy(&info, WSA_CMSG_DATA(c), sizeof info);
            // Kept in network order, as bound is, so Recipient compares them directly.
            destination = info.ipi_addr.s_addr;
        }
    }
    return static_cast<int>(got);
}

void NetResponders::Impl::Drain(SOCKET s, NetSlot* receiver, Kind kind) {
    char buf[netcfg::kBufferSize];
    for (int i = 0; i < kDrainPerWake; ++i) {
        sockaddr_in from{};
        std::uint32_t destination = 0;
        int n = Receive(s, buf, sizeof buf, from, destination);
        if (n < 0) {
            // A port-unreachable report from an earlier send surfaces here; keep reading.
            int e = WSAGetLastError();
            // WSAEMSGSIZE (a datagram longer than buf) is skipped the same way. Any other error,
            // including would-block on an empty queue, ends this drain.
            if (e == WSAECONNRESET || e == WSAEMSGSIZE) continue;
            return;
        }
        NetSlot* slot = Recipient(*receiver, destination);
        if (!slot) continue;
        Bytes data(buf, buf + n);
        if (kind == Kind::Settings) {
            Dispatch(*slot, data, from, GetTickCount64());
            continue;
        }
        // Logged before the reply checks, so datagrams are recorded even while silent or
        // restarting.
        slot->snmpLog.push_back(FormatHex(data.data(), data.size()));
        if (slot->snmpLog.size() > kSnmpKept) slot->snmpLog.pop_front();
        // Answer as an agent would (a GetResponse) so that the sender stops waiting.
        const NetPrinter& p = *slot->printer;
        if (p.faults.silent || !slot->snmp || slot->restartDue ||
            !ReplyAllowed(p.Identity(), p.Settings(), ntohl(from.sin_addr.s_addr)))
            continue;
        // Rewrites the first 0xA3 byte found from offset 2 on to 0xA2 and echoes the datagram
        // back. A datagram without such a byte is echoed unchanged.
        for (std::size_t pdu = 2; pdu < data.size(); ++pdu) {
            if (data[pdu] == 0xA3) {
                data[pdu] = 0xA2;
                break;
            }
        }
        ::sendto(slot->snmp.get(), reinterpret_cast<const char*>(data.data()),
                 static_cast<int>(data.size()), 0, reinterpret_cast<const sockaddr*>(&from),
                 sizeof from);
    }
}

// Due delayed replies go out first. Then each slot whose restart time has passed loses its sockets
// and is bound again at its current Address(); restartDue drops to 0 only when that works.
void NetResponders::Impl::Tick(ULONGLONG now) {
    while (!pending.empty() && pending.begin()->first <= now) {
        Pending p = std::move(pending.begin()->second);
        pending.erase(pending.begin());
        Send(*p.slot, p.data, p.to);
    }
    for (auto& slot : slots) {
        if (!slot->restartDue || slot->restartDue > now) continue;
        slot->CloseSockets();
        slot->restartDue = Bind(*slot) ? 0 : now + kRebindRetryMs;
    }
}

// The fd_set is built under the lock, select waits without it, and draining takes it again.
// Sockets only change inside Tick, which runs in this same thread before the set is built.
void NetResponders::Impl::Run() {
    while (!stop) {
        fd_set readable;
        FD_ZERO(&readable);
        std::vector<std::tuple<SOCKET, NetSlot*, Kind>> watched;
        DWORD waitMs = kMaxWaitMs;
        {
            std::lock_guard lock(mu);
            ULONGLONG now = GetTickCount64();
            Tick(now);
            auto watch = [&](SOCKET s, NetSlot* slot, Kind kind) {
                // Sockets beyond FD_SETSIZE are left unwatched.
                if (s == INVALID_SOCKET || readable.fd_count >= FD_SETSIZE) return;
                FD_SET(s, &readable);
                watched.emplace_back(s, slot, kind);
            };
            for (auto& slot : slots) {
                watch(slot->sock.get(), slot.get(), Kind::Settings);
                watch(slot->snmp.get(), slot.get(), Kind::Snmp);
            }
            if (!pending.empty()) {
                ULONGLONG due = pending.begin()->first;
                // Shortens the wait to the first due delayed reply, or 0 when it is already due.
                waitMs = static_cast<DWORD>(std::min<ULONGLONG>(waitMs, due > now ? due - now : 0));
            }
        }
        // Winsock's select fails when every set is empty, so with no sockets the thread just
        // sleeps.
        if (watched.empty()) {
            Sleep(waitMs);
            continue;
        }
        timeval tv{0, static_cast<long>(waitMs) * 1000};
        // A timeout or error goes round again, so Tick still runs.
        if (::select(0, &readable, nullptr, nullptr, &tv) <= 0) continue;
        std::lock_guard lock(mu);
        for (auto& [s, slot, kind] : watched)
            if (FD_ISSET(s, &readable)) Drain(s, slot, kind);
    }
}

NetSlot::~NetSlot() {
    CloseSockets();
}

// bound = 0 stops Recipient from routing datagrams to a slot without sockets.
void NetSlot::CloseSockets() {
    sock.reset();
    snmp.reset();
    bound = 0;
}

static_assert(NetPorts{}.settings == netcfg::kPort && NetPorts{}.snmp == netcfg::kSnmpPort);

// Winsock is started lazily by the first Start, and only if a printer needs it.
NetResponders::NetResponders(NetPorts ports) : impl_(std::make_unique<Impl>()) {
    impl_->ports = ports;
}

NetPorts NetResponders::Ports() const {
    std::lock_guard lock(impl_->mu);
    return impl_->ports;
}

NetResponders::~NetResponders() {
    StopAll();
}

bool NetResponders::Start(const picojson::value& printer, const std::wstring& stateDir,
                          std::string* error) {
    std::string err;
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    auto cfg = ReadNetConfig(printer, err);
    // No "network" member gives nullopt with an empty err, which is success with nothing started.
    if (!cfg) return err.empty() ? true : fail(err);
    // Runs once per object. WSARecvMsg is looked up through a throwaway socket.
    if (!impl_->wsa) {
        WSADATA wd;
        if (WSAStartup(MAKEWORD(2, 2), &wd) != 0) return fail("WSAStartup failed");
        impl_->wsa = true;
        kq::Socket probe(::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP));
        GUID id = WSAID_WSARECVMSG;
        DWORD size = 0;
        if (!probe ||
            WSAIoctl(probe.get(), SIO_GET_EXTENSION_FUNCTION_POINTER, &id, sizeof id,
                     &impl_->recvMsg, sizeof impl_->recvMsg, &size, nullptr, nullptr) != 0)
            impl_->recvMsg = nullptr;
    }
    auto slot = std::make_unique<NetSlot>();
    // Lowercase hex without separators: MAC 00:11:22:33:44:55 gives net-001122334455.json.
    std::string macHex = FormatHex(cfg->identity.nic.mac.data(), 6);
    CreateDirectoryW(stateDir.c_str(), nullptr);
    slot->statePath = stateDir + L"\\net-" + kq::Utf8ToWide(macHex) + L".json";
    NetSettings current = cfg->defaults;
    // Saved settings overlay the configured defaults. Unparsable JSON is ignored and the defaults
    // stay.
    if (std::string saved = ReadFileText(slot->statePath); !saved.empty()) {
        picojson::value v;
        if (kq::ParseJson(v, saved).empty()) ApplySettingsJson(v, current);
    }
    slot->printer = std::make_unique<NetPrinter>(std::move(*cfg), current, &CryptoMd5);

    // Locked from here because the worker may already be running over slots.
    std::lock_guard lock(impl_->mu);
    for (auto& other : impl_->slots) {
        if (other->printer->Identity().nic.mac == slot->printer->Identity().nic.mac)
            return fail("MAC " + FormatMac(slot->printer->Identity().nic.mac) + " used twice");
        // Address() follows the method, so an "auto" printer is compared by its DHCP address.
        if (other->printer->Address() == slot->printer->Address())
            return fail("address " + FormatIpv4(slot->printer->Address()) + " used twice");
    }
    // On failure the new slot is discarded, and no other slot is touched.
    if (!impl_->Bind(*slot)) return fail(slot->lastError);
    impl_->slots.push_back(std::move(slot));
    // stop is reset so that a Start after StopAll starts a new worker.
    if (!impl_->worker.joinable()) {
        impl_->stop = false;
        impl_->worker = std::thread([this] { impl_->Run(); });
    }
    return true;
}

// The worker is joined before slots are freed, so it never uses a freed slot. pending goes first
// since it holds raw slot pointers.
void NetResponders::StopAll() {
    impl_->stop = true;
    if (impl_->worker.joinable()) impl_->worker.join();
    std::lock_guard lock(impl_->mu);
    impl_->pending.clear();
    impl_->slots.clear();
}

std::string NetResponders::HandleControl(const std::string& line) {
    std::lock_guard lock(impl_->mu);
    return HandleNetControl(impl_->slots, line);
}

} // namespace kq::vprinter::net
