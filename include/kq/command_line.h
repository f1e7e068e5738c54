#pragma once
// The parsed command line (service type 2 of IRequestApp). Plug-ins read the
// start mode and the texts of the switches through it.
//
// Slot order is a binary contract: destructor (two entries under GCC),
// GetValue, GetStartMode.

#include <cstdint>

namespace kq {

// Start modes chosen by the switch m.
enum : int32_t {
    kStartInteractive = 0,
    kStartInteractiveL = 1, // "mL": no automatic restore and save
    kStartInteractiveS = 2, // "mS": as 1
    kStartDirectPort = 3,   // "mR": port text of the switch r opened directly
    kStartSettingsFile = 5, // "mC<path>": printer settings file
    kStartFile = 6,         // "mF<text>"
    kStartOfflineFile = 7,  // "mFCERT<text>": no printer opened
    kStartDriver = 100,     // "mQDR5"
    kStartDriverLogo = 110, // "mQDR5_LOGO"
};

// Text ids of GetValue.
enum : int32_t {
    kCmdTargetText = 101, // switch m text in start modes 6 and 7
    kCmdPortName = 200,   // switch p
    kCmdQueueName = 300,  // switch q; an empty name is copied too
    kCmdNoteText = 700,   // switch n
};

class ICommandLineInfo {
public:
    virtual ~ICommandLineInfo() = default; // 0
    // On entry *length is the buffer's capacity in characters. The buffer
    // (when not null and the capacity is at least 1) is emptied first. The
    // text is copied with its NUL when it fits; *length is then set to the
    // text length plus 1, so a caller can ask for the size with a null buffer.
    // Returns whether the text was copied. An empty text (except id 300), an
    // unknown id or a null length return false and leave *length unchanged.
    virtual bool GetValue(int32_t id, wchar_t* buffer, uint32_t* length) = 0; // 1
    virtual int32_t GetStartMode() = 0;                                       // 2
};

} // namespace kq
