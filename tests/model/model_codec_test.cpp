/*
 * These tests check the pure query-code helpers against fixed tables. BuildQueryPath turns a
 * 32-bit code into a settings path, and AvailabilityCode maps a code to its "Support" code.
 * DecimalValue reads a leading integer from text, and IsSafeModelId decides whether an id may
 * become part of a model file name. The cases show the code layout: the low 16 bits pick the group
 * and item, bits 16 to 23 pick a mode or variant, and the top byte picks a font or a counter
 * number.
 */
#include <gtest/gtest.h>

#include <climits>

#include "model/model_codec.h"

namespace {

using kq::model::BuildQueryPath;
using kq::model::QueryPath;

// One expectation for BuildQueryPath; a null path means the code must be rejected.
struct PathCase {
    std::uint32_t code;
    const char* path; // with "*" where the default width goes; null when no path
};

// Width bytes 2, 4, 5, 6, 0x64, 0x65 and 0x66 name a paper width, and any other width leaves a "*"
// slot. A high half of 0xF001 adds "/Support" wherever bits 16 to 23 are 1. For example,
// 0x01010203 means width 3 (unknown, so "*"), mode 1 "Emulation" and font 1 "FontB".
TEST(QueryCode, EveryGroupMapsToItsPath) {
    const PathCase cases[] = {
        {0x00000001, "ModelName"},
        {0x00010001, "ModelName/DLE_DC4"},
        {0x00020001, "ModelName"},
        {0x00010000, "ModelName/DLE_DC4"}, // low half 0: the group is the high half
        {0x00000002, "DeviceId"},
        {0x00000003, "DPI"},
        {0x00030000, "DPI"},
        {0x00000004, "NVSize/Graphics"},
        {0x00010004, "NVSize/Iamge"},
        {0x00020004, "NVSize/"},
        {0x00000102, "PaperWidth/58mm/Standard/PrintableArea"},
        {0x00000104, "PaperWidth/69_5mm/Standard/PrintableArea"},
        {0x00000105, "PaperWidth/76mm/Standard/PrintableArea"},
        {0x00000106, "PaperWidth/80mm/Standard/PrintableArea"},
        {0x00010106, "PaperWidth/80mm/Emulation/PrintableArea"},
        {0x00000164, "PaperWidth/Slip/Standard/PrintableArea"},
        {0x00000165, "PaperWidth/Validation/Standard/PrintableArea"},
        {0x00000166, "PaperWidth/Endorsement/Standard/PrintableArea"},
        {0x00000107, "PaperWidth/*/Standard/PrintableArea"},
        {0x00010100, "PaperWidth/*/Emulation/PrintableArea"},
        {0xFF000106, "PaperWidth/80mm/Standard/PrintableArea"}, // font bits ignored here
        {0x00020106, nullptr},                                  // mode 2
        {0x00000206, "PaperWidth/80mm/Standard/Column/FontA"},
        {0x01000206, "PaperWidth/80mm/Standard/Column/FontB"},
        {0x01010202, "PaperWidth/58mm/Emulation/Column/FontB"},
        {0x01010203, "PaperWidth/*/Emulation/Column/FontB"},
        {0x02000206, nullptr}, // font 2
        {0x00050206, nullptr}, // mode 5
        {0xF0010300, "DeviceInfo/Support"},
        {0xF0020300, "DeviceInfo/CheckCommand"},
        {0x00000300, nullptr},
        {0xF0030300, nullptr},
        {0x01010401, "MaintenanceCounter/Recipt/1"},
        {0x02010402, "MaintenanceCounter/Slip/2"},
        {0x00010403, "MaintenanceCounter/Validation/0"},
        {0xFF010404, "MaintenanceCounter/Endorsement/255"},
        {0x01010405, "MaintenanceCounter/MICR/1"},
        {0x01010406, "MaintenanceCounter/Check/1"},
        {0x01010407, "MaintenanceCounter/Card/1"},
        {0x01010408, "MaintenanceCounter//1"},
        {0x00000400, "MaintenanceCounter//"},
        {0x01020401, "MaintenanceCounter/Recipt/"}, // number only when bits 16 to 23 are 1
        {0x00000500, "KQ-i/zPOS-Print/"},
        {0x00000501, "KQ-i/zPOS-Print/OFSC"},
        {0xF0010501, "KQ-i/zPOS-Print/OFSC/Support"},
        {0xF0010500, "KQ-i/zPOS-Print//Support"},
        {0x00000600, "KQ-i/NetworkPrinter/"},
        {0x00010600, "KQ-i/NetworkPrinter/Count"},
        {0xF0010600, "KQ-i/NetworkPrinter/Count"}, // 0xF001 has 1 in bits 16 to 23
        {0xF0010000, "Support"},
        {0x00000000, nullptr},
        {0x00000005, nullptr},
        {0x00000700, nullptr},
        {0xF0020000, nullptr},
        {0x0000F000, nullptr},
    };
    for (const auto& c : cases) {
        QueryPath q;
        const bool built = BuildQueryPath(c.code, q);
        // ASSERT rather than EXPECT, so a code built when it should not be stops before its path
        // is read.
        ASSERT_EQ(built, c.path != nullptr) << std::hex << c.code;
        if (!built) continue;
        std::string shown(q.path());
        // A code without a width of its own marks where the model's default width name goes
        // (widthAt). Inserting "*" there makes the expected text the same for every model.
        if (q.needsDefaultWidth) shown.insert(q.widthAt, "*");
        EXPECT_EQ(shown, c.path) << std::hex << c.code;
    }
}

// The high half becomes 0xF001 and the low half is kept. For example, 0x01010405 gives 0xF0010405,
// and a code that already starts with 0xF001 is unchanged.
TEST(QueryCode, AvailabilityCodeKeepsTheLowHalf) {
    EXPECT_EQ(kq::model::AvailabilityCode(0x00000300), 0xF0010300u);
    EXPECT_EQ(kq::model::AvailabilityCode(0x01010405), 0xF0010405u);
    EXPECT_EQ(kq::model::AvailabilityCode(0xF0010000), 0xF0010000u);
}

// Leading blanks and one sign are read, then digits until the first non-digit; text with no digits
// gives 0. "0x1F" gives 0 because reading stops at 'x'. Values beyond 32 bits clamp to INT_MAX or
// INT_MIN instead of wrapping.
TEST(DecimalText, LeadingDigitsOnly) {
    const std::pair<const char*, std::int32_t> cases[] = {
        {"576", 576},
        {"  42", 42},
        {"-7", -7},
        {"+8", 8},
        {"12abc", 12},
        {"abc", 0},
        {"", 0},
        {"0x1F", 0},
        {"-", 0},
        {"2147483647", INT_MAX},
        {"99999999999", INT_MAX},
        {"-2147483648", INT_MIN},
        {"-99999999999", INT_MIN},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(kq::model::DecimalValue(text), value) << text;
}

// The id must be a single plain file-name part. The cases reject empty, ".", "..", either slash, a
// drive colon, wildcards, tabs and the other characters that are invalid in Windows file names.
// Spaces, parentheses and multi-byte UTF-8 text are accepted.
TEST(ModelId, OnlyPlainFileNamePartsAreSafe) {
    const std::pair<const char*, bool> cases[] = {
        {"KQ-R80", true},      {"KQ R80 (2)", true}, {"\xe6\x97\xa5\xe6\x9c\xac", true},
        {"", false},           {".", false},         {"..", false},
        {"..\\secret", false}, {"a/b", false},       {"C:x", false},
        {"a*", false},         {"a?", false},        {"a\tb", false},
        {"a|b", false},        {"a<b>", false},      {"a\"b", false},
    };
    for (const auto& [id, safe] : cases)
        EXPECT_EQ(kq::model::IsSafeModelId(id), safe) << id;
}

} // namespace
