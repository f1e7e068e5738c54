/*
 * Serves ControlHandler over TCP. Start accepts only an address whose first octet is 127, then
 * binds, listens and launches the accept thread. AcceptLoop and each client's Serve wait in select
 * with a 50 ms timeout, so they notice stop_ soon after it is set. Serve gathers bytes up to each
 * '\n' and runs the line through the handler under mu_, so commands from all clients run one at a
 * time. Stop joins the accept thread before taking the client list, so no thread is added after
 * the swap.
 */
#include "vprinter/control_server.h"

#include <ws2tcpip.h>

#include "base/error_text.h"
#include "vprinter/port_server.h"

namespace kq::vprinter {

ControlServer::ControlServer(ControlHandler& handler) : handler_(handler) {}

ControlServer::~ControlServer() {
    Stop();
}

bool ControlServer::Start(const std::string& address, std::uint16_t port, std::string& error) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    if (::inet_pton(AF_INET, address.c_str(), &a.sin_addr) != 1 ||
        (ntohl(a.sin_addr.s_addr) >> 24) != 127) {
        error = "the control channel must be on a loopback address, not " + address;
        return false;
    }
    Socket s(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    if (!s || ::bind(s.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(s.get(), 8) != 0) {
        error = "cannot listen for control on " + address + ":" + std::to_string(port) + " (" +
                ErrorWithWords(::WSAGetLastError()) + ")";
        return false;
    }
    listener_ = std::move(s);
    acceptThread_ = std::thread([this] { AcceptLoop(); });
    return true;
}

void ControlServer::Stop() {
    stop_ = true;
    if (acceptThread_.joinable()) acceptThread_.join();
    listener_.reset();
    std::list<std::thread> clients;
    {
        std::lock_guard<std::mutex> lock(clientsMu_);
        clients.swap(clients_);
    }
    for (auto& t : clients)
        t.join();
}

void ControlServer::AcceptLoop() {
    while (!stop_) {
        fd_set rd;
        FD_ZERO(&rd);
        FD_SET(listener_.get(), &rd);
        timeval tv{0, 50 * 1000};
        if (::select(0, &rd, nullptr, nullptr, &tv) <= 0) continue;
        SOCKET c = ::accept(listener_.get(), nullptr, nullptr);
        if (c == INVALID_SOCKET) continue;
        std::lock_guard<std::mutex> lock(clientsMu_);
        clients_.emplace_back([this, c] { Serve(c); });
    }
}

void ControlServer::Serve(SOCKET raw) {
    Socket s(raw);
    std::string pending;
    char buf[1024];
    while (!stop_) {
        fd_set rd;
        FD_ZERO(&rd);
        FD_SET(s.get(), &rd);
        timeval tv{0, 50 * 1000};
        int r = ::select(0, &rd, nullptr, nullptr, &tv);
        if (r == 0) continue;
        if (r < 0) return;
        int n = ::recv(s.get(), buf, sizeof buf, 0);
        if (n <= 0) return;
        pending.append(buf, static_cast<std::size_t>(n));
        // More than 64 KiB of buffered bytes closes the connection; the check runs before complete
        // lines are taken out.
        if (pending.size() > 64 * 1024) return; // no line is that long
        std::size_t eol;
        while ((eol = pending.find('\n')) != std::string::npos) {
            std::string line = pending.substr(0, eol);
            pending.erase(0, eol + 1);
            std::string reply;
            {
                std::lock_guard<std::mutex> lock(mu_);
                reply = handler_.Execute(line, NowMs());
            }
            reply += "\n";
            // A short or failed send ends this client's session.
            if (::send(s.get(), reply.data(), static_cast<int>(reply.size()), 0) !=
                static_cast<int>(reply.size()))
                return;
        }
    }
}

} // namespace kq::vprinter
