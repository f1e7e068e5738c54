#pragma once
// One virtual printer and the conversation with one connected client. Pure
// and thread-safe: the transports feed received bytes in and send what comes
// out; the control channel changes the printer's state. Time is passed in as
// milliseconds of a monotonic clock so that tests can drive it.

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>

#include "vprinter/config.h"
#include "vprinter/print_commands.h"
#include "vprinter/print_interp.h"
#include "vprinter/protocol.h"

namespace kq::vprinter {

using Millis = std::uint64_t;

// A reading of a counter that every process of the machine shares (main.cpp:
// the performance counter), so that another program can place a printer event
// on its own time line. Ticks, not a converted time: nothing is rounded away.
struct CounterReading {
    std::uint64_t ticks = 0;
    std::uint64_t perSecond = 0;
};
using CounterFn = std::function<CounterReading()>;
// The default counter: std::chrono::steady_clock in nanoseconds.
CounterReading SteadyCounter();

// Stores the settings durably; false when they could not be stored.
using PersistFn = std::function<bool(const std::string& name, const PrinterSettings&)>;

// Where printed receipts and stored graphics go (main.cpp: pictures and files).
// Called without the printer's locks held, on the thread that finished them.
struct PrintHooks {
    std::function<void(Receipt&&)> receipt;
    std::function<void(const StoredGraphics&)> storeGraphics;
};

// Why printing stops while the status word reports it (nullptr: it does not).
const char* StopCause(const StatusWord& s);

class Printer {
public:
    Printer(PrinterConfig config, PrinterSettings settings, std::uint32_t restartMs,
            PersistFn persist, PrintHooks hooks = {}, StoredGraphics graphics = {});

    const PrinterConfig& Config() const { return config_; }

    // What the control channel changes.
    void SetStatus(const StatusWord& s);
    void SetExtended(const ExtendedStatus& e);
    void SetSecondStatus(std::uint32_t v);
    void SetBattery(std::uint16_t v);
    void SetDelay(std::uint32_t ms);
    void SetRefuse(bool on);
    void SetBusy(bool on);
    void Drop(); // link down until Restore
    void Restore();
    void Restart(Millis now, std::optional<std::uint32_t> ms = {}); // down for a while
    void SetRestartMs(std::uint32_t ms);

    struct Snapshot {
        StatusWord status;
        ExtendedStatus extended;
        std::uint32_t second = 0;
        std::uint16_t battery = 0;
        std::uint32_t delayMs = 0;
        bool refuse = false;
        bool busy = false;
        std::uint64_t epoch = 0; // changes whenever the link is dropped
        PrinterSettings settings;
    };
    Snapshot Get() const;

    // Whether a client may connect now.
    bool LinkUp(Millis now) const;
    // Bumped on every change a connected session may have to report.
    std::uint64_t Generation() const;

    // Bytes received from clients, hex, bounded; `clear` empties the log.
    std::string Received(bool clear);
    void LogReceived(std::span<const std::uint8_t> bytes);
    int Clients() const;
    void ClientAttached(int delta);
    std::uint32_t Restarts() const;
    // When the first initialize (1B 40) arrived since the start or the last
    // Received(true), on the counter set here (default SteadyCounter); none before.
    void SetCounter(CounterFn counter);
    CounterReading ReadCounter() const;
    void NoteInitialize(const CounterReading& arrived); // kept unless one is noted already
    std::optional<CounterReading> FirstInitialize() const;

    // Settings access for sessions. Writes persist at once; false = refused.
    std::optional<std::uint8_t> MemorySwitch(std::uint8_t n) const;
    std::optional<std::uint32_t> Customize(std::uint16_t id) const;
    bool WriteMemorySwitch(std::uint8_t n, std::uint8_t value);
    bool WriteCustomize(std::uint16_t id, std::uint32_t value);

    // Test prints, cuts and drawer kicks so far (kept with the settings).
    PrintCounters Counters() const;
    void ClearCounters();

