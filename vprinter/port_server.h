#pragma once
// Serves one port of a virtual printer: a TCP listener or a named pipe, one
// client at a time. While a client is connected the port is closed to others
// (a TCP connection is answered with the busy block and closed, a pipe open
// finds every instance busy), and while the printer's link is down the port
// does not exist at all.

#include <atomic>
#include <string>
#include <thread>

#include "base/win_handles.h"
#include "vprinter/config.h"
#include "vprinter/printer.h"

namespace kq::vprinter {

// A connected client.
class Link {
public:
    virtual ~Link() = default;
    // > 0 bytes read, 0 nothing within timeoutMs, < 0 the client is gone.
    virtual int Receive(std::uint8_t* buf, int cap, DWORD timeoutMs) = 0;
    virtual bool Send(const Bytes& bytes) = 0;
};

class PortServer {
public:
    PortServer(Printer& printer, PortConfig port);
    ~PortServer();
    PortServer(const PortServer&) = delete;
    PortServer& operator=(const PortServer&) = delete;

    // Opens the port once (so that a taken address fails at start) and starts serving.
    bool Start(std::string& error);
    void Stop();

    const Printer& Owner() const noexcept { return printer_; }
    const PortConfig& Port() const noexcept { return port_; }

private:
    bool Listen(std::string* error);
    void CloseListener();
    std::unique_ptr<Link> Accept(DWORD timeoutMs);
    void Run();
    void Serve(Link& link);
    // A TCP connection waits to be accepted while a client is served.
    bool Knocking();
    void TurnAway();

    Printer& printer_;
    const PortConfig port_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    Socket listener_;
    FileHandle pipe_;
    Handle connectEvent_;
    OVERLAPPED connectOv_{};
    bool connectPending_ = false;
};

Millis NowMs();

} // namespace kq::vprinter
