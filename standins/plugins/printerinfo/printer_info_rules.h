#pragma once
// What the printer information screen says, from what it knows: whether the
// block holds an identity (filled now or saved in an earlier run), the state
// of the shell's printer information read, and whether there is a printer at
// all. Pure: values in, a line and whether to show the fields out.

#include <cstdint>

namespace kq::screens {

// The status line, by the text id it shows (language screen
// "PRINTER_SETTING_VIEW"; 0 to 2 are the read's own messages).
enum class InfoLine : int {
    OtherModel = 0,  // the printer is no model of this utility
    NoProduct = 1,   // the printer gave no product name
    ItemFailed = 2,  // identified; a screen could not read its settings
    Read = 30,       // identified by a read of this run
    Saved = 31,      // not read yet in this run: the values an earlier run saved
    NotRead = 32,    // not read yet, nothing saved
    Reading = 33,    // a read runs
    Offline = 34,    // no printer in this run
    NoLibrary = 35,  // PrtInfMgrDLL.dll missing or incomplete
    Unreachable = 36 // any other failure; the text names the code
};

struct InfoFacts {
    bool offline = false;     // no printer in this run (offline file mode, no library)
    bool blockFilled = false; // the block's filled flag
    bool stateKnown = false;  // the shell answered the state query
    int32_t reads = 0;        // the state: reads ended in this run
    bool identified = false;  //   the last one wrote the block (its result was 1)
    bool noLibrary = false;   //   it failed for want of PrtInfMgrDLL.dll
    int32_t error = -1;       //   the message it showed: -1 none, 0, 1 or 2 as InfoLine
    bool running = false;     //   a read runs
};

struct InfoShown {
    InfoLine line = InfoLine::NotRead;
    bool fields = false;   // show the block's identity
    bool readable = false; // the operator may read it again
    bool operator==(const InfoShown&) const = default;
};

InfoShown DescribePrinterInfo(const InfoFacts& facts);

} // namespace kq::screens