    // Print side. Print data from a session; `offset` is its place in the
    // connection's stream. While the status word reports an error, printing
    // stops: the receipt in progress ends and new data waits (bounded) until
    // the error is gone.
    void Print(std::span<const std::uint8_t> bytes, std::uint64_t offset, Millis now);
    // GS ( A: the printer prints its own test page (test_page.h) into the
    // print data at `offset` and counts it; a test it does not carry out is
    // noted in the receipt.
    void TestPrint(std::uint8_t test, std::uint64_t offset, Millis now);
    // The connection ended.
    void EndJob();
    // Ends the job when the host paused longer than the configured pause.
    void Tick(Millis now);
    // Ends the receipt in progress now, as a pause would.
    void FinishReceipt();
    PrintSetup CurrentSetup() const;

private:
    void Changed() { ++generation_; }
    // Under printMu_: stops or resumes printing as the status word says.
    void FollowStatus();
    // Hands finished receipts and changed graphics to the hooks (no lock held).
    void Deliver();
    void PrintPowerOn();
    void RefreshSetup();
    // Adds to the counters and stores them (a failed store keeps counting).
    void Count(const PrintCounters& more);

    const PrinterConfig config_;
    PersistFn persist_;
    mutable std::mutex mu_;
    Snapshot s_;
    std::uint32_t restartMs_;
    bool dropped_ = false;
    Millis downUntil_ = 0;
    std::uint64_t generation_ = 0;
    std::string received_;
    CounterFn counter_ = SteadyCounter;
    std::optional<CounterReading> firstInitialize_;
    int clients_ = 0;
    std::uint32_t restarts_ = 0;

    // Print side, guarded by printMu_ (taken after deliverMu_ and before mu_, never inside it).
    struct Held {
        Bytes bytes;
        std::uint64_t offset = 0;
        bool jobEnd = false;
    };
    PrintHooks hooks_;
    std::mutex deliverMu_; // receipts reach the hooks in the order they were finished
    mutable std::mutex printMu_;
    PrintInterpreter interp_;
    std::deque<Held> held_;
    std::size_t heldBytes_ = 0;
    std::uint64_t lostBytes_ = 0;
    bool stopped_ = false;
    Millis lastData_ = 0;
};

// The conversation with one client, from connect to disconnect.
class Session {
public:
    Session(Printer& printer, Millis now);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    void OnReceive(std::span<const std::uint8_t> bytes, Millis now);
    void Handle(const Request& r, Millis now);
    // Bytes due for sending at `now` (answers, automatic status).
    Bytes TakeOutput(Millis now);
    // The link is to be closed (dropped or restarted, once the last answer went out).
    bool ShouldClose() const;
    bool InSettingMode() const { return settingMode_; }

private:
    void Answer(const Request& r, Millis now);
    void AnswerSetting(const Request& r, Millis now);
    void Queue(Bytes b, Millis now, bool answer);
    void ReportChanges(bool force);

    Printer& printer_;
    std::uint64_t epoch_;
    CommandSplitter splitter_;
    std::deque<Request> held_;        // requests waiting while the printer is busy
    std::uint64_t requestOffset_ = 0; // of the request being handled, in the stream
    struct Out {
        Millis due;
        Bytes bytes;
    };
    std::deque<Out> out_;
    bool autoStatus_ = false;
    bool settingMode_ = false;
    bool wroteSettings_ = false;
    bool closeAfterFlush_ = false;
    std::uint64_t seenGeneration_ = 0;
    std::optional<StatusWord> sentStatus_;
    std::optional<std::uint32_t> sentSecond_;
    std::optional<std::uint16_t> sentBattery_;
};

// Real-time status byte n (1..4) computed from the status word.
std::uint8_t RealTimeStatusByte(const StatusWord& s, std::uint8_t n);

} // namespace kq::vprinter
