/*
 * Keeps the selected port and its open link for the KQComm exports, and passes the link's status
 * events on to the registered callbacks. SetPort completes and stores a descriptor; Open turns its
 * device path into an address, connects and starts a Link whose events carry the generation it was
 * opened under. Open and Close each advance generation_, so a loss or reconnection that belongs to
 * an older link is ignored, and a loss of the current link starts at most one reconnect thread,
 * which polls until a new link replaces the old one. mutex_ guards the shared state, but link I/O,
 * Stop and user callbacks run with it released, and clearing a callback waits until no delivery is
 * in progress.
 */
#include "standins/kqcomm/library.h"

#include <cwchar>
#include <vector>

#include "base/bounded.h"
#include "standins/kqcomm/port_store.h"
#include "vprinter/protocol.h"

namespace kq::kqcomm {

namespace vp = kq::vprinter;

// Reads a decimal value from 1 to 65535; anything else gives the protocol default. wcstoul stops
// at the first non-digit, so "9100x" gives 9100, while "0" and "70000" both give the default. A
// value too long for the buffer makes the call return the size it needs, which the n < 16 test
// rejects.
uint16_t DefaultTcpPort() {
    wchar_t buf[16];
    DWORD n = ::GetEnvironmentVariableW(L"KQCOMM_TCP_PORT", buf, 16);
    if (n > 0 && n < 16) {
        unsigned long v = std::wcstoul(buf, nullptr, 10);
        if (v > 0 && v < 65536) return static_cast<uint16_t>(v);
    }
    return vp::kDataTcpPort;
}

std::optional<PortAddress> AddressOf(const PortDescriptor& port) {
    return ParsePortAddress(FixedText(port.devicePath), DefaultTcpPort());
}

// Runs in three steps: an empty path is taken from the registered port that matches; failing that,
// one is built from the port name; and a TCP path is rewritten by FormatPortAddress, with
// DefaultTcpPort as the fallback port. It returns false when no step gives a parseable address.
bool CompleteDevicePath(PortDescriptor& port) {
    if (port.devicePath[0] == 0 && port.interfaceName[0] != 0) {
        PortDescriptor registered{};
        if (PortStore::Find(port, registered)) {
            CopyBounded(port.devicePath, FixedText(registered.devicePath));
            if (port.printerName[0] == 0)
                CopyBounded(port.printerName, FixedText(registered.printerName));
        }
    }
    std::wstring_view name = FixedText(port.portName);
    if (port.devicePath[0] == 0 && !name.empty()) {
        std::wstring text = (FixedText(port.interfaceName) == L"NET" ? L"tcp://" : L"pipe://kq/") +
                            std::wstring(name);
        if (ParsePortAddress(text, DefaultTcpPort()))
            CopyBounded(port.devicePath, std::wstring_view(text));
    }
    auto address = AddressOf(port);
    if (!address) return false;
    // A network path always carries its port, so every caller sees where it goes.
    if (address->kind == PortAddress::Kind::Tcp)
        CopyBounded(port.devicePath, std::wstring_view(FormatPortAddress(*address)));
    return true;
}

Library& Library::Instance() {
    static Library library;
    return library;
}

// The selection only changes which port the next Open connects to; an open, live link stays on its
// old port, because Open then returns kKqcOpenAccepted.
KQResult Library::SetPort(const PortDescriptor* port) {
    if (!port) return kBadArgument;
    PortDescriptor copy = *port;
    if (!CompleteDevicePath(copy)) return kBadArgument;
    std::lock_guard lock(mutex_);
    port_ = copy;
    selected_ = true;
    return kKqcOk;
}

// A null argument only asks whether a port is selected. Otherwise the caller's descriptor is
// completed in place, and when it has the selected port's key it also refreshes the stored copy.
KQResult Library::GetPort(PortDescriptor* port) {
    std::lock_guard lock(mutex_);
    if (!port) return selected_ ? kKqcOk : kNoPortSelected;
    if (!CompleteDevicePath(*port)) return kBadArgument;
    if (selected_ && PortKeyName(*port) == PortKeyName(port_)) port_ = *port;
    return kKqcOk;
}

KQResult Library::CurrentPort(PortDescriptor& out) {
    std::lock_guard lock(mutex_);
    if (!selected_) return kNoPortSelected;
    out = port_;
    return kKqcOk;
}

// Battery values use kind -1, which Deliver routes only to the battery callback. The lost handler
// carries the generation, so StartReconnect can tell the loss of an older link from the open
// one's.
LinkEvents Library::Events(uint64_t generation) {
    LinkEvents e;
    e.statusWord = [this](uint32_t v) { Deliver(kRawStatusWord, v); };
    e.secondStatus = [this](uint32_t v) { Deliver(kRawStatusSecond, v); };
    e.battery = [this](uint16_t v) { Deliver(-1, v); };
    e.lost = [this, generation] { LinkLost(generation); };
    return e;
}

void Library::LinkLost(uint64_t generation) {
    Deliver(kRawStatusLinkLost, 0);
    StartReconnect(generation);
}

namespace {

struct ReconnectStart {
    Library* library;
    uint64_t generation;
    HANDLE stop;
};

// The command that turns automatic status on, written again after a reconnect when the old
// connection had it on.
constexpr uint8_t kAutoStatusOnCommand[4] = {0x10, 0x14, 0x07, 0x01};

// Matches only a write of exactly these four bytes whose last byte is 0 (off) or 1 (on); the same
// bytes inside a longer write are not noted.
bool IsAutoStatusCommand(const void* data, uint32_t count, bool& on) {
    if (!data || count != 4) return false;
    const auto* b = static_cast<const uint8_t*>(data);
    if (b[0] != 0x10 || b[1] != 0x14 || b[2] != 0x07 || b[3] > 0x01) return false;
    on = b[3] == 0x01;
    return true;
}

} // namespace

void Library::StartReconnect(uint64_t generation) {
    std::lock_guard lock(mutex_);
    // Only the open port's own loss, and one reconnection at a time.
    if (generation != generation_ || !link_ || reconnect_) return;
    // A manual-reset event, so once StopReconnect sets it, every later wait in Reconnect sees it.
    reconnectStop_.reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!reconnectStop_) return;
    // The thread holds its own reference on this module, as a link's reader does.
    HMODULE self = nullptr;
    ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                         reinterpret_cast<LPCWSTR>(&Library::ReconnectMain), &self);
    // The thread owns this block and frees it through unique_ptr; when the thread cannot be
    // created, it is freed here along with the stop event and the module reference just taken.
    auto* start = new ReconnectStart{this, generation, reconnectStop_.get()};
    reconnect_.reset(::CreateThread(nullptr, 0, &Library::ReconnectMain, start, 0, nullptr));
    if (!reconnect_) {
        delete start;
        reconnectStop_.reset();
        if (self) ::FreeLibrary(self);
    }
}

