/*
 * Runs a reader thread that pulls bytes from the transport, splits them into framed replies with
 * vp::ParseReply, and passes status, second-status and battery replies to the LinkEvents
 * callbacks. Everything else is queued in data_ for Read. Read waits on arrived_ under the slim
 * lock, and Dispatch, Stop and a transport failure each wake it. Stop sets the stop event, joins
 * the thread unless it runs on that thread, and marks lost_ so that waiting and later reads return
 * Lost. Write goes straight to the transport unless the link is lost.
 */
#include "standins/kqcomm/link.h"

#include <vector>

#include "vprinter/protocol.h"

namespace kq::kqcomm {

namespace vp = kq::vprinter;

Link::Link(std::unique_ptr<Transport> transport, LinkEvents events)
    : transport_(std::move(transport)), events_(std::move(events)),
      stop_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

// Stop runs before the stop event is closed because the reader thread waits on that event through
// ReadSome.
Link::~Link() {
    Stop();
    stop_.reset();
}

void Link::Stop() {
    std::unique_lock lock(stopMutex_);
    if (thread_) {
        ::SetEvent(stop_.get());
        // When Stop runs on the reader thread itself, for example from one of the LinkEvents
        // callbacks, waiting on its own thread handle would never return, so the join is skipped.
        if (!OnReaderThread()) ::WaitForSingleObject(thread_.get(), INFINITE);
        thread_.reset();
    }
    {
        std::lock_guard dataLock(mutex_);
        // Setting lost_ here makes every later Read return Lost once the queue is empty, and makes
        // every Write fail, even though the thread ended without a loss report.
        lost_ = true;
    }
    ::WakeAllConditionVariable(&arrived_);
}

bool Link::Start() {
    // The thread holds its own reference on this module so that the library
    // cannot be unmapped under it; it drops it with FreeLibraryAndExitThread.
    HMODULE self = nullptr;
    ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                         reinterpret_cast<LPCWSTR>(&Link::ThreadMain), &self);
    // CreateThread fills threadId_, which OnReaderThread compares against.
    thread_.reset(::CreateThread(nullptr, 0, &Link::ThreadMain, this, 0, &threadId_));
    // If no thread was created, no thread will drop the module reference taken above, so it is
    // released here.
    if (!thread_ && self) ::FreeLibrary(self);
    return thread_.valid();
}

DWORD WINAPI Link::ThreadMain(void* self) {
    static_cast<Link*>(self)->Run();
    HMODULE module = nullptr;
    ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                             GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         reinterpret_cast<LPCWSTR>(&Link::ThreadMain), &module);
    // UNCHANGED_REFCOUNT takes no second reference. FreeLibraryAndExitThread drops the one from
    // Start and ends the thread in one call, so no code of this module runs after it may be
    // unloaded.
    if (module) ::FreeLibraryAndExitThread(module, 0);
    return 0;
}

void Link::Run() {
    vp::Bytes pending;
    uint8_t buf[4096];
    for (;;) {
        int n = transport_->ReadSome(buf, sizeof buf, stop_.get());
        // A stop requested through Stop sends no loss report, because Stop sets lost_ itself.
        if (n == 0) return; // closed by us
        if (n < 0) {
            {
                std::lock_guard lock(mutex_);
                lost_ = true;
            }
            ::WakeAllConditionVariable(&arrived_);
            // The lost callback runs only after lost_ is set and readers are woken, so a handler
            // that reads or writes already sees the link as lost.
            if (events_.lost) events_.lost();
            return;
        }
        // pending carries a partly received reply over to the next ReadSome.
        pending.insert(pending.end(), buf, buf + n);
        std::size_t pos = 0;
        while (pos < pending.size()) {
            std::span<const uint8_t> rest(pending.data() + pos, pending.size() - pos);
            vp::ReplyParse p = vp::ParseReply(rest);
            if (p.state == vp::ParseState::NeedMore) {
                // Unframed bytes could hold back data forever; an incomplete block never exceeds
                // this.
                if (rest.size() < vp::kMaxBlockSize) break;
                // Once the unparsed rest reaches kMaxBlockSize bytes without completing a block,
                // all of it is passed on as data.
                p.state = vp::ParseState::Invalid;
                p.consumed = rest.size();
            }
            if (p.state == vp::ParseState::Complete) {
                switch (p.reply.kind) {
                case vp::ReplyKind::AutoStatus:
                    if (events_.statusWord) events_.statusWord(p.reply.status.Value());
                    break;
                case vp::ReplyKind::SecondStatus:
                    if (events_.secondStatus) events_.secondStatus(p.reply.value);
                    break;
                case vp::ReplyKind::Battery:
                    if (events_.battery) events_.battery(static_cast<uint16_t>(p.reply.value));
                    break;
                default:
                    // Any other complete reply goes to Read whole, with its framing bytes.
                    Dispatch(rest.data(), p.consumed);
                }
            } else {
                // Bytes that frame nothing are still the printer's data.
                Dispatch(rest.data(), p.consumed);
            }
            pos += p.consumed;
        }
        // Only consumed bytes are erased, so an incomplete reply left by the break stays at the
        // front.
        pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(pos));
    }
}

void Link::Dispatch(const uint8_t* data, std::size_t size) {
    {
        std::lock_guard lock(mutex_);
        data_.insert(data_.end(), data, data + size);
    }
    ::WakeAllConditionVariable(&arrived_);
}

bool Link::Write(const uint8_t* data, uint32_t count, DWORD timeoutMs) {
    if (Lost()) return false;
    return transport_->Write(data, count, timeoutMs);
}

ReadResult Link::Read(uint8_t* buffer, uint32_t capacity, uint32_t& count, DWORD timeoutMs) {
    count = 0;
    std::unique_lock lock(mutex_);
    // The deadline is fixed once, so early wake-ups do not stretch the total wait. A timeout of 0
    // returns at once unless data is already queued.
    const ULONGLONG deadline = ::GetTickCount64() + timeoutMs;
    while (data_.empty() && !lost_) {
        const ULONGLONG now = ::GetTickCount64();
        if (now >= deadline) break;
        ::SleepConditionVariableSRW(&arrived_, mutex_.get(), static_cast<DWORD>(deadline - now), 0);
    }
    // Data queued before a loss is still handed out; Lost is returned only when the queue is
    // empty.
    if (data_.empty()) return lost_ ? ReadResult::Lost : ReadResult::Timeout;
    while (count < capacity && !data_.empty()) {
        buffer[count++] = data_.front();
        data_.pop_front();
    }
    return ReadResult::Data;
}

void Link::Purge() {
    std::lock_guard lock(mutex_);
    // Only queued data is dropped; bytes of a partly received reply held in Run's pending buffer
    // remain.
    data_.clear();
}

bool Link::Lost() const {
    std::lock_guard lock(mutex_);
    return lost_;
}

} // namespace kq::kqcomm
