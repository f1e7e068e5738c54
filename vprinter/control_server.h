#pragma once
// The control channel's socket: TCP on a loopback address, one text line per
// command, one line per answer. Every client gets a thread of its own.

#include <atomic>
#include <list>
#include <mutex>
#include <string>
#include <thread>

#include "base/win_handles.h"
#include "vprinter/control.h"

namespace kq::vprinter {

class ControlServer {
public:
    explicit ControlServer(ControlHandler& handler);
    ~ControlServer();

    // Refuses any address outside 127.0.0.0/8.
    bool Start(const std::string& address, std::uint16_t port, std::string& error);
    void Stop();

private:
    void AcceptLoop();
    void Serve(SOCKET s);

    ControlHandler& handler_;
    std::mutex mu_; // one command at a time
    std::atomic<bool> stop_{false};
    Socket listener_;
    std::thread acceptThread_;
    std::mutex clientsMu_;
    std::list<std::thread> clients_;
};

} // namespace kq::vprinter
