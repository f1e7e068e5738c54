#pragma once
// The network page's discovery sockets: one UDP socket per local IPv4
// address (at most 16, the route of the network-settings library), each
// reporting readable data as a window message, each having sent the
// discovery request by broadcast. No window of its own; the page owns it.
//
// Windows Sockets is started once when the object is made and cleaned up
// once when it goes: a restart only recreates the sockets. (Cleaning up
// before starting again could drop the process's count to zero and close
// sockets that other parts of the process hold open, such as the
// communication library's TCP link.)

#include <winsock2.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "base/win_handles.h"

namespace kq::ports {

class NetDiscovery {
public:
    NetDiscovery();
    ~NetDiscovery();
    NetDiscovery(const NetDiscovery&) = delete;
    NetDiscovery& operator=(const NetDiscovery&) = delete;

    // Whether Windows Sockets started; without it discovery stays off.
    bool Started() const noexcept { return started_; }

    // Closes the earlier sockets, opens one per local address that asks for
    // `message` to `window` when data can be read, and broadcasts the request
    // on each. The number of sockets open.
    int Restart(HWND window, UINT message);

    // Closes the sockets (Windows Sockets stays started).
    void Close();

    struct Datagram {
        std::uint32_t sender = 0; // network order
        std::vector<std::uint8_t> bytes;
    };
    // One datagram of up to 512 bytes from the first socket that has one; nothing when none has.
    std::optional<Datagram> ReadOne();

    std::size_t SocketCount() const noexcept { return sockets_.size(); }

private:
    bool started_ = false;
    std::vector<kq::Socket> sockets_;
};

} // namespace kq::ports
