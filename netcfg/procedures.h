#pragma once
// The network-settings procedures: complete, patient sequences of ZTS operations that read a
// printer interface's settings (by address or by MAC), find an interface, and change its
// settings, following it to its new address. They hold no window: progress positions (0..1000)
// and diagnostic lines go to a sink the caller chooses, and every wait runs on the library's
// clock (netcfg/transport.h, CurrentClock), so tests run them in scaled time.
//
// Each procedure starts Windows Sockets itself and cleans it up on every path (the count is the
// process's, so a caller that keeps its own start-up keeps its sockets open).
//
// One procedure at a time per module state, as for the operations they call.

#include <cstdint>
#include <string>
#include <string_view>

namespace kq::netcfg {

// The settings text record shared with the IP-settings dialog. Texts are 8-bit and terminated.
struct SettingsText {
    std::uint16_t method = 0; // 0x0004 automatic, 0x8000 fixed
    char address[16] = {};
    char mask[16] = {};
    char gateway[16] = {};
    char location[255] = {};
    char admin[255] = {};
    char password[255] = {};
    char newPassword[255] = {};
    char serial[80] = {};
};

// Results of the change procedures (and 0 / 2 of the read procedures).
inline constexpr int kProcDone = 0;
inline constexpr int kProcFailed = 2;
inline constexpr int kProcPasswordPlain = 10000;  // an operation answered -8
inline constexpr int kProcPasswordHashed = 10001; // an operation answered -12

// The one mapping of an operation's result to a procedure's: 0 stays, -8 and -12 become the
// password codes, every other failure 2.
int ProcedureCode(int operationResult);

// Where a procedure reports. Both calls come on the procedure's thread, synchronously.
class ProcedureSink {
public:
    virtual ~ProcedureSink() = default;
    // A position of the progress bar, 0..1000.
    virtual void Progress(int position) = 0;
    // Diagnostic text exactly as formatted, line ends included ("  MAC           : ...\n").
    virtual void Print(std::string_view text) = 0;
};

// Drops everything.
class NullSink : public ProcedureSink {
public:
    void Progress(int) override {}
    void Print(std::string_view) override {}
};

// The GUI's sink: progress to a callback, each diagnostic line to the debugger trace.
class TraceSink : public ProcedureSink {
public:
    using ProgressFn = void (*)(void* context, int position);
    TraceSink(ProgressFn progress = nullptr, void* context = nullptr)
        : progress_(progress), context_(context) {}
    void Progress(int position) override {
        if (progress_) progress_(context_, position);
    }
    void Print(std::string_view text) override;

private:
    ProgressFn progress_;
    void* context_;
    std::string pending_; // a line not yet ended
};

// Reads NIC information, address settings, administrator and location at `address`; fills the
// record's address, mask, gateway, location, administrator and serial (the method stays as the
// caller set it). 0 or 2.
int ReadByAddress(std::string_view address, SettingsText& record, ProcedureSink& sink);

// Reads the address settings by broadcast with the MAC text; fills address, mask, gateway and
// serial, empties location and administrator. 0 or 2.
int ReadByMac(std::string_view macText, SettingsText& record, ProcedureSink& sink);

// The MAC text of the interface that answers a listing for `address`: 1 found (macText holds
// 12 digits), 0 not found (macText untouched).
int FindMacOfAddress(std::string_view address, char (&macText)[13], ProcedureSink& sink);

// The address of the interface with this MAC, as found by a broadcast read; empty when it does
// not answer. Always 0.
int FindAddressOfMac(std::string_view macText, char (&address)[16], ProcedureSink& sink);

// Writes the wanted values of `wanted` to the interface at its present `address`, follows it to
// its new address and verifies. Result: kProcDone, kProcFailed or a password code.
int ChangeByAddress(std::string_view address, const SettingsText& wanted, ProcedureSink& sink);

// The same for an interface reached by broadcast with its MAC text; no verification read.
int ChangeByMac(std::string_view macText, const SettingsText& wanted, ProcedureSink& sink);

} // namespace kq::netcfg
