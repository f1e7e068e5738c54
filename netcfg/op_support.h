#pragma once
// Pieces shared by the operation files: the main socket, the password check, the log-in
// sequence and the settle wait.

#include "netcfg/transport.h"

namespace kq::netcfg::ops {

// The operation's own UDP socket, closed on every path.
class MainSocket {
public:
    explicit MainSocket(bool broadcast) : s_(OpenSocket(broadcast)) {}
    ~MainSocket() { CloseSocket(s_); }
    MainSocket(const MainSocket&) = delete;
    MainSocket& operator=(const MainSocket&) = delete;
    explicit operator bool() const { return s_ != INVALID_SOCKET; }
    SOCKET get() const { return s_; }

private:
    SOCKET s_;
};

// 0, or -12 / -8 for a password the field cannot carry.
int CheckPassword(const char* password);

// MAC read, scheme probe, log-in: 0 or the failing step's code.
int BeginSession(SOCKET s, std::uint32_t address, const Mac* mac, const char* password);

// Ten steps of 500 ms; with `progress` the registered sink sees 110..119 before each step.
void SettleWait(bool progress);

// A result code other than 0 where 0 is required.
inline bool ResultOk() {
    return State().lastResult == kResultOk;
}

} // namespace kq::netcfg::ops
