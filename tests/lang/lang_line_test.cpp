// The line codec of language-file sections.
#include "lang/lang_line.h"

#include <gtest/gtest.h>

using namespace kq::lang;

// Per these cases, KeyId reads the id after the last underscore, in decimal or with a 0x or 0X
// prefix, skipping leading blanks and stopping at the first non-digit. Non-numeric text there
// gives 0, while no underscore or nothing after the last one gives no id.
TEST(LangLine, KeyIdTable) {
    struct Case {
        const wchar_t* key;
        std::optional<int> id;
    } cases[] = {
        {L"IDC_EDIT_0x03E9", 1001},
        {L"LABEL_12", 12},
        {L"A_B_7", 7},
        {L"LABEL_X", 0},
        {L"LABEL", std::nullopt},
        {L"LABEL_", std::nullopt},
        {L"_5", 5},
        {L"X_-3", -3},
        {L"X_ 42", 42},
        {L"X_0X1f", 31},
        {L"X_12abc", 12},
        {L"X_1_", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KeyId(c.key), c.id) << c.key;
}

// Only empty text gives -1; text without accepted digits gives 0. "1A 0x" giving 26 shows that a
// 0x after the digits still selects hex, while "ff" alone stays decimal. Values past the int range
// clamp to its maximum or minimum.
TEST(LangLine, NumberRule) {
    struct Case {
        const wchar_t* text;
        int value;
    } cases[] = {
        {L"", -1},
        {L"0", 0},
        {L"120", 120},
        {L"  -7", -7},
        {L"+9", 9},
        {L"0x1A", 26},
        {L"1A 0x", 26},
        {L"ff", 0},
        {L"0x", 0},
        {L"abc", 0},
        {L"99999999999", 2147483647},
        {L"-99999999999", -2147483647 - 1},
        {L"0xFFFFFFFFF", 2147483647},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseNumber(c.text), c.value) << c.text;
}

// Parts split at each "||" from the left, so "a|||b" leaves a bar on the second part. A single bar
// is text, and every separator yields a part even when it is empty.
TEST(LangLine, SplitPartsKeepsEmptyParts) {
    using V = std::vector<std::wstring_view>;
    EXPECT_EQ(SplitParts(L"Name||0||120||1"), (V{L"Name", L"0", L"120", L"1"}));
    EXPECT_EQ(SplitParts(L"a||"), (V{L"a", L""}));
    EXPECT_EQ(SplitParts(L"||"), (V{L"", L""}));
    EXPECT_EQ(SplitParts(L"a|b"), (V{L"a|b"}));
    EXPECT_EQ(SplitParts(L"a|||b"), (V{L"a", L"|b"}));
    EXPECT_EQ(SplitParts(L""), (V{L""}));
}

// fewest is the part count a section needs. The empty width still counts, so "Name||0||||1" has
// four parts and is kept, while "Name||0||120" has three. A line also needs "=" and a key with an
// id.
TEST(LangLine, ParseLineSkipsMalformed) {
    struct Case {
        const wchar_t* line;
        std::size_t fewest;
        bool kept;
    } cases[] = {
        {L"LABEL_1=Text", 1, true},        {L"LABEL_1=", 1, true},
        {L"LABEL_1 Text", 1, false},       {L"=Text", 1, false},
        {L"LABEL=Text", 1, false},         {L"LABEL_=Text", 1, false},
        {L"CMB_1000=English", 2, false},   {L"CMB_1000=English||1033", 2, true},
        {L"LST_1=Name||0||120", 4, false}, {L"LST_1=Name||0||||1", 4, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseLine(c.line, c.fewest).has_value(), c.kept) << c.line;
}

// Only the first "=" ends the key, so later ones stay in the value, which is then split into
// parts.
TEST(LangLine, ParseLineSplitsAtFirstEquals) {
    const auto line = ParseLine(L"MSG_3=a=b||c", 1);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->key, L"MSG_3");
    EXPECT_EQ(line->id, 3);
    ASSERT_EQ(line->parts.size(), 2u);
    EXPECT_EQ(line->parts[0], L"a=b");
    EXPECT_EQ(line->parts[1], L"c");
}

// \n becomes CR LF, \s a space and \t a tab. A backslash before any other character, or at the
// end, is kept. A doubled backslash is no escape of its own: in the last case the first stays and
// the second starts \s.
TEST(LangLine, EscapesInOrder) {
    struct Case {
        const wchar_t* in;
        const wchar_t* out;
    } cases[] = {
        {L"one\\ntwo", L"one\r\ntwo"},
        {L"a\\sb", L"a b"},
        {L"a\\tb", L"a\tb"},
        {L"\\n\\n", L"\r\n\r\n"},
        {L"plain", L"plain"},
        {L"end\\", L"end\\"},
        {L"\\x", L"\\x"},
        {L"\\\\s", L"\\ "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExpandEscapes(c.in), c.out) << c.in;
}

// A reference is the whole text "]CMN_STR_" or "]CMN_MSG_" plus an id read like a key's, hex
// included. A missing bracket or underscore, an extra part or another table name makes it plain
// text.
TEST(LangLine, References) {
    struct Case {
        const wchar_t* text;
        bool isRef;
        CommonTable table;
        int id;
    } cases[] = {
        {L"]CMN_STR_12", true, CommonTable::Strings, 12},
        {L"]CMN_MSG_0x1A", true, CommonTable::Messages, 26},
        {L"]CMN_MSG_5", true, CommonTable::Messages, 5},
        {L"]", false, {}, 0},
        {L"]OTHER_5", false, {}, 0},
        {L"]CMN_STR_A_5", false, {}, 0},
        {L"CMN_STR_5", false, {}, 0},
        {L"]CMN_STR5", false, {}, 0},
        {L"", false, {}, 0},
    };
    for (const Case& c : cases) {
        const auto ref = ParseReference(c.text);
        ASSERT_EQ(ref.has_value(), c.isRef) << c.text;
        if (!ref) continue;
        EXPECT_EQ(ref->table, c.table) << c.text;
        EXPECT_EQ(ref->id, c.id) << c.text;
    }
}

TEST(LangLine, SplitLinesOfSectionBuffer) {
    // The length is given because the literal holds NULs. The empty entry between the two NULs is
    // dropped, and the last line needs no closing NUL.
    const std::wstring buf(L"A_1=x\0B_2=y\0\0C_3=z", 18);
    const auto lines = SplitLines(buf);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], L"A_1=x");
    EXPECT_EQ(lines[2], L"C_3=z");
}