// The handles are taken under the lock, so the thread's own cleanup in ReconnectMain then finds
// reconnect_ empty and leaves them alone. The join is skipped on the reconnect thread itself,
// which would otherwise wait for itself forever.
void Library::StopReconnect() {
    kq::Handle thread;
    kq::Handle stop;
    {
        std::lock_guard lock(mutex_);
        thread = std::move(reconnect_);
        stop = std::move(reconnectStop_);
    }
    if (!thread) return;
    ::SetEvent(stop.get());
    if (::GetThreadId(thread.get()) != ::GetCurrentThreadId())
        ::WaitForSingleObject(thread.get(), INFINITE);
}

// The GetModuleHandleExW below does not add a reference; FreeLibraryAndExitThread drops the one
// StartReconnect took, so the module is never unloaded while this thread is still running its
// code.
DWORD WINAPI Library::ReconnectMain(void* param) {
    std::unique_ptr<ReconnectStart> start(static_cast<ReconnectStart*>(param));
    Library& library = *start->library;
    library.Reconnect(start->generation, start->stop);
    bool again = false;
    uint64_t generation = 0;
    {
        std::lock_guard lock(library.mutex_);
        // Done by itself: the thread lets go of its own state (StopReconnect
        // took it away already when it ended the thread).
        if (library.reconnect_ &&
            ::GetThreadId(library.reconnect_.get()) == ::GetCurrentThreadId()) {
            library.reconnect_.reset();
            library.reconnectStop_.reset();
            // A new link that broke before this thread let go: its loss found
            // this thread still running, so the next try starts here.
            again = library.link_ && library.link_->Lost();
            generation = library.generation_;
        }
    }
    // Called after the lock is released, because StartReconnect takes mutex_ itself.
    if (again) library.StartReconnect(generation);
    HMODULE module = nullptr;
    ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                             GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         reinterpret_cast<LPCWSTR>(&Library::ReconnectMain), &module);
    if (module) ::FreeLibraryAndExitThread(module, 0);
    return 0;
}

