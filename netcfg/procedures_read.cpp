// The read and find procedures, and the helpers every procedure shares.

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "base/bounded.h"
#include "base/text.h"
#include "base/trace.h"
#include "netcfg/operations.h"
#include "netcfg/procedure_support.h"
#include "netcfg/texts.h"
#include "netcfg/transport.h"

namespace kq::netcfg {

// Worked example: an operation that answered -5 becomes kProcFailed, 2. Only the two password
// results keep a code of their own, so a caller can tell them from every other failure.
int ProcedureCode(int operationResult) {
    if (operationResult == 0) return kProcDone;
    if (operationResult == zts::kPasswordPlain) return kProcPasswordPlain;
    if (operationResult == zts::kPasswordHashed) return kProcPasswordHashed;
    return kProcFailed;
}

// Characters after the last line end stay in pending_ and are traced only when a later call brings
// the '\n', so one line may be built over several calls. Each traced line is converted from UTF-8
// to wide text first.
void TraceSink::Print(std::string_view text) {
    // One trace line per diagnostic line; an empty line is traced as it is.
    for (char c : text) {
        if (c != '\n') {
            pending_ += c;
            continue;
        }
        kq::Trace(kq::Utf8ToWide(pending_));
        pending_.clear();
    }
}

namespace proc {

// started_ records whether ZTSStartup answered 0, so the destructor calls ZTSCleanup only for a
// start that counted.
WinsockUse::WinsockUse() : started_(ops::ZTSStartup() == 0) {}
WinsockUse::~WinsockUse() {
    if (started_) ops::ZTSCleanup();
}

namespace {
// Matches the library's progress callback type. The context is the sink pointer that
// SettleProgress installed, so the sink must outlive the registration.
void KQ_ZTS_CALL ForwardProgress(void* context, int32_t position) {
    static_cast<ProcedureSink*>(context)->Progress(position);
}
} // namespace

// The previous callback and context are read from the module state before ours is installed, and
// the destructor puts them back. Registrations therefore nest when their objects end in reverse
// order.
SettleProgress::SettleProgress(ProcedureSink& sink)
    : previous_(State().progress), previousContext_(State().progressContext) {
    ops::SetProgress(&ForwardProgress, &sink);
}
SettleProgress::~SettleProgress() {
    ops::SetProgress(previous_, previousContext_);
}

// Formats twice. The first vsnprintf only measures, and a va_list is used up once it is passed, so
// the copy taken before it feeds the second pass.
void Printf(ProcedureSink& sink, const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    // A zero or negative count (empty output or a formatting error) prints nothing. The buffer has
    // one extra byte for the terminator, which is not passed to the sink.
    if (n > 0) {
        std::vector<char> text(static_cast<std::size_t>(n) + 1);
        std::vsnprintf(text.data(), text.size(), format, again);
        sink.Print({text.data(), static_cast<std::size_t>(n)});
    }
    va_end(again);
}

// m must point to at least six bytes. Each byte prints as two upper-case digits, for example 0x0A
// as 0A.
void PrintMac(ProcedureSink& sink, const std::uint8_t* m) {
    Printf(sink, "  MAC           : %02X:%02X:%02X:%02X:%02X:%02X\n", m[0], m[1], m[2], m[3], m[4],
           m[5]);
}

void PrintAddressSettings(ProcedureSink& sink, const ZTS_SETTINGS& s) {
    // The method prints in hexadecimal, so the fixed 0x8000 reads as 8000 and the automatic 0x0004
    // as 4.
    Printf(sink, "  autoip        : %x\n", s.method);
    Printf(sink, "  IP Address    : %s\n", FormatIpv4(s.address).c_str());
    Printf(sink, "  Subnet Mask   : %s\n", FormatIpv4(s.mask).c_str());
    Printf(sink, "  Gateway       : %s\n", FormatIpv4(s.gateway).c_str());
}

std::uint32_t Address(std::string_view dotted) {
    return ParseIpv4(dotted).value_or(0xFFFFFFFFu);
}

void Wait(std::uint32_t ms) {
    CurrentClock().SleepMs(ms);
}

// The method must match exactly, so the same three addresses under another method still count as
// different, and the change procedures then write.
bool SameAddressSettings(const ZTS_SETTINGS& present, const SettingsText& wanted) {
    return present.method == wanted.method &&
           present.address == Address(FixedText(wanted.address)) &&
           present.mask == Address(FixedText(wanted.mask)) &&
           present.gateway == Address(FixedText(wanted.gateway));
}

ZTS_SETTINGS WantedSettings(const SettingsText& wanted) {
    ZTS_SETTINGS s{};
    s.method = wanted.method;
    s.address = Address(FixedText(wanted.address));
    s.mask = Address(FixedText(wanted.mask));
    s.gateway = Address(FixedText(wanted.gateway));
    return s;
}

} // namespace proc

using namespace proc;

// Reads in a fixed order: NIC information, address settings, administrator, location. The record
// is written only after all four succeed, so a failure at any step returns 2 and leaves the record
// untouched.
int ReadByAddress(std::string_view address, SettingsText& record, ProcedureSink& sink) {
    WinsockUse winsock;
    const std::uint32_t target = Address(address);
    ZTS_NIC_INFO nic{};
    if (ops::ZTSGetNICInfo(target, &nic) != 0) return kProcFailed;
    PrintMac(sink, nic.mac);
    // The version words hold the major number in the high byte and the minor number in the low
    // byte: 0x0120 prints as 1.20.
    Printf(sink, "  H/W Version   : %X.%02X\n", nic.hardwareVersion >> 8,
           nic.hardwareVersion & 0xFF);
    Printf(sink, "  S/W Version   : %X.%02X\n", nic.softwareVersion >> 8,
           nic.softwareVersion & 0xFF);
    sink.Print("\n");

    ZTS_SETTINGS s{};
    if (ops::ZTSGetSettingsByIP(target, &s, nullptr) != 0) return kProcFailed;
    PrintAddressSettings(sink, s);
    Printf(sink, "  Serial No.    : %s\n", std::string(FixedText(s.serial)).c_str());

    char admin[256] = {};
    if (ops::ZTSGetAdmin(target, admin) != 0) {
        sink.Print("  Administrato  : error\n");
        return kProcFailed;
    }
    Printf(sink, "  Administrator : %s\n", std::string(FixedText(admin)).c_str());
    char location[256] = {};
    if (ops::ZTSGetLocation(target, location) != 0) {
        sink.Print("  Location      : error\n");
        return kProcFailed;
    }
    Printf(sink, "  Location      : %s\n", std::string(FixedText(location)).c_str());

    CopyBounded(record.address, std::string_view(FormatIpv4(s.address)));
    CopyBounded(record.mask, std::string_view(FormatIpv4(s.mask)));
    CopyBounded(record.gateway, std::string_view(FormatIpv4(s.gateway)));
    CopyBounded(record.location, FixedText(location));
    CopyBounded(record.admin, FixedText(admin));
    CopyBounded(record.serial, FixedText(s.serial));
    return kProcDone;
}

// One broadcast read filtered by the parsed MAC. The location and administrator are emptied
// because this read does not fetch them.
int ReadByMac(std::string_view macText, SettingsText& record, ProcedureSink& sink) {
    WinsockUse winsock;
    const Mac mac = ParseMacText(macText);
    ZTS_SETTINGS s{};
    if (ops::ZTSGetSettingsByMAC(mac.data(), kEveryDevice, &s, nullptr, nullptr) != 0)
        return kProcFailed;
    PrintAddressSettings(sink, s);
    Printf(sink, "  Serial No.    : %s\n", std::string(FixedText(s.serial)).c_str());
    CopyBounded(record.address, std::string_view(FormatIpv4(s.address)));
    CopyBounded(record.mask, std::string_view(FormatIpv4(s.mask)));
    CopyBounded(record.gateway, std::string_view(FormatIpv4(s.gateway)));
    CopyBounded(record.serial, FixedText(s.serial));
    record.location[0] = 0;
    record.admin[0] = 0;
    return kProcDone;
}

// Lists the interfaces that answer for this address and takes the MAC of the first entry whose NIC
// record can be read; entries that fail are skipped. The text is 12 digits plus a terminator,
// which fits the 13-character array.
int FindMacOfAddress(std::string_view address, char (&macText)[13], ProcedureSink&) {
    WinsockUse winsock;
    int count = ops::ZTSListUp(Address(address), 3);
    for (int i = 0; i < count; ++i) {
        ZTS_NIC_INFO nic{};
        if (ops::ZTSGetNIC(static_cast<std::uint32_t>(i), &nic) != 0) continue;
        Mac mac;
        std::copy(nic.mac, nic.mac + 6, mac.begin());
        CopyBounded(macText, std::string_view(FormatMacText(mac)));
        return 1;
    }
    return 0;
}

// The output is emptied first, so it stays empty when no interface answers. The address written is
// the sender of the reply, not a field of the settings read; those settings are discarded.
int FindAddressOfMac(std::string_view macText, char (&address)[16], ProcedureSink& sink) {
    WinsockUse winsock;
    const Mac mac = ParseMacText(macText);
    address[0] = 0;
    ZTS_SETTINGS scratch{};
    std::uint32_t responder = 0;
    if (ops::ZTSGetSettingsByMAC(mac.data(), kEveryDevice, &scratch, nullptr, &responder) == 0) {
        CopyBounded(address, std::string_view(FormatIpv4(responder)));
        Printf(sink, "pIP %s\n", address);
    }
    return 0;
}

} // namespace kq::netcfg
