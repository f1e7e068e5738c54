#pragma once
// Pieces shared by the procedure files: the Windows Sockets bracket, the fixed diagnostic
// lines, the settle-wait progress registration and the one-second waits.

#include <cstdint>
#include <optional>
#include <string_view>

#include "kq/zts.h"
#include "netcfg/procedures.h"

namespace kq::netcfg::proc {

// ZTSStartup for its lifetime, ZTSCleanup when it ends (only after a start that succeeded).
class WinsockUse {
public:
    WinsockUse();
    ~WinsockUse();
    WinsockUse(const WinsockUse&) = delete;
    WinsockUse& operator=(const WinsockUse&) = delete;

private:
    bool started_;
};
using OptionalWinsock = std::optional<WinsockUse>;

// The sink sees the settle wait's positions of the set-settings operations while this lives;
// the previous registration comes back after.
class SettleProgress {
public:
    explicit SettleProgress(ProcedureSink& sink);
    ~SettleProgress();
    SettleProgress(const SettleProgress&) = delete;
    SettleProgress& operator=(const SettleProgress&) = delete;

private:
    ZTS_PROGRESS_PROC previous_;
    void* previousContext_;
};

// One diagnostic line in a fixed format (never a text from outside as the format).
void Printf(ProcedureSink& sink, const char* format, ...)
#ifdef __GNUC__
    __attribute__((format(printf, 2, 3)))
#endif
    ;

void PrintMac(ProcedureSink& sink, const std::uint8_t* mac);
// "  autoip ...", "  IP Address ...", "  Subnet Mask ...", "  Gateway ..."
void PrintAddressSettings(ProcedureSink& sink, const ZTS_SETTINGS& s);

// Network-order address of dotted text; 0xFFFFFFFF (as inet_addr gives) when malformed.
std::uint32_t Address(std::string_view dotted);
// Nominal milliseconds on the library's clock.
void Wait(std::uint32_t ms);

// Whether the read settings equal the wanted method and addresses.
bool SameAddressSettings(const ZTS_SETTINGS& present, const SettingsText& wanted);
// The wanted address settings as the operations take them.
ZTS_SETTINGS WantedSettings(const SettingsText& wanted);

} // namespace kq::netcfg::proc
