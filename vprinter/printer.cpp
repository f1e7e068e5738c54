#include "vprinter/printer.h"

#include <algorithm>

namespace kq::vprinter {

namespace {
constexpr std::size_t kReceivedLogLimit = 64 * 1024; // hex characters kept
constexpr std::size_t kInputLimit = 4096;            // unparsed bytes kept per session
constexpr std::size_t kHeldLimit = 256;              // requests held while busy
} // namespace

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
    return static_cast<std::uint8_t>((v & ~0x93) | 0x12);
}

// ---- Printer ----------------------------------------------------------------

Printer::Printer(PrinterConfig config, PrinterSettings settings, std::uint32_t restartMs,
                 PersistFn persist)
    : config_(std::move(config)), persist_(std::move(persist)), restartMs_(restartMs) {
    s_.settings = std::move(settings);
    s_.battery = config_.battery;
}

#define KQ_LOCKED std::lock_guard<std::mutex> lock(mu_)

void Printer::SetStatus(const StatusWord& s) {
    KQ_LOCKED;
    s_.status = s.Normalized();
    Changed();
}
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
void Printer::SetDelay(std::uint32_t ms) {
    KQ_LOCKED;
    s_.delayMs = ms;
}
void Printer::SetRefuse(bool on) {
    KQ_LOCKED;
    s_.refuse = on;
}
void Printer::SetBusy(bool on) {
    KQ_LOCKED;
    s_.busy = on;
    Changed();
}
void Printer::Drop() {
    KQ_LOCKED;
    dropped_ = true;
    ++s_.epoch;
    Changed();
}
void Printer::Restore() {
    KQ_LOCKED;
    dropped_ = false;
    downUntil_ = 0;
}
void Printer::Restart(Millis now, std::optional<std::uint32_t> ms) {
    KQ_LOCKED;
    downUntil_ = now + ms.value_or(restartMs_);
    ++s_.epoch;
    ++restarts_;
    s_.busy = false;
    Changed();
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
    if (clear) received_.clear();
    return r;
}

void Printer::LogReceived(std::span<const std::uint8_t> bytes) {
    KQ_LOCKED;
    for (auto b : bytes) {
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
    if (!s_.settings.memorySwitches.count(n)) return false;
    PrinterSettings next = s_.settings;
    next.memorySwitches[n] = value;
    if (persist_ && !persist_(config_.name, next)) return false;
    s_.settings = std::move(next);
    return true;
}

bool Printer::WriteCustomize(std::uint16_t id, std::uint32_t value) {
    KQ_LOCKED;
    if (!s_.settings.customize.count(id)) return false;
    PrinterSettings next = s_.settings;
    next.customize[id] = value;
    if (persist_ && !persist_(config_.name, next)) return false;
    s_.settings = std::move(next);
    return true;
}

#undef KQ_LOCKED

// ---- Session ----------------------------------------------------------------

Session::Session(Printer& printer, Millis) : printer_(printer) {
    epoch_ = printer_.Get().epoch;
    seenGeneration_ = printer_.Generation();
    printer_.ClientAttached(1);
}

Session::~Session() {
    printer_.ClientAttached(-1);
}

void Session::OnReceive(std::span<const std::uint8_t> bytes, Millis now) {
    printer_.LogReceived(bytes);
    in_.insert(in_.end(), bytes.begin(), bytes.end());
    Process(now);
    // A client that sends an endless unfinished command cannot grow memory.
    if (in_.size() > kInputLimit) in_.clear();
}

void Session::Process(Millis now) {
    for (;;) {
        RequestParse p = ParseRequest(in_);
        if (p.state == ParseState::NeedMore) break;
        in_.erase(in_.begin(), in_.begin() + static_cast<std::ptrdiff_t>(p.consumed));
        if (p.state != ParseState::Complete || p.request.kind == RequestKind::PrintData) continue;
        const bool busy = printer_.Get().busy;
        if (!IsRealTime(p.request) && (busy || !held_.empty())) {
            if (held_.size() < kHeldLimit) held_.push_back(std::move(p.request));
            continue;
        }
        Answer(p.request, now);
    }
}

void Session::Queue(Bytes b, Millis now, bool answer) {
    const auto snap = printer_.Get();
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
        Queue(EncodeRealTimeStatus(RealTimeStatusByte(printer_.Get().status, r.arg)), now, true);
        break;
    case RequestKind::AutoStatus:
        switch (static_cast<AutoStatusMode>(r.arg)) {
        case AutoStatusMode::Off:
            autoStatus_ = false;
            break;
        case AutoStatusMode::On:
            autoStatus_ = true;
            ReportChanges(true);
            break;
        case AutoStatusMode::SecondStatus:
            Queue(EncodeSecondStatus(printer_.Get().second), now, true);
            break;
        case AutoStatusMode::Extended:
            Queue(EncodeExtendedStatus(printer_.Get().extended), now, true);
            break;
        case AutoStatusMode::Battery:
            if (c.hasBattery) Queue(EncodeBattery(printer_.Get().battery), now, true);
            break;
        }
        break;
    case RequestKind::Initialize:
    case RequestKind::PrintData:
        break;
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
            closeAfterFlush_ = true;
            printer_.Restart(now);
        }
        break;
    }
    case SettingFn::WriteMemorySwitch: {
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
        if (d.size() == 1)
            Queue(EncodeMemorySwitch(d[0], printer_.MemorySwitch(d[0])), now, true);
        else
            ack(false);
        break;
    case SettingFn::WriteCustomize: {
        bool ok = settingMode_ && d.size() == 6;
        if (ok) {
            const std::uint16_t id = static_cast<std::uint16_t>(d[0] | (d[1] << 8));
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
    if (!held_.empty() && !printer_.Get().busy) {
        std::deque<Request> held;
        held.swap(held_);
        for (const auto& r : held)
            Answer(r, now);
    }
    const auto gen = printer_.Generation();
    if (gen != seenGeneration_) {
        seenGeneration_ = gen;
        ReportChanges(false);
    }
    Bytes out;
    while (!out_.empty() && out_.front().due <= now) {
        out.insert(out.end(), out_.front().bytes.begin(), out_.front().bytes.end());
        out_.pop_front();
    }
    return out;
}

bool Session::ShouldClose() const {
    if (printer_.Get().epoch == epoch_) return false;
    return !closeAfterFlush_ || out_.empty();
}

} // namespace kq::vprinter
