// The status strip's rules over values: status word to error type, the
// extended status, the error table, the battery pictures, the OPOS port
// number and the texts of the printer and port lines.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "status/status_rules.h"

namespace {

using namespace kq::status;

// The bytes are packed low byte first, so Word(0x10, 0x0C) is 0x00000C10. b3 is widened to
// uint32_t before the shift by 24, because a uint8_t promotes to int, and shifting 0x80 into bit
// 31 of an int would overflow.
uint32_t Word(uint8_t b0, uint8_t b1 = 0, uint8_t b2 = 0, uint8_t b3 = 0) {
    return b0 | (b1 << 8) | (b2 << 16) | (static_cast<uint32_t>(b3) << 24);
}

// Each case gives the word, the lost flag, and the previous type and error flag, then the expected
// type, error flag and extended request. The order of the tests shows in the cases. Word(0x70)
// carries the bits of both cover open (0x30) and feeding (0x50), and gives cover open. With byte 0
// at 0x08 alone, the error flag given in is kept, while 0x18 clears it.
TEST(StatusRules, StatusWordToErrorTypeTable) {
    struct Case {
        const char* name;
        uint32_t word;
        bool lost;
        int32_t previous;
        bool inErrorBefore;
        int32_t type;
        bool inError;
        bool extended;
    } cases[] = {
        {"ready", Word(0x10), false, 16, true, kTypeReady, false, false},
        {"near end is ready too", Word(0x10, 0, 0x02), false, 16, true, kTypeNearEnd, false, false},
        {"mechanical", Word(0x10, 0x04), false, 0, false, kTypeMechanical, false, false},
        // byte 1 0x0C: the mechanical bit is tested first
        {"mechanical before cutter", Word(0x10, 0x0C), false, 0, false, kTypeMechanical, false,
         false},
        {"cutter", Word(0x10, 0x08), false, 0, false, kTypeCutter, false, false},
        {"unrecoverable asks extended", Word(0x10, 0x20), false, 0, false, kTypeUnrecoverable, true,
         true},
        {"recoverable asks extended", Word(0x10, 0x40), false, 0, false, kTypeRecoverable, true,
         true},
        {"cover open", Word(0x30), false, 0, false, kTypeCoverOpen, false, false},
        {"paper end", Word(0x10, 0, 0x08), false, 0, false, kTypePaperEnd, false, false},
        {"paper end before near end", Word(0x10, 0, 0x0A), false, 0, false, kTypePaperEnd, false,
         false},
        {"feeding", Word(0x50), false, 0, false, kTypeFeeding, false, false},
        {"offline bit", Word(0x18), false, 0, false, kTypeOffline, false, false},
        {"offline bit alone", Word(0x08), false, 0, true, kTypeOffline, true, false},
        {"cover before feeding", Word(0x70), false, 0, false, kTypeCoverOpen, false, false},
        {"lost", Word(0), true, 0, false, kTypeOffline, true, false},
        {"byte 0 zero keeps the type", Word(0, 0x04), false, 7, true, 7, true, false},
        {"byte 0 zero keeps a clear flag", Word(0), false, 0, false, 0, false, false},
        // a status word that arrived is not lost communication, whatever w says
        {"a word wins over w = 16", Word(0x10), true, 16, true, kTypeReady, false, false},
    };
    for (const auto& c : cases) {
        const Evaluation e = EvaluateStatusWord(c.word, c.lost, c.previous, c.inErrorBefore);
        EXPECT_EQ(c.type, e.type) << c.name;
        EXPECT_EQ(c.inError, e.inError) << c.name;
        EXPECT_EQ(c.extended, e.askExtended) << c.name;
    }
}

// The type from the extended reply is used only when bytes 0 to 6 are all there. With 4 to 6
// bytes, or a null reply, the type passed in is returned. In the second reply, byte 1 changes from
// 0x23 to 0x24, so byte 6's 0x04 no longer gives a paper jam.
TEST(StatusRules, ExtendedStatusNeedsTheSevenBytesItReads) {
    const uint8_t full[] = {0x37, 0x23, 0x40, 0x40, 0x40, 0x40, 0x44, 0x40, 0x00};
    EXPECT_EQ(kTypePaperJam, TypeFromExtendedStatus(full, sizeof full, kTypeUnrecoverable));
    EXPECT_EQ(kTypePaperJam, TypeFromExtendedStatus(full, 7, kTypeUnrecoverable));
    // Five or six bytes pass the lead check but lack byte 6: the chosen type stands.
    EXPECT_EQ(kTypeUnrecoverable, TypeFromExtendedStatus(full, 6, kTypeUnrecoverable));
    EXPECT_EQ(kTypeUnrecoverable, TypeFromExtendedStatus(full, 5, kTypeUnrecoverable));
    EXPECT_EQ(kTypeRecoverable, TypeFromExtendedStatus(full, 4, kTypeRecoverable));
    const uint8_t second[] = {0x37, 0x24, 0x40, 0x40, 0x40, 0x40, 0x44, 0x40, 0x00};
    EXPECT_EQ(kTypeRecoverable, TypeFromExtendedStatus(second, sizeof second, kTypeRecoverable));
    EXPECT_EQ(kTypeRecoverable, TypeFromExtendedStatus(nullptr, 9, kTypeRecoverable));
}

// Each case sets bits on a base reply whose bytes 2 to 7 are 0x40. The tests run in a fixed order,
// so the last matching bit decides the type. For example, 0x1F in byte 6 gives kTypeLabel because
// 0x08 is tested after 0x10. Bits in byte 5 leave the passed type unchanged.
TEST(StatusRules, ExtendedStatusLaterBitsOverrideEarlierOnes) {
    struct Case {
        int byte;
        uint8_t bits;
        int32_t type;
    } cases[] = {
        {6, 0x01, kTypeBattery},        {6, 0x02, kTypePaperLoad},       {6, 0x04, kTypePaperJam},
        {6, 0x10, kTypeTemperature},    {6, 0x08, kTypeLabel},           {4, 0x01, kTypeMemory},
        {3, 0x02, kTypeVoltage},        {3, 0x01, kTypeHeadTemperature}, {2, 0x02, kTypeInternal},
        {2, 0x01, kTypeCutterPosition}, {6, 0x1F, kTypeLabel},         // 0x08 is tested after 0x10
        {6, 0x17, kTypeTemperature},    {5, 0x3F, kTypeUnrecoverable}, // byte 5 is not read
    };
    for (const auto& c : cases) {
        uint8_t reply[9] = {0x37, 0x23, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x00};
        reply[c.byte] |= c.bits;
        EXPECT_EQ(c.type, TypeFromExtendedStatus(reply, sizeof reply, kTypeUnrecoverable))
            << "byte " << c.byte << " bits " << int(c.bits);
    }
    // Every byte: byte 2 bit 0x01 is tested last.
    uint8_t all[9] = {0x37, 0x23, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x00};
    EXPECT_EQ(kTypeCutterPosition, TypeFromExtendedStatus(all, sizeof all, kTypeUnrecoverable));
}

// The table has 20 rows with distinct types. FindErrorType returns the row's own address, so a
// lookup points into this table. Every textId lies in the range 1001 to 1030.
TEST(StatusRules, ErrorTableRowsAreCompleteAndUnique) {
    std::size_t count = 0;
    const ErrorTypeInfo* rows = ErrorTypeTable(&count);
    ASSERT_EQ(20u, count);
    std::set<int32_t> types;
    for (std::size_t i = 0; i < count; ++i) {
        const ErrorTypeInfo& r = rows[i];
        EXPECT_TRUE(types.insert(r.type).second);
        EXPECT_EQ(&r, FindErrorType(r.type));
        EXPECT_GE(r.textId, 1001);
        EXPECT_LE(r.textId, 1030);
        // A box always names its code and its hints.
        EXPECT_EQ(r.messageBox, r.code != nullptr) << r.type;
        EXPECT_EQ(r.messageBox, r.correctionGroup != 0) << r.type;
    }
    // The numbers 999 and 1 are not types in the table, so both lookups return null.
    EXPECT_EQ(nullptr, FindErrorType(999));
    EXPECT_EQ(nullptr, FindErrorType(1));
    ASSERT_NE(nullptr, FindErrorType(kTypeCutter));
    EXPECT_TRUE(FindErrorType(kTypeCutter)->modelNameInText);
    EXPECT_EQ(std::wstring(L"3CA22"), FindErrorType(kTypeCutter)->code);
    EXPECT_EQ(13, FindErrorType(kTypeMechanical)->correctionGroup);
    EXPECT_FALSE(FindErrorType(kTypeOffline)->messageBox);
    EXPECT_EQ(1002, FindErrorType(kTypeOffline)->textId);
}

// Both arguments count. A ready type with byte 0 at 0x18 refuses commands, and so does an offline
// type with a plain 0x10 word.
TEST(StatusRules, TakesCommandsUnlessOfflineOrLost) {
    EXPECT_TRUE(TakesCommands(kTypeReady, Word(0x10)));
    EXPECT_TRUE(TakesCommands(kTypeCoverOpen, Word(0x30)));
    EXPECT_FALSE(TakesCommands(kTypeOffline, Word(0x10)));
    EXPECT_FALSE(TakesCommands(kTypeReady, Word(0x18)));
    // Byte 0 = 0x08 alone: type 16 and no commands.
    EXPECT_FALSE(TakesCommands(EvaluateStatusWord(Word(0x08), false, 0, false).type, Word(0x08)));
}

// A high byte outside 0x30 to 0x36 gives kBatteryUnknown. Within that range, a low byte of 0x30
// gives kBatteryCharging. Otherwise the high byte and the level choose the picture: 0x3131 gives
// 163 at level 1 and 164 at level 0, while 0x3431 gives 161 at either level.
TEST(StatusRules, BatteryPictureTable) {
    struct Case {
        uint16_t value;
        int32_t level;
        int bitmap;
    } cases[] = {
        {0x3230, 1, kBatteryCharging}, // the low byte 0x30 wins over the high byte
        {0x3630, 2, kBatteryCharging},
        {0x2FFF, 1, kBatteryUnknown},
        {0x3700, 1, kBatteryUnknown},
        {0x0000, 1, kBatteryUnknown},
        {0x3031, 1, 164},
        {0x3031, 0, 164},
        {0x3131, 1, 163},
        {0x3131, 0, 164},
        {0x3231, 1, 162},
        {0x3231, 2, 163},
        {0x3331, 1, 161},
        {0x3331, 2, 162},
        {0x3431, 1, 161},
        {0x3431, 0, 161},
        {0x3531, 1, 160},
        {0x3631, 1, 160},
        {0x36FF, 0, 160},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.bitmap, BatteryBitmap(c.value, c.level))
            << std::hex << c.value << " level " << c.level;
}

// The digits after the first six characters, whatever those six are, give the number. "ABCDEF7x"
// gives 7 because the trailing non-digit is ignored. A non-digit right after the prefix, an
// all-zero number, or one too long to fit all give 0.
TEST(StatusRules, OposPortNumberFollowsTheFirstSixCharacters) {
    EXPECT_EQ(1u, OposPortNumber(L"ZSDPRT001"));
    EXPECT_EQ(12u, OposPortNumber(L"ZSDPRT12"));
    EXPECT_EQ(7u, OposPortNumber(L"ABCDEF7x"));
    // Six characters or fewer: no number, nothing read past the name.
    EXPECT_EQ(0u, OposPortNumber(L"COM1"));
    EXPECT_EQ(0u, OposPortNumber(L"ZSDPRT"));
    EXPECT_EQ(0u, OposPortNumber(L""));
    EXPECT_EQ(0u, OposPortNumber(L"ZSDPRT000"));
    EXPECT_EQ(0u, OposPortNumber(L"ZSDPRTx1"));
    EXPECT_EQ(0u, OposPortNumber(L"ZSDPRT99999999999999"));
}

// Kind 3 puts "USB-" in front of the port. A device path adds its last segment in parentheses,
// with "/" and the OPOS name after it when one is set. Kind 6 in mode 3 builds name@host:port from
// a tcp path, but in other modes gives the unknown text. Kind 0 in mode 7 gives an empty text.
TEST(StatusRules, PortLineTable) {
    struct Case {
        const char* name;
        int32_t kind;
        int32_t mode;
        const wchar_t* port;
        const wchar_t* path;
        const wchar_t* opos;
        const wchar_t* text;
    } cases[] = {
        {"serial", 1, 0, L"COM1", L"", L"", L"COM1"},
        {"network", 4, 0, L"192.168.0.5", L"", L"", L"192.168.0.5"},
        {"usb", 3, 0, L"001", L"", L"", L"USB-001"},
        {"pipe path", 1, 0, L"ZSDPRT001", L"pipe://kq/ZSDPRT001", L"", L"ZSDPRT001 (ZSDPRT001)"},
        {"with OPOS", 1, 0, L"ZSDPRT001", L"pipe://kq/ZSDPRT001", L"POSPrinter1",
         L"ZSDPRT001 (ZSDPRT001/POSPrinter1)"},
        {"direct port, mode 3", 6, 3, L"", L"tcp://127.0.0.9:9100/KQ", L"",
         L"KQ@127.0.0.9:9100 (KQ)"},
        {"port text, other mode", 6, 0, L"", L"", L"", L"Unknown"},
        {"other kind, mode 7", 0, 7, L"X", L"", L"", L""},
        {"other kind", 0, 0, L"X", L"", L"", L"X"},
    };
    for (const auto& c : cases) {
        PortLineInput in;
        in.ifKind = c.kind;
        in.startMode = c.mode;
        in.portName = c.port;
        in.devicePath = c.path;
        in.oposName = c.opos;
        in.unknown = L"Unknown";
        EXPECT_EQ(std::wstring(c.text), PortText(in)) << c.name;
    }
}

// The display name is added in parentheses only when it is non-empty and differs from the printer
// name. Empty names give the unknown text, but in mode 7 the note is shown, or the model name when
// there is no note.
TEST(StatusRules, PrinterLineTable) {
    struct Case {
        const char* name;
        const wchar_t* printer;
        const wchar_t* display;
        int32_t mode;
        const wchar_t* note;
        const wchar_t* text;
    } cases[] = {
        {"name", L"KQ-R80", L"", 0, L"", L"KQ-R80"},
        {"same display name", L"KQ-R80", L"KQ-R80", 0, L"", L"KQ-R80"},
        {"display name", L"KQ-R80", L"Counter 2", 0, L"", L"KQ-R80 (Counter 2)"},
        {"empty", L"", L"", 0, L"", L"Unknown"},
        {"offline file, note", L"", L"", 7, L"Shop 3", L"Shop 3"},
        {"offline file, model", L"", L"", 7, L"", L"KQ-R58"},
    };
    for (const auto& c : cases) {
        PrinterLineInput in;
        in.printerName = c.printer;
        in.displayName = c.display;
        in.startMode = c.mode;
        in.noteText = c.note;
        in.modelName = L"KQ-R58";
        in.unknown = L"Unknown";
        EXPECT_EQ(std::wstring(c.text), PrinterText(in)) << c.name;
    }
}

} // namespace