// Each try waits kReconnectPollMs first. It ends when the stop event is set, when the generation
// has moved on, or when the port has no address; a connect or Start that fails only leads to
// another try.
void Library::Reconnect(uint64_t generation, HANDLE stop) {
    for (;;) {
        if (::WaitForSingleObject(stop, kReconnectPollMs) != WAIT_TIMEOUT) return;
        PortDescriptor port{};
        {
            std::lock_guard lock(mutex_);
            if (generation != generation_) return;
            port = port_;
        }
        auto address = AddressOf(port);
        if (!address) return;
        std::unique_ptr<Transport> transport;
        if (Connect(*address, kConnectTimeoutMs, transport) != ConnectResult::Ok) continue;
        // The new link reports under generation + 1, so its own later loss matches generation_
        // once it is installed below.
        auto link = std::make_shared<Link>(std::move(transport), Events(generation + 1));
        if (!link->Start()) continue;
        std::shared_ptr<Link> old;
        bool replay = false;
        {
            std::lock_guard lock(mutex_);
            // Checked again under the lock: a Close, Open or StopReconnect during the connect
            // means this link must not replace the current one.
            if (generation == generation_ && ::WaitForSingleObject(stop, 0) == WAIT_TIMEOUT) {
                old = std::move(link_);
                link_ = link;
                generation_ = generation + 1;
                // No status word has come over the new connection yet, so GetStatus reads 0 until
                // one arrives.
                lastStatus_ = 0;
                replay = autoStatus_;
                link.reset();
            }
        }
        if (link) { // the port was closed or opened anew meanwhile
            link->Stop();
            return;
        }
        old.reset(); // its reader thread ended when it reported the loss
        // The printer keeps automatic status per connection: switched on
        // again, its first status word reports the link as back.
        if (replay) {
            std::shared_ptr<Link> now;
            {
                std::lock_guard lock(mutex_);
                now = link_;
            }
            // The write runs without the lock, on a copy of link_ that Close cannot free in the
            // meantime.
            if (now) now->Write(kAutoStatusOnCommand, 4, kAnswerTimeoutMs);
        }
        return;
    }
}

void Library::NoteAutoStatus(const void* data, uint32_t count) {
    bool on = false;
    if (!IsAutoStatusCommand(data, count, on)) return;
    std::lock_guard lock(mutex_);
    autoStatus_ = on;
}

// The callbacks are copied under the lock and called without it, so a callback may call back into
// the library. inCallback_ counts the deliveries in progress for WaitCallbacksIdle, and a link
// loss resets the last status to 0.
void Library::Deliver(int kind, uint32_t value) {
    std::unique_lock lock(mutex_);
    if (kind == kRawStatusWord) lastStatus_ = value;
    if (kind == kRawStatusLinkLost) lastStatus_ = 0;
    auto raw = raw_;
    void* rawContext = rawContext_;
    auto status = statusProc_;
    void* statusContext = statusContext_;
    auto bat = batProc_;
    void* batContext = batContext_;
    ++inCallback_;
    callbackThread_ = ::GetCurrentThreadId();
    lock.unlock();
    uint32_t data = value;
    if (kind == -1) {
        if (bat) bat(static_cast<int32_t>(value), batContext);
    } else {
        if (raw) raw(kind, &data, rawContext);
        if (kind == kRawStatusWord && status) status(static_cast<int32_t>(value), statusContext);
    }
    lock.lock();
    if (--inCallback_ == 0) callbackThread_ = 0;
    idle_.notify_all();
}

// The caller passes mutex_ already held; the condition variable releases it while it waits and
// holds it again on return.
void Library::WaitCallbacksIdle(std::unique_lock<std::mutex>& lock) {
    if (callbackThread_ == ::GetCurrentThreadId()) return; // unregistering from inside a callback
    idle_.wait(lock, [&] { return inCallback_ == 0; });
}

// Only a null proc waits, so once the unregister returns the old proc is not called again, unless
// the unregister was made from inside a callback.
KQResult Library::RegisterStatusProc(StatusProc proc, void* context) {
    std::unique_lock lock(mutex_);
    if (!proc) WaitCallbacksIdle(lock);
    statusProc_ = proc;
    statusContext_ = context;
    return kKqcOk;
}

