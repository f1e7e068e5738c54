/*
 * Turns the printer's raw status into the strip's decisions without touching a window. A 4-byte
 * status word is ranked into one error type, and an extended status reply can then refine types 3
 * and 5. The type's table row supplies its text, message box and hint data. The same code maps
 * battery values to bitmap ids, takes an OPOS port number out of a port name and builds the
 * printer and port line texts. Every function works only on its arguments and constant tables, so
 * there is no shared state and no call order.
 */
#include "status/status_rules.h"

namespace kq::status {

namespace {

// Rows are in ascending type order and each type appears once, so FindErrorType's first match is
// the only match; there are 20 rows.
constexpr ErrorTypeInfo kTable[] = {
    {kTypeReady, 1001, false, nullptr, 0, false},
    {kTypeUnrecoverable, 1003, true, L"A9999", 3, false},
    {kTypeRecoverable, 1008, false, nullptr, 0, false},
    {kTypeCoverOpen, 1006, false, nullptr, 0, false},
    {kTypePaperEnd, 1007, false, nullptr, 0, false},
    {kTypeCutter, 1004, true, L"3CA22", 9, true},
    {kTypeFeeding, 1009, false, nullptr, 0, false},
    {kTypeOffline, 1002, false, nullptr, 0, false},
    {kTypeNearEnd, 1010, false, nullptr, 0, false},
    {kTypeMechanical, 1018, true, L"3BD41", 13, false},
    {kTypeHeadTemperature, 1012, true, L"AKA41", 3, false},
    {kTypeVoltage, 1013, true, L"AKA42", 3, false},
    {kTypePaperJam, 1015, true, L"2KA12", 10, false},
    {kTypePaperLoad, 1016, true, L"2AA23", 10, false},
    {kTypeBattery, 1017, true, L"3DA11", 11, false},
    {kTypeTemperature, 1019, true, L"2BD31", 12, false},
    {kTypeLabel, 1022, true, L"2IA11H", 10, false},
    {kTypeMemory, 1023, true, L"AIA21", 3, false},
    {kTypeCutterPosition, 1029, true, L"APA13", 3, false},
    {kTypeInternal, 1030, true, L"A9999", 3, false},
};

// Byte n counts from the low end: for 0x00120834, n 0 gives 0x34, n 1 gives 0x08 and n 2 gives
// 0x12.
constexpr uint8_t Byte(uint32_t status, int n) noexcept {
    return static_cast<uint8_t>(status >> (8 * n));
}

} // namespace

// A linear search over the rows; a type missing from the table yields null.
const ErrorTypeInfo* FindErrorType(int32_t type) noexcept {
    for (const auto& row : kTable)
        if (row.type == type) return &row;
    return nullptr;
}

const ErrorTypeInfo* ErrorTypeTable(std::size_t* count) noexcept {
    if (count) *count = sizeof kTable / sizeof kTable[0];
    return kTable;
}

Evaluation EvaluateStatusWord(uint32_t status, bool communicationLost, int32_t previousType,
                              bool inError) noexcept {
    // Starts from the caller's previous type and flag, so a branch that does not set one leaves it
    // as it came in.
    Evaluation e{previousType, inError, false};
    const uint8_t b0 = Byte(status, 0), b1 = Byte(status, 1), b2 = Byte(status, 2);
    // A zero byte 0 carries no status: only a lost link changes anything, giving offline with the
    // flag set.
    if (b0 == 0) {
        if (communicationLost) {
            e.type = kTypeOffline;
            e.inError = true;
        }
        return e;
    }
    // The chain is a priority order: byte 1 = 0x0C sets both 0x04 and 0x08, and mechanical (22)
    // wins because it is tested first.
    if (b1 & 0x04) {
        e.type = kTypeMechanical;
    } else if (b1 & 0x08) {
        e.type = kTypeCutter;
    } else if (b1 & 0x20) {
        e.type = kTypeUnrecoverable;
    } else if (b1 & 0x40) {
        e.type = kTypeRecoverable;
    } else if (b0 & 0x20) {
        e.type = kTypeCoverOpen;
    } else if (b2 & 0x08) {
        e.type = kTypePaperEnd;
    } else if (b0 & 0x40) {
        e.type = kTypeFeeding;
    } else if (b0 & 0x08) {
        e.type = kTypeOffline;
    } else {
        // Only this ready branch clears the in-error flag; every other type except 3 and 5 keeps
        // the flag it came in with.
        e.inError = false;
        e.type = (b2 & 0x02) ? kTypeNearEnd : kTypeReady;
    }
    // These two types are provisional: askExtended tells the caller to fetch the extended status
    // and pass this type to TypeFromExtendedStatus as the fallback.
    if (e.type == kTypeUnrecoverable || e.type == kTypeRecoverable) {
        e.inError = true;
        e.askExtended = true;
    }
    return e;
}

int32_t TypeFromExtendedStatus(const uint8_t* reply, std::size_t size, int32_t chosen) noexcept {
    // The length check guards the reads of reply[0] through reply[6]; byte 6 is the highest any
    // rule touches.
    if (!reply || size < kExtendedReplyUsed || reply[0] != kExtendedLead0 ||
        reply[1] != kExtendedLead1)
        return chosen;
    struct Rule {
        int byte;
        uint8_t bit;
        int32_t type;
    };
    static constexpr Rule kRules[] = {
        {6, 0x01, kTypeBattery},        {6, 0x02, kTypePaperLoad},       {6, 0x04, kTypePaperJam},
        {6, 0x10, kTypeTemperature},    {6, 0x08, kTypeLabel},           {4, 0x01, kTypeMemory},
        {3, 0x02, kTypeVoltage},        {3, 0x01, kTypeHeadTemperature}, {2, 0x02, kTypeInternal},
        {2, 0x01, kTypeCutterPosition},
    };
    int32_t type = chosen;
    // There is no early exit, so the last matching rule wins: byte 6 = 0x03 matches battery and
    // then paper load, giving 30.
    for (const auto& r : kRules)
        if (reply[r.byte] & r.bit) type = r.type;
    return type;
}

bool TakesCommands(int32_t type, uint32_t status) noexcept {
    // Both tests are needed: a lost link gives type 16 with a zero word, and a word can carry the
    // offline bit while a higher-priority type was chosen.
    return type != kTypeOffline && (Byte(status, 0) & 0x08) == 0;
}

int BatteryBitmap(uint16_t value, int32_t level) noexcept {
    // A low byte of 0x30 means charging whatever the high byte is, so 0x3330 gives 166 before the
    // range test.
    if ((value & 0xFF) == 0x30) return kBatteryCharging;
    // Outside 0x3000..0x36FF the high byte misses the switch's cases; 0x2F10 and 0x3700 both give
    // 165.
    if (value < 0x3000 || value >= 0x3700) return kBatteryUnknown;
    // Only scale 1 moves the middle values one picture down: 0x3310 gives 161 at scale 1 and 162
    // at any other scale.
    const bool scale1 = level == 1;
    switch (value >> 8) {
    case 0x30:
        return 164;
    case 0x31:
        return scale1 ? 163 : 164;
    case 0x32:
        return scale1 ? 162 : 163;
    case 0x33:
        return scale1 ? 161 : 162;
    case 0x34:
        return 161;
    default: // 0x35, 0x36
        return 160;
    }
}

uint32_t OposPortNumber(std::wstring_view portName) noexcept {
    constexpr std::size_t kPrefix = 6;
    // The first six characters are skipped unread, so a name of six characters or fewer has no
    // number.
    if (portName.size() <= kPrefix) return 0;
    uint64_t n = 0;
    bool digits = false;
    for (std::size_t i = kPrefix; i < portName.size(); ++i) {
        const wchar_t c = portName[i];
        // Digits stop at the first non-digit: "ABCDEF12x" yields 12 and "ABCDEFx12" yields 0.
        if (c < L'0' || c > L'9') break;
        digits = true;
        n = n * 10 + static_cast<uint64_t>(c - L'0');
        // Checked after every digit, so an overlong run returns 0 before n can wrap; the 64-bit
        // accumulator holds one digit beyond the limit.
        if (n > 0xFFFFFFFFull) return 0;
    }
    return digits ? static_cast<uint32_t>(n) : 0;
}

namespace {

std::wstring_view AfterLastSlash(std::wstring_view path) {
    // A path without a slash is returned whole.
    const std::size_t at = path.rfind(L'/');
    return at == std::wstring_view::npos ? path : path.substr(at + 1);
}

// The host part of a device path: between "//" and the next "/".
std::wstring_view HostOf(std::wstring_view path) {
    // No "//" gives an empty host; with no later slash the host is everything after "//".
    const std::size_t at = path.find(L"//");
    if (at == std::wstring_view::npos) return {};
    std::wstring_view rest = path.substr(at + 2);
    return rest.substr(0, rest.find(L'/'));
}

} // namespace

std::wstring PortText(const PortLineInput& in) {
    std::wstring text;
    // Kinds 1, 2, 4 and 5 show the port name as it is, and 3 adds a "USB-" prefix. Kind 6 depends
    // on the start mode. Any other kind shows the name, except in start mode 7, where the text
    // stays empty.
    switch (in.ifKind) {
    case 1:
    case 2:
    case 4:
    case 5:
        text = in.portName;
        break;
    case 3:
        text = L"USB-";
        text += in.portName;
        break;
    case 6:
        if (in.startMode == 3) {
            // For "//host/dir/dev" this gives "dev@host".
            text = AfterLastSlash(in.devicePath);
            text += L'@';
            text += HostOf(in.devicePath);
        } else {
            text = in.unknown;
        }
        break;
    default:
        if (in.startMode != 7) text = in.portName;
        break;
    }
    // This holds for every kind: a path with a slash appends its last part in parentheses, with
    // "/" and the OPOS name when there is one; name "N", path "a/dev" and OPOS name "P" give "N
    // (dev/P)".
    if (in.devicePath.find(L'/') != std::wstring_view::npos) {
        std::wstring with = text + L" (";
        with += AfterLastSlash(in.devicePath);
        if (!in.oposName.empty()) {
            with += L'/';
            with += in.oposName;
        }
        with += L')';
        text = std::move(with);
    }
    return text;
}

std::wstring PrinterText(const PrinterLineInput& in) {
    // The display name is added in parentheses only when it is present and different, so equal
    // names show once.
    if (!in.printerName.empty()) {
        std::wstring text(in.printerName);
        if (!in.displayName.empty() && in.displayName != in.printerName) {
            text += L" (";
            text += in.displayName;
            text += L')';
        }
        return text;
    }
    // Without a product name, start mode 7 prefers the command-line note and falls back to the
    // model name; other modes show the unknown text.
    if (in.startMode == 7) return std::wstring(in.noteText.empty() ? in.modelName : in.noteText);
    return std::wstring(in.unknown);
}

} // namespace kq::status
