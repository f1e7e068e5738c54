/*
 * Keeps one virtual printer's state and the conversation of each connected client. Printer guards
 * status, settings and link counters with mu_, and the print interpreter with its held print data
 * with printMu_; a status change can stop printing, and held data is replayed when it clears.
 * Print-side calls change the interpreter under printMu_, release it, then call Deliver, which
 * collects finished receipts under deliverMu_ and hands them to the hooks. Session splits each
 * client's bytes into print data for Printer::Print and requests, answering or holding them.
 * Answers queue with due times that TakeOutput releases. ShouldClose reports once the printer's
 * epoch moves.
 */
#include "vprinter/printer.h"

#include <algorithm>
#include <chrono>

#include "vprinter/test_page.h"

namespace kq::vprinter {

namespace {
// Each logged byte costs three characters (two hex digits and a space), so at most 21845 bytes fit
// before LogReceived stops adding.
constexpr std::size_t kReceivedLogLimit = 64 * 1024; // hex characters kept
// Per session; Handle drops any further request beyond this count without an answer.
constexpr std::size_t kHeldLimit = 256;              // requests held while busy
// Bound on Printer::held_ while stopped; data beyond it is only counted in lostBytes_ and reported
// as a note when printing resumes.
constexpr std::size_t kReceiveBuffer = 1024 * 1024;  // print data kept while printing stops
} // namespace

// The checks run in a fixed order, so when several bits are set the earliest one names the cause:
// cover open plus paper end gives "cover open".
const char* StopCause(const StatusWord& s) {
    using namespace status_bit;
    if (s.b[0] & kCoverOpen) return "cover open";
    if (s.b[2] & kPaperEnd) return "paper end";
    if (s.b[1] & kMechanical) return "mechanical error";
    if (s.b[1] & kCutter) return "cutter error";
    if (s.b[1] & kUnrecoverable) return "unrecoverable error";
    if (s.b[1] & kAutoRecoverable) return "recoverable error";
    if (s.b[0] & kOffline) return "offline";
    return nullptr;
}

CounterReading SteadyCounter() {
    // Ticks are steady_clock nanoseconds, so perSecond is 1e9 and ticks / perSecond gives seconds.
    const auto t = std::chrono::steady_clock::now().time_since_epoch();
    return {static_cast<std::uint64_t>(std::chrono::nanoseconds(t).count()), 1'000'000'000u};
}

// An n outside 1..4 leaves v at 0, so the answer carries only the fixed bits.
std::uint8_t RealTimeStatusByte(const StatusWord& s, std::uint8_t n) {
    using namespace status_bit;
    std::uint8_t v = 0;
    switch (n) {
    case 1: // printer: drawer pin, offline
        v = s.b[0] & (0x04 | kOffline);
        break;
    case 2: // offline cause
        if (s.b[0] & kCoverOpen) v |= 0x04;
        if (s.b[0] & kFeedButton) v |= 0x08;
        if (s.b[2] & kPaperEnd) v |= 0x20;
        if (s.b[1] & (kMechanical | kCutter | kUnrecoverable | kAutoRecoverable)) v |= 0x40;
        break;
    case 3: // error cause
        v = s.b[1] & (kMechanical | kCutter | kUnrecoverable | kAutoRecoverable);
        break;
    case 4: // paper sensors
        if (s.b[2] & kPaperNearEnd) v |= 0x0C;
        if (s.b[2] & kPaperEnd) v |= 0x60;
        break;
    }
    // The fixed bits make every result pass IsRealTimeLead in protocol.cpp: n = 4 with only paper
    // end gives v = 0x60, and (0x60 & ~0x93) | 0x12 = 0x72.
    return static_cast<std::uint8_t>((v & ~0x93) | 0x12);
}

// ---- Printer ----------------------------------------------------------------

Printer::Printer(PrinterConfig config, PrinterSettings settings, std::uint32_t restartMs,
                 PersistFn persist, PrintHooks hooks, StoredGraphics graphics)
    : config_(std::move(config)), persist_(std::move(persist)), restartMs_(restartMs),
      hooks_(std::move(hooks)),
      interp_(ResolveSetup(config_.print, settings),
              config_.print.graphicsBytes ? config_.print.graphicsBytes : 384 * 1024) {
    // The initializer list already read the `settings` parameter to build the interpreter's first
    // setup, so it is moved only here; graphics memory there is 384 KiB unless configured.
    s_.settings = std::move(settings);
    s_.battery = config_.battery;
    interp_.SetGraphics(std::move(graphics));
}

// Holds mu_ to the end of the enclosing scope; only the methods up to the print side use it, and
// those take printMu_ instead.
#define KQ_LOCKED std::lock_guard<std::mutex> lock(mu_)

// mu_ is released before printMu_ is taken because FollowStatus reads the status through Get,
// which takes mu_; Deliver then hands out a receipt the stop may have ended.
void Printer::SetStatus(const StatusWord& s) {
    {
        KQ_LOCKED;
        s_.status = s.Normalized();
        Changed();
    }
    {
        std::lock_guard<std::mutex> lock(printMu_);
        FollowStatus();
    }
    Deliver();
}
// No Changed() here: ReportChanges never sends extended status, so sessions send it only when a
// client asks.
void Printer::SetExtended(const ExtendedStatus& e) {
    KQ_LOCKED;
    s_.extended = e;
    for (auto& f : s_.extended.flags)
        f &= 0x3F;
}
void Printer::SetSecondStatus(std::uint32_t v) {
    KQ_LOCKED;
    s_.second = v;
    Changed();
}
void Printer::SetBattery(std::uint16_t v) {
    KQ_LOCKED;
    s_.battery = v;
    Changed();
}
// Read by Queue at each answer, so a new delay applies to answers queued from now on.
void Printer::SetDelay(std::uint32_t ms) {
    KQ_LOCKED;
    s_.delayMs = ms;
}
void Printer::SetRefuse(bool on) {
    KQ_LOCKED;
    s_.refuse = on;
}
// Sessions hold non-real-time requests while this is set; TakeOutput answers them once it clears.
void Printer::SetBusy(bool on) {
    KQ_LOCKED;
    s_.busy = on;
    Changed();
}
// The epoch bump makes ShouldClose true for every session connected now; LinkUp stays false until
// Restore.
void Printer::Drop() {
    KQ_LOCKED;
    dropped_ = true;
    ++s_.epoch;
    Changed();
}
void Printer::Restore() {
    KQ_LOCKED;
    // downUntil_ is cleared too, so Restore also ends a restart's down time early.
    dropped_ = false;
    downUntil_ = 0;
}
// Restart at now 1000 with restartMs_ 3000 keeps LinkUp false until 4000.
void Printer::Restart(Millis now, std::optional<std::uint32_t> ms) {
    {
        KQ_LOCKED;
        downUntil_ = now + ms.value_or(restartMs_);
        ++s_.epoch;
        ++restarts_;
        s_.busy = false;
        Changed();
    }
    // Called after mu_ is released, since PrintPowerOn reads settings through Get and then takes
    // printMu_.
    PrintPowerOn();
}
void Printer::SetRestartMs(std::uint32_t ms) {
    KQ_LOCKED;
    restartMs_ = ms;
}

Printer::Snapshot Printer::Get() const {
    KQ_LOCKED;
    return s_;
}

bool Printer::LinkUp(Millis now) const {
    KQ_LOCKED;
    return !dropped_ && now >= downUntil_;
}

std::uint64_t Printer::Generation() const {
    KQ_LOCKED;
    return generation_;
}

std::string Printer::Received(bool clear) {
    KQ_LOCKED;
    std::string r = received_;
    // Clearing also forgets the first initialize, so the next ESC @ starts a new measurement.
    if (clear) {
        received_.clear();
        firstInitialize_.reset();
    }
    return r;
}

void Printer::SetCounter(CounterFn counter) {
    KQ_LOCKED;
    counter_ = std::move(counter);
}

CounterReading Printer::ReadCounter() const {
    KQ_LOCKED;
    return counter_();
}

void Printer::NoteInitialize(const CounterReading& arrived) {
    KQ_LOCKED;
    if (!firstInitialize_) firstInitialize_ = arrived;
}

std::optional<CounterReading> Printer::FirstInitialize() const {
    KQ_LOCKED;
    return firstInitialize_;
}

void Printer::LogReceived(std::span<const std::uint8_t> bytes) {
    KQ_LOCKED;
    for (auto b : bytes) {
        // The first byte that would pass the limit ends logging; it and everything after stay
        // unlogged until Received(true).
        if (received_.size() + 3 > kReceivedLogLimit) break;
        received_ += HexBytes(std::span<const std::uint8_t>(&b, 1));
        received_ += ' ';
    }
}

int Printer::Clients() const {
    KQ_LOCKED;
    return clients_;
}
void Printer::ClientAttached(int delta) {
    KQ_LOCKED;
    clients_ += delta;
}
std::uint32_t Printer::Restarts() const {
    KQ_LOCKED;
    return restarts_;
}

std::optional<std::uint8_t> Printer::MemorySwitch(std::uint8_t n) const {
    KQ_LOCKED;
    auto it = s_.settings.memorySwitches.find(n);
    // A switch missing from the settings does not exist; the session turns that into an NG reply.
    if (it == s_.settings.memorySwitches.end()) return std::nullopt;
    return it->second;
}

std::optional<std::uint32_t> Printer::Customize(std::uint16_t id) const {
    KQ_LOCKED;
    auto it = s_.settings.customize.find(id);
    if (it == s_.settings.customize.end()) return std::nullopt;
    return it->second;
}

// The new settings are stored before they are taken over, so a failed store
// leaves the printer exactly as it was.
bool Printer::WriteMemorySwitch(std::uint8_t n, std::uint8_t value) {
    KQ_LOCKED;
    // An unknown switch is refused, not added, so writes never create switches.
    if (!s_.settings.memorySwitches.count(n)) return false;
    PrinterSettings next = s_.settings;
    next.memorySwitches[n] = value;
    // Without a persist function the change is kept only in memory.
    if (persist_ && !persist_(config_.name, next)) return false;
    s_.settings = std::move(next);
    return true;
}

// Settings are stored as in WriteMemorySwitch, but mu_ is released before RefreshSetup, which
// reads settings through Get and then takes printMu_.
bool Printer::WriteCustomize(std::uint16_t id, std::uint32_t value) {
    {
        KQ_LOCKED;
        if (!s_.settings.customize.count(id)) return false;
        PrinterSettings next = s_.settings;
        next.customize[id] = value;
        if (persist_ && !persist_(config_.name, next)) return false;
        s_.settings = std::move(next);
    }
    // Paper width and print density apply from the next receipt on.
    RefreshSetup();
    return true;
}

PrintCounters Printer::Counters() const {
    KQ_LOCKED;
    return s_.settings.counters;
}

void Printer::ClearCounters() {
    KQ_LOCKED;
    s_.settings.counters = {};
    // The result of the store is ignored; the counters are cleared in memory either way.
    if (persist_) persist_(config_.name, s_.settings);
}

void Printer::Count(const PrintCounters& more) {
    KQ_LOCKED;
    s_.settings.counters.testPrints += more.testPrints;
    s_.settings.counters.cuts += more.cuts;
    s_.settings.counters.drawerKicks += more.drawerKicks;
    if (persist_) persist_(config_.name, s_.settings);
}

#undef KQ_LOCKED

// ---- print side ------------------------------------------------------------------

void Printer::RefreshSetup() {
    // Settings are copied under mu_ first and printMu_ taken afterwards, never nested, following
    // the lock order of printer.h.
    const PrinterSettings settings = Get().settings;
    std::lock_guard<std::mutex> lock(printMu_);
    interp_.SetSetup(ResolveSetup(config_.print, settings));
}

PrintSetup Printer::CurrentSetup() const {
    std::lock_guard<std::mutex> lock(printMu_);
    return interp_.NextSetup();
}

// Acts only on transitions: a new stop cause ends the current receipt once, and when the cause
// clears, held data is replayed in arrival order.
void Printer::FollowStatus() {
    const char* cause = StopCause(Get().status);
    if (cause && !stopped_) {
        stopped_ = true;
        interp_.EndReceipt(ReceiptEnd::Stopped, cause);
    } else if (!cause && stopped_) {
        stopped_ = false;
        if (lostBytes_ > 0) {
            // The loss note is placed at the offset of the first held item, or 0 when nothing was
            // held; 300 lost bytes read "300 bytes of print data lost: ...".
            interp_.AddNote(held_.empty() ? 0 : held_.front().offset,
                            std::to_string(lostBytes_) +
                                " bytes of print data lost: the receive buffer was full "
                                "while printing was stopped");
            lostBytes_ = 0;
        }
        // held_ is emptied before the replay, so the queue and its byte count start fresh.
        std::deque<Held> held;
        held.swap(held_);
        heldBytes_ = 0;
        for (const auto& h : held) {
            if (h.jobEnd)
                interp_.EndJob();
            else
                interp_.Feed(h.bytes, h.offset);
        }
    }
}

void Printer::Print(std::span<const std::uint8_t> bytes, std::uint64_t offset, Millis now) {
    {
        std::lock_guard<std::mutex> lock(printMu_);
        // Set even while stopped, so Tick measures the pause from the last arrival.
        lastData_ = now;
        // Status changes since the last call take effect before these bytes decide whether to
        // print or wait.
        FollowStatus();
        if (!stopped_) {
            interp_.Feed(bytes, offset);
        } else if (heldBytes_ + bytes.size() <= kReceiveBuffer) {
            held_.push_back({Bytes(bytes.begin(), bytes.end()), offset, false});
            heldBytes_ += bytes.size();
        } else {
            lostBytes_ += bytes.size();
        }
    }
    Deliver();
}

void Printer::TestPrint(std::uint8_t test, std::uint64_t offset, Millis now) {
    const TestPrintKind kind = TestPrintOf(test);
    // Unsupported tests only add a note to the receipt and are not counted.
    if (kind == TestPrintKind::None) {
        {
            std::lock_guard<std::mutex> lock(printMu_);
            interp_.AddNote(offset, "GS ( A test " + std::to_string(test) +
                                        ": not supported (2 settings, 3 settings and pattern)");
        }
        Deliver();
        return;
    }
    // Counted before printing; the page goes through Print, so while printing is stopped it is
    // held like client data.
    Count(PrintCounters{1, 0, 0});
    const Bytes page = TestPageBytes(config_, Get().settings, CurrentSetup(), kind);
    Print(page, offset, now);
}

void Printer::EndJob() {
    {
        std::lock_guard<std::mutex> lock(printMu_);
        // While stopped, a job-end marker is queued so the job ends at its place among the held
        // data; it counts toward neither heldBytes_ nor the buffer limit.
        if (stopped_)
            held_.push_back({{}, 0, true});
        else
            interp_.EndJob();
    }
    Deliver();
}

void Printer::Tick(Millis now) {
    {
        std::lock_guard<std::mutex> lock(printMu_);
        FollowStatus();
        // With lastData_ 10,000 and pauseMs 1000, the receipt ends at the first Tick at now ≥
        // 11,000; nothing ends while stopped.
        if (!stopped_ && interp_.ReceiptInProgress() && now >= lastData_ + config_.print.pauseMs)
            interp_.EndReceipt(ReceiptEnd::JobEnd);
    }
    Deliver();
}

void Printer::FinishReceipt() {
    {
        std::lock_guard<std::mutex> lock(printMu_);
        // While stopped the stop itself has already ended the receipt.
        if (!stopped_) interp_.EndReceipt(ReceiptEnd::JobEnd);
    }
    Deliver();
}

void Printer::PrintPowerOn() {
    // Read before printMu_ is taken, following the lock order.
    const PrinterSettings settings = Get().settings;
    {
        std::lock_guard<std::mutex> lock(printMu_);
        // A restart empties the receive buffer, like switching the printer off and on.
        held_.clear();
        heldBytes_ = 0;
        lostBytes_ = 0;
        // Resolved again so that customize values written before the restart apply.
        interp_.SetSetup(ResolveSetup(config_.print, settings));
        interp_.PowerOn();
        // Cleared and then checked again, so an error still reported at power-on stops printing
        // anew.
        stopped_ = false;
        FollowStatus();
    }
    Deliver();
}

void Printer::Deliver() {
    // deliverMu_ is held throughout so two threads cannot hand receipts to the hooks out of order;
    // printMu_ is held only while taking the results.
    std::lock_guard<std::mutex> order(deliverMu_);
    std::vector<Receipt> receipts;
    std::optional<StoredGraphics> graphics;
    PrintInterpreter::Counts counts;
    {
        std::lock_guard<std::mutex> lock(printMu_);
        receipts = interp_.TakeReceipts();
        if (interp_.TakeGraphicsChanged()) graphics = interp_.Graphics();
        counts = interp_.TakeCounts();
    }
    // Counted outside printMu_, and only when something happened, so quiet calls store nothing.
    if (counts.cuts || counts.drawerKicks) Count(PrintCounters{0, counts.cuts, counts.drawerKicks});
    if (graphics && hooks_.storeGraphics) hooks_.storeGraphics(*graphics);
    for (auto& r : receipts)
        if (hooks_.receipt) hooks_.receipt(std::move(r));
}

// ---- Session ----------------------------------------------------------------

Session::Session(Printer& printer, Millis) : printer_(printer) {
    // Only drops and restarts after connecting close this session, and only later changes are
    // reported.
    epoch_ = printer_.Get().epoch;
    seenGeneration_ = printer_.Generation();
    printer_.ClientAttached(1);
}

Session::~Session() {
    // Ends the connection's job; while printing is stopped this queues a job-end marker.
    printer_.EndJob();
    printer_.ClientAttached(-1);
}

// The splitter keeps at most one command header of an unfinished command, so
// a client that sends an endless one cannot grow memory.
void Session::OnReceive(std::span<const std::uint8_t> bytes, Millis now) {
    // Read before the bytes are taken in: printing them may take a while.
    const CounterReading arrived = printer_.ReadCounter();
    // Compared after feeding: if the splitter counted any initialize in these bytes, the arrival
    // time read before them is noted.
    const std::uint64_t initializes = splitter_.Initializes();
    printer_.LogReceived(bytes);
    splitter_.Feed(bytes, [&](const CommandSplitter::Item& item) {
        if (item.kind == CommandSplitter::Item::Kind::Print) {
            printer_.Print(item.bytes, item.offset, now);
        } else {
            // Kept so that a test print lands at its own place in the stream.
            requestOffset_ = item.offset;
            Handle(item.request, now);
        }
    });
    if (splitter_.Initializes() != initializes) printer_.NoteInitialize(arrived);
}

void Session::Handle(const Request& r, Millis now) {
    const bool busy = printer_.Get().busy;
    // Real-time requests are answered at once; others wait while the printer is busy or earlier
    // requests still wait, keeping their order.
    if (!IsRealTime(r) && (busy || !held_.empty())) {
        if (held_.size() < kHeldLimit) held_.push_back(r);
        return;
    }
    Answer(r, now);
}

void Session::Queue(Bytes b, Millis now, bool answer) {
    const auto snap = printer_.Get();
    // Refusing drops every byte, answers and unsolicited reports alike.
    if (snap.refuse) return;
    Millis due = answer ? now + snap.delayMs : now;
    // Keep the order in which the printer produced its bytes.
    if (!out_.empty()) due = std::max(due, out_.back().due);
    out_.push_back({due, std::move(b)});
}

void Session::ReportChanges(bool force) {
    if (!autoStatus_) return;
    const auto snap = printer_.Get();
    const Millis now = 0; // unsolicited reports are never delayed
    // The sent values start empty, so the first check after switching on always sends; `force`
    // sends all of them.
    if (force || sentStatus_ != snap.status) {
        Queue(EncodeStatusWord(snap.status), now, false);
        sentStatus_ = snap.status;
    }
    if (force || sentSecond_ != snap.second) {
        Queue(EncodeSecondStatus(snap.second), now, false);
        sentSecond_ = snap.second;
    }
    if (printer_.Config().hasBattery && (force || sentBattery_ != snap.battery)) {
        Queue(EncodeBattery(snap.battery), now, false);
        sentBattery_ = snap.battery;
    }
}

void Session::Answer(const Request& r, Millis now) {
    const auto& c = printer_.Config();
    switch (r.kind) {
    case RequestKind::RealTimeStatus:
        // Computed from the current status, not from what automatic reports last sent.
        Queue(EncodeRealTimeStatus(RealTimeStatusByte(printer_.Get().status, r.arg)), now, true);
        break;
    case RequestKind::AutoStatus:
        switch (static_cast<AutoStatusMode>(r.arg)) {
        case AutoStatusMode::Off:
            autoStatus_ = false;
            break;
        case AutoStatusMode::On:
            autoStatus_ = true;
            // Switching on reports the current state at once, not only later changes.
            ReportChanges(true);
            break;
        case AutoStatusMode::SecondStatus:
            Queue(EncodeSecondStatus(printer_.Get().second), now, true);
            break;
        case AutoStatusMode::Extended:
            Queue(EncodeExtendedStatus(printer_.Get().extended), now, true);
            break;
        case AutoStatusMode::Battery:
            // Without a battery the request gets no reply.
            if (c.hasBattery) Queue(EncodeBattery(printer_.Get().battery), now, true);
            break;
        }
        break;
    case RequestKind::Initialize:
    // Nothing to answer; the splitter counts initializes itself.
    case RequestKind::PrintData:
        break;
    case RequestKind::TestPrint:
        printer_.TestPrint(r.arg, requestOffset_, now);
        break;
    case RequestKind::TransmitStatus: {
        // GS r 1: the paper sensors; GS r 2: the drawer (as 10 04 4 and 10 04 1).
        const std::uint8_t n = r.arg == 1 || r.arg == '1' ? 4 : r.arg == 2 || r.arg == '2' ? 1 : 0;
        if (n) Queue(EncodeRealTimeStatus(RealTimeStatusByte(printer_.Get().status, n)), now, true);
        break;
    }
    case RequestKind::Identity: {
        const auto f = static_cast<IdentityField>(r.arg);
        std::string text;
        switch (f) {
        case IdentityField::Firmware:
            text = c.firmware;
            break;
        case IdentityField::Manufacturer:
            text = c.manufacturer;
            break;
        case IdentityField::TypeName:
            text = c.typeName;
            break;
        case IdentityField::SerialNumber:
            text = c.serial;
            break;
        case IdentityField::Language:
            text = c.language;
            break;
        case IdentityField::ProductName:
            text = c.productName;
            break;
        case IdentityField::ModelId:
            text = c.model;
            break;
        case IdentityField::InterfaceUnit:
            text = c.interfaceUnit;
            break;
        case IdentityField::ProductId:
            text = std::to_string(c.productId);
            break;
        case IdentityField::MacAddress:
            text = c.mac;
            break;
        case IdentityField::Bluetooth:
            text.assign(1, c.bluetooth ? '1' : '0');
            break;
        }
        // Unknown fields get an empty text, so a client never waits in vain.
        Queue(EncodeIdentity(f, text), now, true);
        break;
    }
    case RequestKind::Setting:
        AnswerSetting(r, now);
        break;
    }
}

void Session::AnswerSetting(const Request& r, Millis now) {
    const auto& d = r.data;
    auto ack = [&](bool ok) { Queue(EncodeAck(r.fn, ok), now, true); };
    switch (r.fn) {
    case SettingFn::Enter:
        // Any other data switches setting mode off, even when it was on.
        settingMode_ = d == Bytes{'I', 'N'};
        ack(settingMode_);
        break;
    case SettingFn::Leave: {
        if (!settingMode_ || d != Bytes{'O', 'U', 'T'}) {
            ack(false);
            break;
        }
        settingMode_ = false;
        ack(true);
        // New settings take effect through a restart, as on the real device.
        if (wroteSettings_) {
            // The session closes only after the ack has been taken from out_, see ShouldClose.
            closeAfterFlush_ = true;
            printer_.Restart(now);
        }
        break;
    }
    case SettingFn::WriteMemorySwitch: {
        // Nine bytes: switch number, then one character per bit, low bit first; '0' clears, '1'
        // sets, '2' keeps. From 0x0F, '1','0' and six '2' give 0x0D.
        auto cur = d.size() == 9 ? printer_.MemorySwitch(d[0]) : std::nullopt;
        bool ok = settingMode_ && cur.has_value();
        std::uint8_t v = cur.value_or(0);
        for (int i = 0; ok && i < 8; ++i) {
            if (d[1 + i] == '0')
                v &= static_cast<std::uint8_t>(~(1u << i));
            else if (d[1 + i] == '1')
                v |= static_cast<std::uint8_t>(1u << i);
            else if (d[1 + i] != '2')
                ok = false;
        }
        ok = ok && printer_.WriteMemorySwitch(d[0], v);
        wroteSettings_ |= ok;
        ack(ok);
        break;
    }
    case SettingFn::ReadMemorySwitch:
        // A valid read of an unknown switch answers with an NG block; a wrong length gets an NG
        // ack.
        if (d.size() == 1)
            Queue(EncodeMemorySwitch(d[0], printer_.MemorySwitch(d[0])), now, true);
        else
            ack(false);
        break;
    case SettingFn::WriteCustomize: {
        bool ok = settingMode_ && d.size() == 6;
        if (ok) {
            const std::uint16_t id = static_cast<std::uint16_t>(d[0] | (d[1] << 8));
            // Little-endian id then value, as EncodeWriteCustomize builds them: 03 00 02 00 00 00
            // gives id 3, value 2. The top byte is widened first so that bytes of 0x80 and above
            // are not shifted into the sign bit of an int.
            const std::uint32_t v = d[2] | (d[3] << 8) | (d[4] << 16) | (std::uint32_t(d[5]) << 24);
            ok = printer_.WriteCustomize(id, v);
        }
        wroteSettings_ |= ok;
        ack(ok);
        break;
    }
    case SettingFn::ReadCustomize:
        if (d.size() == 2) {
            const std::uint16_t id = static_cast<std::uint16_t>(d[0] | (d[1] << 8));
            Queue(EncodeCustomize(id, printer_.Customize(id)), now, true);
        } else {
            ack(false);
        }
        break;
    case SettingFn::Restart:
        // The ack is queued before the restart bumps the epoch, and closeAfterFlush_ keeps the
        // link open until it has been taken.
        ack(true);
        closeAfterFlush_ = true;
        printer_.Restart(now);
        break;
    default:
        ack(false);
        break;
    }
}

Bytes Session::TakeOutput(Millis now) {
    // Ticking here ends paused receipts even when no data arrives.
    printer_.Tick(now);
    if (!held_.empty() && !printer_.Get().busy) {
        std::deque<Request> held;
        held.swap(held_);
        for (const auto& r : held)
            Answer(r, now);
    }
    const auto gen = printer_.Generation();
    // ReportChanges compares against what it last sent, so a change it does not report, such as
    // busy, queues nothing.
    if (gen != seenGeneration_) {
        seenGeneration_ = gen;
        ReportChanges(false);
    }
    Bytes out;
    // Due times never decrease along out_, so stopping at the first item not due keeps the order.
    while (!out_.empty() && out_.front().due <= now) {
        out.insert(out.end(), out_.front().bytes.begin(), out_.front().bytes.end());
        out_.pop_front();
    }
    return out;
}

bool Session::ShouldClose() const {
    if (printer_.Get().epoch == epoch_) return false;
    // After a drop or restart the session closes at once, unless it asked for the restart itself,
    // in which case it waits for its queued bytes to be taken.
    return !closeAfterFlush_ || out_.empty();
}

} // namespace kq::vprinter
