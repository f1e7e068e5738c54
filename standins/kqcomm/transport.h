#pragma once
// One byte stream to the printer: a TCP connection or a named-pipe client.
// Reads and writes may run on different threads at once (the reader thread
// reads while callers write), so both kinds use overlapped/event I/O.

#include <windows.h>

#include <cstdint>
#include <memory>

#include "standins/kqcomm/port_address.h"

namespace kq::kqcomm {

enum class ConnectResult { Ok, NotFound, InUse, Failed };

class Transport {
public:
    virtual ~Transport() = default;
    // Writes all bytes; false on error or when timeoutMs passes.
    virtual bool Write(const uint8_t* data, uint32_t count, DWORD timeoutMs) = 0;
    // Waits for bytes or for `stop`. > 0 bytes read, 0 stopped, < 0 link lost.
    virtual int ReadSome(uint8_t* buffer, uint32_t capacity, HANDLE stop) = 0;
};

// Connects within connectTimeoutMs.
ConnectResult Connect(const PortAddress& address, DWORD connectTimeoutMs,
                      std::unique_ptr<Transport>& out);

} // namespace kq::kqcomm
