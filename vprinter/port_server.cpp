#include "vprinter/port_server.h"

#include <ws2tcpip.h>

#include "base/error_text.h"
#include "base/text.h"

namespace kq::vprinter {

Millis NowMs() {
    return ::GetTickCount64();
}

namespace {

class SocketLink : public Link {
public:
    explicit SocketLink(Socket s) : s_(std::move(s)) {}
    int Receive(std::uint8_t* buf, int cap, DWORD timeoutMs) override {
        fd_set rd;
        FD_ZERO(&rd);
        FD_SET(s_.get(), &rd);
        timeval tv{static_cast<long>(timeoutMs / 1000), static_cast<long>(timeoutMs % 1000) * 1000};
        int r = ::select(0, &rd, nullptr, nullptr, &tv);
        if (r == 0) return 0;
        if (r < 0) return -1;
        int n = ::recv(s_.get(), reinterpret_cast<char*>(buf), cap, 0);
        return n > 0 ? n : -1;
    }
    bool Send(const Bytes& b) override {
        std::size_t off = 0;
        while (off < b.size()) {
            int n = ::send(s_.get(), reinterpret_cast<const char*>(b.data()) + off,
                           static_cast<int>(b.size() - off), 0);
            if (n <= 0) return false;
            off += static_cast<std::size_t>(n);
        }
        return true;
    }

private:
    Socket s_;
};

// The server end of a connected pipe instance. Reads stay pending across
// Receive calls, because an overlapped read cannot be taken back cheaply.
class PipeLink : public Link {
public:
    explicit PipeLink(HANDLE pipe)
        : pipe_(pipe), readEvent_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)),
          writeEvent_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    ~PipeLink() override {
        if (pending_) {
            ::CancelIo(pipe_);
            DWORD n = 0;
            ::GetOverlappedResult(pipe_, &readOv_, &n, TRUE);
        }
    }
    int Receive(std::uint8_t* buf, int cap, DWORD timeoutMs) override {
        if (!pending_) {
            readOv_ = {};
            readOv_.hEvent = readEvent_.get();
            DWORD n = 0;
            if (::ReadFile(pipe_, buf_, sizeof buf_, &n, &readOv_)) return Deliver(buf, cap, n);
            if (::GetLastError() != ERROR_IO_PENDING) return -1;
            pending_ = true;
        }
        if (::WaitForSingleObject(readEvent_.get(), timeoutMs) != WAIT_OBJECT_0) return 0;
        pending_ = false;
        DWORD n = 0;
        if (!::GetOverlappedResult(pipe_, &readOv_, &n, FALSE)) return -1;
        return Deliver(buf, cap, n);
    }
    bool Send(const Bytes& b) override {
        OVERLAPPED ov{};
        ov.hEvent = writeEvent_.get();
        DWORD n = 0;
        if (!::WriteFile(pipe_, b.data(), static_cast<DWORD>(b.size()), &n, &ov)) {
            if (::GetLastError() != ERROR_IO_PENDING) return false;
            // A client that stops reading must not hang the printer.
            if (::WaitForSingleObject(writeEvent_.get(), 5000) != WAIT_OBJECT_0) {
                ::CancelIo(pipe_);
                ::GetOverlappedResult(pipe_, &ov, &n, TRUE);
                return false;
            }
            if (!::GetOverlappedResult(pipe_, &ov, &n, FALSE)) return false;
        }
        return n == b.size();
    }

private:
    int Deliver(std::uint8_t* buf, int cap, DWORD n) {
        if (n == 0) return 0;
        int m = std::min<int>(cap, static_cast<int>(n));
        std::copy_n(buf_, m, buf); // buf_ is as large as every caller's buffer
        return m;
    }

    HANDLE pipe_;
    Handle readEvent_, writeEvent_;
    OVERLAPPED readOv_{};
    bool pending_ = false;
    std::uint8_t buf_[4096];
};

} // namespace

PortServer::PortServer(Printer& printer, PortConfig port)
    : printer_(printer), port_(std::move(port)),
      connectEvent_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

PortServer::~PortServer() {
    Stop();
}

bool PortServer::Start(std::string& error) {
    if (!Listen(&error)) return false;
    thread_ = std::thread([this] { Run(); });
    return true;
}

void PortServer::Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    CloseListener();
}

bool PortServer::Listen(std::string* error) {
    if (port_.kind == PortConfig::Kind::Tcp) {
        if (listener_) return true;
        Socket s(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port_.tcpPort);
        ::inet_pton(AF_INET, port_.address.c_str(), &a.sin_addr);
        // A connection the printer closed itself may linger in TIME_WAIT on
        // this address; without this the port could not be reopened at once.
        BOOL yes = TRUE;
        ::setsockopt(s.get(), SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&yes),
                     sizeof yes);
        if (!s || ::bind(s.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            ::listen(s.get(), 1) != 0) {
            if (error)
                *error = port_.device + ": cannot listen on " + port_.address + ":" +
                         std::to_string(port_.tcpPort) + " (" +
                         ErrorWithWords(::WSAGetLastError()) + ")";
            return false;
        }
        listener_ = std::move(s);
        return true;
    }
    if (pipe_) return true;
    const std::wstring path = Utf8ToWide(port_.pipePath);
    pipe_.reset(::CreateNamedPipeW(
        path.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
        PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr));
    if (!pipe_) {
        if (error)
            *error = port_.device + ": cannot create " + port_.pipePath + " (" +
                     ErrorWithWords(::GetLastError()) + ")";
        return false;
    }
    connectPending_ = false;
    return true;
}

