#pragma once
// An open port: the transport, the reader thread that splits what the
// printer sends into status reports (handed to the callbacks on the reader
// thread) and data (kept for KQC_Read), and the link-lost state.

#include <windows.h>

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
    // The platform's slim lock and condition variable: under Wine a wake-up through them needs
    // no round trip to the wineserver, unlike the threads library's semaphore-based ones, and
    // every reply the reader thread hands over wakes the caller once.
    class SlimLock {
    public:
        void lock() { ::AcquireSRWLockExclusive(&lock_); }
        void unlock() { ::ReleaseSRWLockExclusive(&lock_); }
        SRWLOCK* get() { return &lock_; }

    private:
        SRWLOCK lock_ = SRWLOCK_INIT;
    };
    mutable SlimLock mutex_;
    CONDITION_VARIABLE arrived_ = CONDITION_VARIABLE_INIT;
    std::deque<uint8_t> data_;
    bool lost_ = false;
};

} // namespace kq::kqcomm
