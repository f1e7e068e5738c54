#pragma once
// What the status strip decides without a window: the printer's status word
// and extended status to an error type, the error types' texts and message
// boxes, the battery picture, whether the printer takes commands, and the
// texts of the printer and port lines. Values in, values out; tested headless
// and fuzzed natively.
//
// Status word: 4 bytes of the printer's automatic status, byte 0 in the low
// byte of the 32-bit value.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kq::status {

// Error types the strip knows (no other occurs).
enum ErrorType : int32_t {
    kTypeReady = 0,
    kTypeUnrecoverable = 3,
    kTypeRecoverable = 5,
    kTypeCoverOpen = 6,
    kTypePaperEnd = 7,
    kTypeCutter = 9,
    kTypeFeeding = 14,
    kTypeOffline = 16, // byte 0 bit 0x08, or no communication
    kTypeNearEnd = 18,
    kTypeMechanical = 22,
    kTypeHeadTemperature = 27,
    kTypeVoltage = 28,
    kTypePaperJam = 29,
    kTypePaperLoad = 30,
    kTypeBattery = 32,
    kTypeTemperature = 33,
    kTypeLabel = 35,
    kTypeMemory = 36,
    kTypeCutterPosition = 37,
    kTypeInternal = 38,
};

// One row of the error type table.
struct ErrorTypeInfo {
    int32_t type;
    int textId;           // status text ("PRT_STATUS")
    bool messageBox;      // shown once in a message box
    const wchar_t* code;  // error code in the box, null for none
    int correctionGroup;  // "DLG_ERR_CORR_MSG" group of hint lines, 0 for none
    bool modelNameInText; // the text's first "%s" takes the model name
};

// The row of a type, null for a type the table does not know.
const ErrorTypeInfo* FindErrorType(int32_t type) noexcept;
// Every row, in type order.
const ErrorTypeInfo* ErrorTypeTable(std::size_t* count) noexcept;

// A status word evaluated.
struct Evaluation {
    int32_t type;
    bool inError;     // the printer-in-error flag afterwards
    bool askExtended; // types 3 and 5: the extended status decides the type
};

// Status word (and whether communication was lost) to an error type:
// byte 0 not 0: the first matching row (byte 1 0x04 -> 22, 0x08 -> 9, 0x20 -> 3,
// 0x40 -> 5, byte 0 0x20 -> 6, byte 2 0x08 -> 7, byte 0 0x40 -> 14, byte 0 0x08
// -> 16, else ready: 18 with byte 2 0x02, else 0, and the in-error flag
// cleared); byte 0 is 0: lost communication gives 16 and sets the flag,
// anything else keeps the previous type. Types 3 and 5 set the flag.
Evaluation EvaluateStatusWord(uint32_t status, bool communicationLost, int32_t previousType,
                              bool inError) noexcept;

// Bytes of the extended status reply that are read, and its lead bytes.
inline constexpr std::size_t kExtendedReplyUsed = 7;
inline constexpr uint8_t kExtendedLead0 = 0x37;
inline constexpr uint8_t kExtendedLead1 = 0x23;
// The extended status request and the automatic status switch-on.
inline constexpr uint8_t kExtendedRequest[4] = {0x10, 0x14, 0x07, 0x04};
inline constexpr uint8_t kAutoStatusOn[4] = {0x10, 0x14, 0x07, 0x01};

// The type the extended status reply gives, or `chosen` when the reply does
// not hold the 7 bytes that are read or does not begin 0x37 0x23. Tested in
// this order, each match overriding the earlier: byte 6 0x01 -> 32, 0x02 ->
// 30, 0x04 -> 29, 0x10 -> 33, 0x08 -> 35, byte 4 0x01 -> 36, byte 3 0x02 ->
// 28, 0x01 -> 27, byte 2 0x02 -> 38, 0x01 -> 37.
int32_t TypeFromExtendedStatus(const uint8_t* reply, std::size_t size, int32_t chosen) noexcept;

// The printer takes commands: not type 16 and no offline bit (byte 0 0x08).
bool TakesCommands(int32_t type, uint32_t status) noexcept;

// Battery pictures (the application's bitmaps 160 to 166).
inline constexpr int kBatteryCharging = 166;
inline constexpr int kBatteryUnknown = 165;
// The picture for a battery value; `level` is the application data record's
// battery scale byte (1 from construction on).
int BatteryBitmap(uint16_t value, int32_t level) noexcept;

// Correction hints: line n of group g is message g * 100 + n; a group ends
// at its first missing or empty line, and at most this many lines are read.
inline constexpr int kMaxCorrectionLines = 99;
// Longest hint line taken (longer ones are cut).
inline constexpr std::size_t kMaxCorrectionLineLength = 512;
inline constexpr int CorrectionLineId(int group, int line) noexcept {
    return group * 100 + line;
}

// The OPOS port number of a port name: the decimal number that follows its
// first six characters, 0 when there is none (a name of six characters or
// fewer, no digits, 0 or out of range).
uint32_t OposPortNumber(std::wstring_view portName) noexcept;

// What the port line is made of.
struct PortLineInput {
    int32_t ifKind = 0; // selected-port record: 1..5, 6 port given on the command line
    int32_t startMode = 0;
    std::wstring_view portName;   // descriptor, byte 520
    std::wstring_view devicePath; // descriptor, byte 1052
    std::wstring_view unknown;    // text 28 ("Unknown")
    std::wstring_view oposName;   // the OPOS device of the port, empty when none
};
// The port text (without the "Port:" prefix).
std::wstring PortText(const PortLineInput& in);

// What the printer line is made of.
struct PrinterLineInput {
    std::wstring_view printerName; // block 0x10001: product name
    std::wstring_view displayName; // block 0x10001: model name setting
    int32_t startMode = 0;
    std::wstring_view noteText;  // command-line text 700 (start mode 7)
    std::wstring_view modelName; // query code 1
    std::wstring_view unknown;   // "Unknown"
};
std::wstring PrinterText(const PrinterLineInput& in);

} // namespace kq::status