void PortServer::CloseListener() {
    listener_.reset();
    if (pipe_) {
        if (connectPending_) {
            ::CancelIo(pipe_.get());
            DWORD n = 0;
            ::GetOverlappedResult(pipe_.get(), &connectOv_, &n, TRUE);
            connectPending_ = false;
        }
        // Closing without DisconnectNamedPipe lets the client still read the
        // last answers (an acknowledgement before a restart) that are in the pipe.
        pipe_.reset();
    }
}

std::unique_ptr<Link> PortServer::Accept(DWORD timeoutMs) {
    if (listener_) {
        fd_set rd;
        FD_ZERO(&rd);
        FD_SET(listener_.get(), &rd);
        timeval tv{0, static_cast<long>(timeoutMs) * 1000};
        if (::select(0, &rd, nullptr, nullptr, &tv) <= 0) return nullptr;
        Socket c(::accept(listener_.get(), nullptr, nullptr));
        if (!c) return nullptr;
        BOOL yes = TRUE;
        ::setsockopt(c.get(), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&yes),
                     sizeof yes);
        return std::make_unique<SocketLink>(std::move(c));
    }
    if (!pipe_) return nullptr;
    if (!connectPending_) {
        connectOv_ = {};
        connectOv_.hEvent = connectEvent_.get();
        ::ResetEvent(connectEvent_.get());
        if (::ConnectNamedPipe(pipe_.get(), &connectOv_))
            return std::make_unique<PipeLink>(pipe_.get());
        DWORD e = ::GetLastError();
        if (e == ERROR_PIPE_CONNECTED) return std::make_unique<PipeLink>(pipe_.get());
        if (e != ERROR_IO_PENDING) {
            CloseListener(); // recreated on the next round
            return nullptr;
        }
        connectPending_ = true;
    }
    if (::WaitForSingleObject(connectEvent_.get(), timeoutMs) != WAIT_OBJECT_0) return nullptr;
    connectPending_ = false;
    DWORD n = 0;
    if (!::GetOverlappedResult(pipe_.get(), &connectOv_, &n, FALSE) &&
        ::GetLastError() != ERROR_PIPE_CONNECTED) {
        CloseListener();
        return nullptr;
    }
    return std::make_unique<PipeLink>(pipe_.get());
}

void PortServer::Run() {
    while (!stop_) {
        if (!printer_.LinkUp(NowMs())) {
            CloseListener();
            ::Sleep(10);
            continue;
        }
        if (!Listen(nullptr)) {
            ::Sleep(100);
            continue;
        }
        std::unique_ptr<Link> link = Accept(50);
        if (!link) continue;
        // One client at a time: the TCP listener stays open to turn others
        // away; the one pipe instance is taken by this client.
        Serve(*link);
        // A drop or restart closes the TCP port before the client sees its
        // link end: a client that reconnects at once is refused, not taken into
        // the backlog of a listener about to close (and then reset). The pipe
        // is the link's own handle, closed after it.
        if (port_.kind == PortConfig::Kind::Tcp && !printer_.LinkUp(NowMs())) CloseListener();
        link.reset();
        if (port_.kind == PortConfig::Kind::Pipe) CloseListener();
    }
}

bool PortServer::Knocking() {
    if (!listener_) return false;
    fd_set rd;
    FD_ZERO(&rd);
    FD_SET(listener_.get(), &rd);
    timeval tv{0, 0};
    return ::select(0, &rd, nullptr, nullptr, &tv) > 0;
}

void PortServer::TurnAway() {
    Socket c(::accept(listener_.get(), nullptr, nullptr));
    if (!c) return;
    const Bytes busy = EncodeBusy();
    ::send(c.get(), reinterpret_cast<const char*>(busy.data()), static_cast<int>(busy.size()), 0);
    // A graceful close, so that the block arrives ahead of the end of stream.
    ::shutdown(c.get(), SD_SEND);
}

void PortServer::Serve(Link& link) {
    Session session(printer_, NowMs());
    // A connection may complete after the link went down (the port closes only
    // on the next round); the session took the epoch after that drop and would
    // never see it, so such a client is closed here without an answer. Checked
    // after the session exists: a drop from now on changes its epoch.
    if (!printer_.LinkUp(NowMs())) return;
    std::uint8_t buf[4096];
    while (!stop_) {
        // The link is read once more before a newcomer is turned away: a client
        // that left before the newcomer connected has its end of stream queued by then.
        const bool knocking = printer_.LinkUp(NowMs()) && Knocking();
        int n = link.Receive(buf, sizeof buf, knocking ? 0 : 10);
        if (n < 0) break;
        if (n > 0)
            session.OnReceive(std::span<const std::uint8_t>(buf, n), NowMs());
        else if (knocking)
            TurnAway();
        Bytes out = session.TakeOutput(NowMs());
        if (!out.empty() && !link.Send(out)) break;
        if (session.ShouldClose()) break;
    }
}

} // namespace kq::vprinter
