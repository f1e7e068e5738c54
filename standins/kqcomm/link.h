#pragma once
// An open port: the transport, the reader thread that splits what the
// printer sends into status reports (handed to the callbacks on the reader
// thread) and data (kept for KQC_Read), and the link-lost state.

#include <windows.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "base/win_handles.h"
#include "standins/kqcomm/transport.h"

namespace kq::kqcomm {

// What the reader thread reports; called on the reader thread, no lock held.
struct LinkEvents {
    std::function<void(uint32_t)> statusWord;   // automatic status word
    std::function<void(uint32_t)> secondStatus; // second status value
    std::function<void(uint16_t)> battery;      // battery value
    std::function<void()> lost;                 // the link broke (not on Close)
};

enum class ReadResult { Data, Timeout, Lost };

class Link {
public:
    Link(std::unique_ptr<Transport> transport, LinkEvents events);
    ~Link();
    // Stops and joins the reader thread; waiting reads return Lost. Idempotent.
    void Stop();
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;

    bool Start();
    bool Write(const uint8_t* data, uint32_t count, DWORD timeoutMs);
    // Takes up to capacity bytes of whole replies, waiting up to timeoutMs for the first.
    ReadResult Read(uint8_t* buffer, uint32_t capacity, uint32_t& count, DWORD timeoutMs);
    void Purge();
    bool Lost() const;
    bool OnReaderThread() const { return ::GetCurrentThreadId() == threadId_; }

private:
    static DWORD WINAPI ThreadMain(void* self);
    void Run();
    void Dispatch(const uint8_t* data, std::size_t size);

    std::unique_ptr<Transport> transport_;
    LinkEvents events_;
    kq::Handle stop_;
    kq::Handle thread_;
    DWORD threadId_ = 0;
    std::mutex stopMutex_;
    mutable std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<uint8_t> data_;
    bool lost_ = false;
};

} // namespace kq::kqcomm