KQResult Library::RegisterBatStatusProc(BatteryStatusProc proc, void* context) {
    std::unique_lock lock(mutex_);
    if (!proc) WaitCallbacksIdle(lock);
    batProc_ = proc;
    batContext_ = context;
    return kKqcOk;
}

KQResult Library::RegisterRawStatus(RawStatusCallback callback, void* context) {
    std::unique_lock lock(mutex_);
    if (!callback) WaitCallbacksIdle(lock);
    raw_ = callback;
    rawContext_ = context;
    return kKqcOk;
}

// Pending input is purged first so that an old byte cannot answer the request. The loop then
// ignores every byte until one has (byte & 0x93) == 0x12, all within one total timeout: 0x16 and
// 0x1A match, 0x13 does not.
KQResult Library::AskStatus(Link& link) {
    link.Purge();
    vp::Bytes ask = vp::EncodeRealTimeStatusRequest(1);
    if (!link.Write(ask.data(), static_cast<uint32_t>(ask.size()), kAnswerTimeoutMs))
        return kLinkLost;
    DWORD start = ::GetTickCount();
    for (;;) {
        // Unsigned subtraction keeps elapsed right even when GetTickCount wraps.
        DWORD elapsed = ::GetTickCount() - start;
        if (elapsed >= kAnswerTimeoutMs) return kNoAnswer;
        uint8_t byte = 0;
        uint32_t n = 0;
        ReadResult r = link.Read(&byte, 1, n, kAnswerTimeoutMs - elapsed);
        if (r == ReadResult::Lost) return kLinkLost;
        if (r == ReadResult::Timeout) return kNoAnswer;
        if ((byte & 0x93) == 0x12) return kKqcOk;
    }
}

// The mode is ignored. A live link returns kKqcOpenAccepted; a lost one is replaced. The
// generation advances before connecting, so a late loss from the old link is ignored, and a
// connect that fails leaves link_ empty, so the other calls then report kNotOpen.
KQResult Library::Open(int32_t) {
    PortDescriptor port{};
    std::shared_ptr<Link> old;
    uint64_t generation = 0;
    {
        std::lock_guard lock(mutex_);
        if (!selected_) return kNoPortSelected;
        if (link_ && !link_->Lost()) return kKqcOpenAccepted;
        port = port_;
        old = std::move(link_);
        generation = ++generation_;
        autoStatus_ = false; // a new connection starts without automatic status
    }
    StopReconnect();
    if (old) old->Stop();
    old.reset();
    auto address = AddressOf(port);
    if (!address) return kBadArgument;
    std::unique_ptr<Transport> transport;
    switch (Connect(*address, kConnectTimeoutMs, transport)) {
    case ConnectResult::Ok:
        break;
    case ConnectResult::InUse:
        return kKqcPortInUse;
    case ConnectResult::NotFound:
        return kPortNotFound;
    case ConnectResult::Failed:
        return kLinkLost;
    }
    auto link = std::make_shared<Link>(std::move(transport), Events(generation));
    if (!link->Start()) return kLinkLost;
    std::lock_guard lock(mutex_);
    lastStatus_ = 0;
    link_ = std::move(link);
    generation_ = generation;
    return kKqcOk;
}

// Returns kNotOpen when nothing was open, but still advances the generation and stops any
// reconnect thread.
KQResult Library::Close() {
    std::shared_ptr<Link> link;
    {
        std::lock_guard lock(mutex_);
        link = std::move(link_);
        ++generation_; // a loss reported from now on is no longer the open port's
        autoStatus_ = false;
    }
    StopReconnect();
    if (!link) return kNotOpen;
    // Joined without the lock: the reader thread may be waiting for it to deliver a status.
    link->Stop();
    return kKqcOk;
}

// Close's result is ignored, so a port that is not open is simply opened.
KQResult Library::ReopenPort() {
    Close();
    return Open(1);
}

// Close comes first so that no reader thread delivers anything more; the waits then let any
// running callback finish before all three are cleared. Their contexts are left as they were.
KQResult Library::Terminate() {
    Close();
    std::unique_lock lock(mutex_);
    WaitCallbacksIdle(lock);
    raw_ = nullptr;
    statusProc_ = nullptr;
    batProc_ = nullptr;
    return kKqcOk;
}

