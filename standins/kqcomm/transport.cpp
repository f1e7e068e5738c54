#include "standins/kqcomm/transport.h"

#include <winsock2.h>

#include <algorithm>

#include "base/win_handles.h"
#include "vprinter/protocol.h"

namespace kq::kqcomm {

namespace {

namespace vp = kq::vprinter;

constexpr DWORD kBusyWaitMs = 250;

class PipeTransport final : public Transport {
public:
    explicit PipeTransport(HANDLE pipe)
        : pipe_(pipe), readEvent_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

    bool Write(const uint8_t* data, uint32_t count, DWORD timeoutMs) override {
        Handle ev(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
        while (count > 0) {
            OVERLAPPED ov{};
            ov.hEvent = ev.get();
            DWORD done = 0;
            if (!::WriteFile(pipe_.get(), data, count, nullptr, &ov) &&
                ::GetLastError() != ERROR_IO_PENDING)
                return false;
            if (::WaitForSingleObject(ev.get(), timeoutMs) != WAIT_OBJECT_0) {
                ::CancelIoEx(pipe_.get(), &ov);
                ::GetOverlappedResult(pipe_.get(), &ov, &done, TRUE);
                return false;
            }
            if (!::GetOverlappedResult(pipe_.get(), &ov, &done, FALSE) || done == 0) return false;
            data += done;
            count -= done;
        }
        return true;
    }

    int ReadSome(uint8_t* buffer, uint32_t capacity, HANDLE stop) override {
        OVERLAPPED ov{};
        ov.hEvent = readEvent_.get();
        ::ResetEvent(readEvent_.get());
        DWORD done = 0;
        if (!::ReadFile(pipe_.get(), buffer, capacity, nullptr, &ov) &&
            ::GetLastError() != ERROR_IO_PENDING)
            return ::GetLastError() == ERROR_MORE_DATA ? Finish(ov) : -1;
        HANDLE waits[2] = {readEvent_.get(), stop};
        if (::WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0) {
            ::CancelIoEx(pipe_.get(), &ov);
            ::GetOverlappedResult(pipe_.get(), &ov, &done, TRUE);
            return 0;
        }
        return Finish(ov);
    }

private:
    int Finish(OVERLAPPED& ov) {
        DWORD done = 0;
        if (!::GetOverlappedResult(pipe_.get(), &ov, &done, TRUE) &&
            ::GetLastError() != ERROR_MORE_DATA)
            return -1;
        return done > 0 ? static_cast<int>(done) : -1;
    }

    FileHandle pipe_;
    Handle readEvent_;
};

class TcpTransport final : public Transport {
public:
    // `early`: what the printer sent before the connection was known to be taken.
    TcpTransport(SOCKET s, HANDLE ev, vp::Bytes early)
        : socket_(s), event_(ev), early_(std::move(early)) {}

    bool Write(const uint8_t* data, uint32_t count, DWORD timeoutMs) override {
        DWORD start = ::GetTickCount();
        while (count > 0) {
            int n = ::send(socket_.get(), reinterpret_cast<const char*>(data),
                           static_cast<int>(count), 0);
            if (n > 0) {
                data += n;
                count -= static_cast<uint32_t>(n);
                continue;
            }
            if (::WSAGetLastError() != WSAEWOULDBLOCK) return false;
            DWORD elapsed = ::GetTickCount() - start;
            if (timeoutMs != INFINITE && elapsed >= timeoutMs) return false;
            fd_set w;
            FD_ZERO(&w);
            FD_SET(socket_.get(), &w);
            timeval tv{0, 20000};
            ::select(0, nullptr, &w, nullptr, &tv);
        }
        return true;
    }

