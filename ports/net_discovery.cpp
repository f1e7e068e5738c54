/*
 * Runs the network page's discovery over UDP with one socket per local IPv4 address. Restart
 * closes the old sockets, binds one socket per address, asks for window messages when data can be
 * read, and then broadcasts the request from each socket. ReadOne is called on those messages and
 * takes the next waiting datagram from the sockets in their order. Windows Sockets is started once
 * in the constructor and cleaned up once in the destructor, so Restart and Close affect only the
 * sockets.
 */
#include "ports/net_discovery.h"

#include "netcfg/transport.h"
#include "ports/discovery_reply.h"

namespace kq::ports {

namespace {

sockaddr_in Endpoint(std::uint32_t address, std::uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = ::htons(port);
    a.sin_addr.s_addr = address;
    return a;
}

} // namespace

NetDiscovery::NetDiscovery() {
    WSADATA data;
    // If startup fails, started_ stays false, and Restart then opens nothing and returns 0.
    started_ = ::WSAStartup(MAKEWORD(1, 1), &data) == 0;
}

NetDiscovery::~NetDiscovery() {
    Close();
    if (started_) ::WSACleanup();
}

void NetDiscovery::Close() {
    // The sockets close as the Socket wrappers in the vector are destroyed.
    sockets_.clear();
}

int NetDiscovery::Restart(HWND window, UINT message) {
    Close();
    if (!started_) return 0;
    for (std::uint32_t address : netcfg::LocalAddresses()) {
        // If any step fails for an address, `continue` drops that socket and no request goes out
        // for that address.
        kq::Socket s(::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP));
        if (!s) continue;
        netcfg::HoldDiscoveryBurst(s.get());
        if (::WSAAsyncSelect(s.get(), window, message, FD_READ) != 0) continue;
        // Port 0 lets the system pick the port; binding to the local address ties each socket to
        // one interface.
        sockaddr_in local = Endpoint(address, 0);
        if (::bind(s.get(), reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) continue;
        sockets_.push_back(std::move(s));
    }
    const std::vector<std::uint8_t> request = DiscoveryRequest();
    sockaddr_in to = Endpoint(netcfg::BroadcastDestination(), netcfg::SettingsPort());
    for (const kq::Socket& s : sockets_) {
        // Broadcast is allowed only for the one send and then turned off again; the results of
        // both setsockopt calls and of sendto are not checked.
        BOOL on = TRUE, off = FALSE;
        ::setsockopt(s.get(), SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&on),
                     sizeof on);
        ::sendto(s.get(), reinterpret_cast<const char*>(request.data()),
                 static_cast<int>(request.size()), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        ::setsockopt(s.get(), SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&off),
                     sizeof off);
    }
    // Counts only the sockets that passed every step above.
    return static_cast<int>(sockets_.size());
}

std::optional<NetDiscovery::Datagram> NetDiscovery::ReadOne() {
    for (const kq::Socket& s : sockets_) {
        std::uint8_t buffer[kDiscoveryMaxDatagram];
        sockaddr_in from{};
        int fromLength = sizeof from;
        const int n = ::recvfrom(s.get(), reinterpret_cast<char*>(buffer), sizeof buffer, 0,
                                 reinterpret_cast<sockaddr*>(&from), &fromLength);
        // Any other error, such as a socket with nothing waiting, moves on to the next socket.
        if (n < 0 && ::WSAGetLastError() != WSAEMSGSIZE) continue;
        Datagram d;
        d.sender = from.sin_addr.s_addr;
        // A datagram longer than the buffer (WSAEMSGSIZE) is handed on empty: it is no reply.
        if (n > 0) d.bytes.assign(buffer, buffer + n);
        return d;
    }
    // No socket had data, which ends the read loop in OnDiscoveryReply.
    return std::nullopt;
}

} // namespace kq::ports