// The link is copied out of link_ so that a Close on another thread cannot free it during the
// read; a negative timeout means kDefaultIoTimeoutMs.
KQResult Library::Read(void* buffer, uint32_t capacity, uint32_t* read, int32_t timeout) {
    if (read) *read = 0;
    if (!buffer || !read || capacity == 0) return kBadArgument;
    std::unique_lock lock(mutex_);
    if (!link_) return kNotOpen;
    std::shared_ptr<Link> link = link_;
    lock.unlock();
    DWORD wait = timeout < 0 ? kDefaultIoTimeoutMs : static_cast<DWORD>(timeout);
    uint32_t n = 0;
    switch (link->Read(static_cast<uint8_t*>(buffer), capacity, n, wait)) {
    case ReadResult::Data:
        *read = n;
        return kKqcOk;
    case ReadResult::Timeout:
        return kTimeout;
    case ReadResult::Lost:
        return kLinkLost;
    }
    return kLinkLost;
}

KQResult Library::Write(const void* data, uint32_t count, uint32_t* written, int32_t timeout) {
    if (written) *written = 0;
    // Zero bytes with a null pointer are allowed.
    if (!data && count > 0) return kBadArgument;
    std::unique_lock lock(mutex_);
    if (!link_) return kNotOpen;
    std::shared_ptr<Link> link = link_;
    lock.unlock();
    DWORD wait = timeout < 0 ? kDefaultIoTimeoutMs : static_cast<DWORD>(timeout);
    // A failed write is a lost link only when the link says so; otherwise it is a timeout.
    if (!link->Write(static_cast<const uint8_t*>(data), count, wait))
        return link->Lost() ? kLinkLost : kTimeout;
    if (written) *written = count;
    NoteAutoStatus(data, count);
    return kKqcOk;
}

// Returns the last status word the events delivered, and 0 after an open, a reconnect or a loss
// until the next word arrives.
KQResult Library::GetStatus(uint32_t* status) {
    if (!status) return kBadArgument;
    std::lock_guard lock(mutex_);
    if (!link_) return kNotOpen;
    if (link_->Lost()) return kLinkLost;
    *status = lastStatus_;
    return kKqcOk;
}

// The initialize command is followed by AskStatus, so success means the printer answered
// afterwards.
KQResult Library::Initialize() {
    std::unique_lock lock(mutex_);
    if (!link_) return kNotOpen;
    std::shared_ptr<Link> link = link_;
    lock.unlock();
    vp::Bytes init = vp::EncodeInitialize();
    if (!link->Write(init.data(), static_cast<uint32_t>(init.size()), kAnswerTimeoutMs))
        return kLinkLost;
    return AskStatus(*link);
}

KQResult Library::Purge() {
    std::lock_guard lock(mutex_);
    if (!link_) return kNotOpen;
    link_->Purge();
    return kKqcOk;
}

// Goes through Write, so it is not followed by a status request as Initialize is, and its timeout
// or loss result comes from Write.
KQResult Library::Reset() {
    KQResult r = Purge();
    if (r != kKqcOk) return r;
    vp::Bytes init = vp::EncodeInitialize();
    uint32_t written = 0;
    return Write(init.data(), static_cast<uint32_t>(init.size()), &written, kAnswerTimeoutMs);
}

KQResult Library::SetFlowCtrlForced(int32_t on) {
    flowCtrlForced = on ? 1 : 0;
    return kKqcOk;
}

// A port that resolves to the same formatted address as the open one is tested over that link. Any
// other port gets a temporary link with empty events, so its status reaches no callback.
KQResult Library::CommunicationTest(const PortDescriptor* port) {
    if (!port) return kBadArgument;
    PortDescriptor copy = *port;
    if (!CompleteDevicePath(copy)) return kBadArgument;
    auto address = AddressOf(copy);
    {
        std::unique_lock lock(mutex_);
        if (link_ && !link_->Lost()) {
            auto open = AddressOf(port_);
            // The port this library holds open is tested over its own link.
            if (open && FormatPortAddress(*open) == FormatPortAddress(*address)) {
                std::shared_ptr<Link> link = link_;
                lock.unlock();
                return AskStatus(*link);
            }
        }
    }
    std::unique_ptr<Transport> transport;
    switch (Connect(*address, kConnectTimeoutMs, transport)) {
    case ConnectResult::Ok:
        break;
    case ConnectResult::InUse:
        return kKqcPortInUse;
    case ConnectResult::NotFound:
        return kPortNotFound;
    case ConnectResult::Failed:
        return kLinkLost;
    }
    Link link(std::move(transport), LinkEvents{});
    if (!link.Start()) return kLinkLost;
    return AskStatus(link);
}

} // namespace kq::kqcomm
