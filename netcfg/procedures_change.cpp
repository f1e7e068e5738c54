// The change procedures: write the address settings, then the texts and the password, wait for
// the interface to restart, follow it to its new address, and (by address) verify.

#include <string>

#include "base/bounded.h"
#include "netcfg/operations.h"
#include "netcfg/procedure_support.h"
#include "netcfg/texts.h"
#include "netcfg/transport.h"

namespace kq::netcfg {

using namespace proc;

namespace {

constexpr int kFollowUpAttempts = 11; // attempts 0..10, 2 seconds apart
constexpr int kFindTries = 120;       // FindAddressOfMac, 1 second apart
constexpr int kVerifyReads = 11;      // 2 seconds apart

// Progress marks where the two change procedures' follow-ups differ.
struct Marks {
    int textsFirst, textsCount;       // after ZTSSetAdminLocation, step 5, one second each
    int afterLocation, afterAdmin;    // older hardware
    int passwordFirst, passwordCount; // after ZTSChangePasswd, step 7, one second each
};
constexpr Marks kByAddressMarks{700, 30, 800, 900, 0, 0};
constexpr Marks kByMacMarks{500, 40, 550, 600, 620, 40};

enum class Next {
    Verify,    // something was written: go on to the end of the procedure
    Unchanged, // nothing needed writing
    Stop,      // end the procedure with `code`
};
struct Outcome {
    Next next;
    int code = kProcDone;
};

// What every step of the follow-up needs.
struct FollowUp {
    const SettingsText& wanted;
    ProcedureSink& sink;
    const Marks& marks;
    bool automatic;
    std::string macText;  // of the interface, for an automatic address
    bool generation1;     // the present settings showed hardware generation 1
    bool changed;         // the address settings were written
    std::uint32_t target; // where the interface is; first its present address
    OptionalWinsock winsock;
};

std::string Owned(std::string_view text) {
    return std::string(text);
}

// The address to talk to next: with an automatic address the one found by MAC (the previous
// target when 120 tries find nothing), else the wanted one.
void ChooseTarget(FollowUp& f) {
    if (!f.automatic) {
        f.target = Address(FixedText(f.wanted.address));
        return;
    }
    for (int i = 0; i < kFindTries; ++i) {
        if (i > 0) Wait(1000);
        char found[16] = {};
        FindAddressOfMac(f.macText, found, f.sink);
        if (found[0]) {
            f.target = Address(FixedText(found));
            return;
        }
    }
}

void Steps(ProcedureSink& sink, int first, int step, int count) {
    for (int i = 0; i < count; ++i) {
        sink.Progress(first + step * i);
        Wait(1000);
    }
}

// One attempt on hardware generation 1: both texts in one operation. Nothing when the location
// could not be read (the interface may still be restarting).
std::optional<Outcome> NewerHardware(FollowUp& f, const std::string& password) {
    char location[256] = {}, admin[256] = {};
    if (ops::ZTSGetLocation(f.target, location) != 0) return std::nullopt;
    if (ops::ZTSGetAdmin(f.target, admin) != 0) return Outcome{Next::Stop, kProcFailed};
    if (FixedText(location) == FixedText(f.wanted.location) &&
        FixedText(admin) == FixedText(f.wanted.admin))
        return Outcome{f.changed ? Next::Verify : Next::Unchanged};
    int r = ops::ZTSSetAdminLocation(f.target, Owned(FixedText(f.wanted.admin)).c_str(),
                                     Owned(FixedText(f.wanted.location)).c_str(), password.c_str());
    if (r != 0) return Outcome{Next::Stop, ProcedureCode(r)};
    Steps(f.sink, f.marks.textsFirst, 5, f.marks.textsCount);
    return Outcome{Next::Verify};
}

// One attempt on older hardware: each text, then the password, in operations of their own.
std::optional<Outcome> OlderHardware(FollowUp& f, const std::string& password) {
    char location[256] = {};
    if (ops::ZTSGetLocation(f.target, location) != 0) return std::nullopt;
    if (FixedText(location) != FixedText(f.wanted.location)) {
        f.changed = true;
        int r = ops::ZTSSetLocation(f.target, Owned(FixedText(f.wanted.location)).c_str(),
                                    password.c_str());
        if (r != 0) return Outcome{Next::Stop, ProcedureCode(r)};
    }
    f.sink.Progress(f.marks.afterLocation);
    char admin[256] = {};
    if (ops::ZTSGetAdmin(f.target, admin) != 0) return Outcome{Next::Stop, kProcFailed};
    if (FixedText(admin) != FixedText(f.wanted.admin)) {
        f.changed = true;
        int r =
            ops::ZTSSetAdmin(f.target, Owned(FixedText(f.wanted.admin)).c_str(), password.c_str());
        if (r != 0) return Outcome{Next::Stop, ProcedureCode(r)};
    }
    f.sink.Progress(f.marks.afterAdmin);
    const std::string next = Owned(FixedText(f.wanted.newPassword));
    if (next != password) {
        int r = ops::ZTSChangePasswd(f.target, password.c_str(), next.c_str());
        if (r != 0) return Outcome{Next::Stop, ProcedureCode(r)};
        Steps(f.sink, f.marks.passwordFirst, 7, f.marks.passwordCount);
        return Outcome{Next::Verify};
    }
    return Outcome{f.changed ? Next::Verify : Next::Unchanged};
}

// Attempts 0..10, two seconds apart, while the location cannot be read. On Verify and Unchanged
// Windows Sockets stays started for the rest of the procedure.
Outcome RunFollowUp(FollowUp& f) {
    const std::string password = Owned(FixedText(f.wanted.password));
    for (int attempt = 0;; ++attempt) {
        f.winsock.emplace();
        ChooseTarget(f);
        auto outcome = f.generation1 ? NewerHardware(f, password) : OlderHardware(f, password);
        if (outcome) return *outcome;
        f.winsock.reset();
        if (attempt + 1 >= kFollowUpAttempts) return Outcome{Next::Stop, kProcFailed};
        Wait(2000);
    }
}

// Reads the address settings back at the target (up to eleven reads) and compares.
int Verify(FollowUp& f) {
    ZTS_SETTINGS after{};
    bool read = false;
    for (int i = 0; i < kVerifyReads && !read; ++i) {
        if (i > 0) Wait(2000);
        read = ops::ZTSGetSettingsByIP(f.target, &after, nullptr) == 0;
    }
    // Values that were never read prove nothing.
    if (!read) return kProcFailed;
    f.sink.Print("\n[After]\n");
    PrintAddressSettings(f.sink, after);
    // With an automatic address the address read back is the interface's own choice.
    if (!SameAddressSettings(after, f.wanted) && !f.automatic) {
        f.sink.Print("\n[Wanted]\n");
        PrintAddressSettings(f.sink, WantedSettings(f.wanted));
        return kProcFailed;
    }
    for (int p = 900; p <= 1000; p += 25) {
        f.sink.Progress(p);
        Wait(1000);
    }
    f.sink.Progress(1000);
    return kProcDone;
}

} // namespace

int ChangeByAddress(std::string_view address, const SettingsText& wanted, ProcedureSink& sink) {
    SettleProgress settle(sink);
    OptionalWinsock winsock(std::in_place);
    sink.Progress(100);
    const std::uint32_t present = Address(address);
    const bool automatic = wanted.method == kMethodAuto;
    std::string macText;
    if (automatic) {
        ZTS_NIC_INFO nic{};
        if (ops::ZTSGetNICInfo(present, &nic) != 0) return kProcFailed;
        Mac mac;
        std::copy(nic.mac, nic.mac + 6, mac.begin());
        macText = FormatMacText(mac);
    }
    sink.Progress(110);
    ZTS_SETTINGS now{};
    if (ops::ZTSGetSettingsByIP(present, &now, nullptr) != 0) return kProcFailed;
    bool changed = false;
    if (!SameAddressSettings(now, wanted)) {
        changed = true;
        sink.Progress(120);
        ZTS_SETTINGS w = WantedSettings(wanted);
        int r = ops::ZTSSetSettingsByIP(present, &w, nullptr,
                                        Owned(FixedText(wanted.password)).c_str());
        if (r != 0) return ProcedureCode(r);
        for (int i = 0; i < 20; ++i) {
            Wait(1000);
            sink.Progress(150 + 25 * i);
        }
    }
    sink.Progress(700);
    winsock.reset();

    FollowUp f{wanted,  sink, kByAddressMarks, automatic, macText, now.generation == 1, changed,
               present, {}};
    Outcome outcome = RunFollowUp(f);
    if (outcome.next == Next::Stop) return outcome.code;
    if (outcome.next == Next::Unchanged) {
        sink.Progress(1000);
        return kProcDone;
    }
    return Verify(f);
}

int ChangeByMac(std::string_view macText, const SettingsText& wanted, ProcedureSink& sink) {
    SettleProgress settle(sink);
    OptionalWinsock winsock(std::in_place);
    const Mac mac = ParseMacText(macText);
    sink.Progress(100);
    ZTS_SETTINGS now{};
    if (ops::ZTSGetSettingsByMAC(mac.data(), kEveryDevice, &now, nullptr, nullptr) != 0)
        return kProcFailed;
    const bool changed = !SameAddressSettings(now, wanted);
    if (changed) {
        sink.Progress(110);
        ZTS_SETTINGS w = WantedSettings(wanted);
        int r = ops::ZTSSetSettingsByMAC(mac.data(), kEveryDevice, &w, nullptr,
                                         Owned(FixedText(wanted.password)).c_str());
        if (r != 0) return ProcedureCode(r);
        for (int i = 0; i < 20; ++i) {
            Wait(1000);
            sink.Progress(120 + 20 * i);
        }
    }
    sink.Progress(500);
    winsock.reset();

    FollowUp f{wanted,
               sink,
               kByMacMarks,
               wanted.method == kMethodAuto,
               FormatMacText(mac),
               now.generation == 1,
               changed,
               now.address,
               {}};
    Outcome outcome = RunFollowUp(f);
    if (outcome.next == Next::Stop) return outcome.code;
    f.winsock.reset();
    for (int p = 900; p <= 980; p += 20) {
        sink.Progress(p);
        Wait(1000);
    }
    sink.Progress(1000);
    return kProcDone;
}

} // namespace kq::netcfg