    int ReadSome(uint8_t* buffer, uint32_t capacity, HANDLE stop) override {
        if (!early_.empty()) {
            const std::size_t n = std::min<std::size_t>(capacity, early_.size());
            std::copy_n(early_.begin(), n, buffer);
            early_.erase(early_.begin(), early_.begin() + static_cast<std::ptrdiff_t>(n));
            return static_cast<int>(n);
        }
        // The event is set whenever data is waiting (again after a read that left some), so
        // the wait comes first: no read is spent on an empty socket.
        for (;;) {
            HANDLE waits[2] = {event_.get(), stop};
            DWORD w = ::WSAWaitForMultipleEvents(2, waits, FALSE, WSA_INFINITE, FALSE);
            if (w != WSA_WAIT_EVENT_0) return 0;
            WSANETWORKEVENTS events{};
            ::WSAEnumNetworkEvents(socket_.get(), event_.get(), &events);
            int n = ::recv(socket_.get(), reinterpret_cast<char*>(buffer),
                           static_cast<int>(capacity), 0);
            if (n > 0) return n;
            if (n == 0) return -1; // the printer closed the connection
            if (::WSAGetLastError() != WSAEWOULDBLOCK) return -1;
        }
    }

private:
    Socket socket_;
    Handle event_;
    vp::Bytes early_;
};

ConnectResult ConnectPipe(const PortAddress& address, DWORD, std::unique_ptr<Transport>& out) {
    std::wstring path = PipePath(address.name);
    HANDLE h = INVALID_HANDLE_VALUE;
    // The printer offers its next instance shortly after a client leaves, and
    // for a moment there may be none at all; busy beyond that means another
    // client holds the port. WaitNamedPipeW cannot be trusted to wait (Wine
    // answers at once), so the wait is a short polling loop.
    const ULONGLONG deadline = ::GetTickCount64() + kBusyWaitMs;
    for (;;) {
        h = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                          FILE_FLAG_OVERLAPPED, nullptr);
        if (h != INVALID_HANDLE_VALUE) break;
        const DWORD e = ::GetLastError();
        const bool missing = e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND;
        if (!missing && e != ERROR_PIPE_BUSY) return ConnectResult::Failed;
        if (::GetTickCount64() >= deadline)
            return missing ? ConnectResult::NotFound : ConnectResult::InUse;
        ::Sleep(10);
    }
    DWORD mode = PIPE_READMODE_BYTE;
    ::SetNamedPipeHandleState(h, &mode, nullptr, nullptr);
    out = std::make_unique<PipeTransport>(h);
    return ConnectResult::Ok;
}

// Whether the printer took the connection. One held by another host answers
// a new connection with the busy block, or closes it without a word, and reads
// nothing from it; one that takes it answers a real-time status request. The
// request goes out at once and the first of these that arrives decides, so the
// verdict does not depend on how soon a loaded printer gets round to it. A
// printer that stays silent for waitMs has taken the connection. What it sent
// unasked before its answer is kept in `early` for the reader.
ConnectResult Verdict(SOCKET s, DWORD waitMs, vp::Bytes& early) {
    const vp::Bytes ask = vp::EncodeRealTimeStatusRequest(1);
    if (::send(s, reinterpret_cast<const char*>(ask.data()), static_cast<int>(ask.size()), 0) !=
        static_cast<int>(ask.size()))
        return ::WSAGetLastError() == WSAECONNRESET ? ConnectResult::NotFound
                                                    : ConnectResult::Failed;
    vp::Bytes got;
    std::size_t framed = 0;
    const DWORD start = ::GetTickCount();
    for (;;) {
        while (framed < got.size()) {
            vp::ReplyParse p = vp::ParseReply({got.data() + framed, got.size() - framed});
            if (p.state == vp::ParseState::NeedMore) break;
            if (p.state == vp::ParseState::Complete && p.reply.kind == vp::ReplyKind::Busy)
                return ConnectResult::InUse;
            if (p.state == vp::ParseState::Complete &&
                p.reply.kind == vp::ReplyKind::RealTimeStatus) {
                const auto at = got.begin() + static_cast<std::ptrdiff_t>(framed);
                got.erase(at, at + static_cast<std::ptrdiff_t>(p.consumed));
                early = std::move(got);
                return ConnectResult::Ok;
            }
            framed += p.consumed;
        }
        const DWORD elapsed = ::GetTickCount() - start;
        if (elapsed >= waitMs) break;
        const DWORD left = waitMs - elapsed;
        fd_set r;
        FD_ZERO(&r);
        FD_SET(s, &r);
        timeval tv{static_cast<long>(left / 1000), static_cast<long>((left % 1000) * 1000)};
        const int ready = ::select(0, &r, nullptr, nullptr, &tv);
        if (ready < 0) return ConnectResult::Failed;
        if (ready == 0) break;
        uint8_t buf[vp::kMaxBlockSize];
        const int n = ::recv(s, reinterpret_cast<char*>(buf), sizeof buf, 0);
        if (n == 0) return ConnectResult::InUse; // closed without answering
        if (n < 0) {
            const int e = ::WSAGetLastError();
            if (e == WSAECONNRESET || e == WSAECONNABORTED) return ConnectResult::NotFound;
            if (e != WSAEWOULDBLOCK) return ConnectResult::Failed;
            continue;
        }
        got.insert(got.end(), buf, buf + n);
    }
    early = std::move(got);
    return ConnectResult::Ok;
}

ConnectResult ConnectTcp(const PortAddress& address, DWORD timeoutMs,
                         std::unique_ptr<Transport>& out) {
    static const bool started = [] {
        WSADATA data;
        return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    if (!started) return ConnectResult::Failed;
    Socket s(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    if (!s) return ConnectResult::Failed;
    Handle ev(::WSACreateEvent());
    if (::WSAEventSelect(s.get(), ev.get(), FD_CONNECT | FD_READ | FD_CLOSE) != 0)
        return ConnectResult::Failed;
    BOOL noDelay = TRUE;
    ::setsockopt(s.get(), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay),
                 sizeof(noDelay));
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = ::htons(address.port);
    sa.sin_addr.s_addr = ::htonl(address.ipv4);
    if (::connect(s.get(), reinterpret_cast<const sockaddr*>(&sa), sizeof(sa)) != 0 &&
        ::WSAGetLastError() != WSAEWOULDBLOCK)
        return ConnectResult::NotFound;
    fd_set w, x;
    FD_ZERO(&w);
    FD_ZERO(&x);
    FD_SET(s.get(), &w);
    FD_SET(s.get(), &x);
    timeval tv{static_cast<long>(timeoutMs / 1000), static_cast<long>((timeoutMs % 1000) * 1000)};
    if (::select(0, nullptr, &w, &x, &tv) != 1 || !FD_ISSET(s.get(), &w))
        return ConnectResult::NotFound;
    int err = 0;
    int len = sizeof(err);
    ::getsockopt(s.get(), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&err), &len);
    if (err != 0) return ConnectResult::NotFound;
    vp::Bytes early;
    if (ConnectResult r = Verdict(s.get(), timeoutMs, early); r != ConnectResult::Ok) return r;
    out = std::make_unique<TcpTransport>(s.release(), ev.release(), std::move(early));
    return ConnectResult::Ok;
}

} // namespace

ConnectResult Connect(const PortAddress& address, DWORD connectTimeoutMs,
                      std::unique_ptr<Transport>& out) {
    out.reset();
    if (address.kind == PortAddress::Kind::Pipe) return ConnectPipe(address, connectTimeoutMs, out);
    // A printer that has just lost its client may still turn the next one away,
    // or not yet listen again; busy beyond that means another client holds it.
    ConnectResult r = ConnectTcp(address, connectTimeoutMs, out);
    auto again = [&r] { return r == ConnectResult::NotFound || r == ConnectResult::InUse; };
    for (DWORD waited = 0; again() && waited < kBusyWaitMs; waited += 50) {
        ::Sleep(50);
        r = ConnectTcp(address, connectTimeoutMs, out);
    }
    return r;
}

} // namespace kq::kqcomm
