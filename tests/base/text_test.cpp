/*
 * Tests the text helpers: round-trip conversion between UTF-8 and UTF-16, with invalid bytes
 * replaced, and ReplacePercentS, which substitutes only the lower-case "%s" and can be capped. It
 * also tests the bounded copies into fixed arrays, which cut long input and terminate it, and
 * FixedText, which reads an array that has no terminator.
 */
#include <gtest/gtest.h>

#include "base/bounded.h"
#include "base/text.h"

namespace {

TEST(Text, RoundTripsAcrossScripts) {
    // The samples cover empty text, one-, two- and three-byte UTF-8 characters, and a character
    // outside the BMP that needs a surrogate pair in UTF-16 and four bytes in UTF-8.
    const std::wstring samples[] = {L"", L"ASCII", L"caf\u00e9", L"\u65e5\u672c\u8a9e",
                                    L"\U0001F5A8 printer"};
    for (const auto& s : samples)
        EXPECT_EQ(kq::Utf8ToWide(kq::WideToUtf8(s)), s);
    EXPECT_EQ(kq::WideToUtf8(L"\u00e9"), "\xc3\xa9");
}

// The literal is split so that "b" is not read as part of the \xff escape. 0xFF is never valid
// UTF-8, so it becomes U+FFFD while its neighbours survive.
TEST(Text, InvalidUtf8BecomesReplacementCharacter) {
    EXPECT_EQ(kq::Utf8ToWide("a\xff"
                             "b"),
              L"a\ufffd"
              L"b");
}

// The scan is left to right and the inserted value is never rescanned. In "%%s" the first "%" is
// plain text and the following "%s" is replaced, giving "%X".
TEST(Text, PercentSIsTheOnlyPlaceholder) {
    struct Case {
        const wchar_t* text;
        const wchar_t* value;
        const wchar_t* expected;
    } cases[] = {
        {L"Is it a %s?", L"KQ-R80", L"Is it a KQ-R80?"},
        {L"Restart %s.\nClose %s now.", L"KQUtility", L"Restart KQUtility.\nClose KQUtility now."},
        {L"No placeholder.", L"KQ-R80", L"No placeholder."},
        {L"%d of %s", L"KQ-R80", L"%d of KQ-R80"}, // no other directive is read
        {L"100%% %s", L"KQ-R80", L"100%% KQ-R80"}, // "%%" is not an escape
        {L"%%s", L"X", L"%X"},                     // the first "%" is plain text
        {L"50% done%", L"X", L"50% done%"},        // a lone "%" at the end
        {L"%s", L"%s%d", L"%s%d"},                 // the value is put in as it is
        {L"%S and %s", L"x", L"%S and x"},         // only lower-case s
        {L"", L"x", L""},
        {L"%s%s", L"", L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kq::ReplacePercentS(c.text, c.value), c.expected) << c.text;
}

// The third argument caps how many replacements are made, counted from the left; 0 replaces none.
TEST(Text, PercentSLimitReplacesOnlyTheFirstOnes) {
    EXPECT_EQ(kq::ReplacePercentS(L"%s cut on %s", L"KQ-R80", 1), L"KQ-R80 cut on %s");
    EXPECT_EQ(kq::ReplacePercentS(L"%s-%s-%s", L"a", 2), L"a-a-%s");
    EXPECT_EQ(kq::ReplacePercentS(L"%s", L"a", 0), L"%s");
    EXPECT_EQ(kq::ReplacePercentS(L"none", L"a", 1), L"none");
}

// A 5-element buffer holds 4 characters plus NUL. "abcdef" does not fit, so the call returns false
// but still writes "abcd" and its terminator. A null source writes an empty string and counts as
// success.
TEST(Bounded, CopiesCutsAndAlwaysTerminates) {
    wchar_t buf[5];
    for (auto& c : buf)
        c = L'#';
    EXPECT_TRUE(kq::CopyBounded(buf, std::wstring_view(L"abcd")));
    EXPECT_EQ(std::wstring(buf), L"abcd");
    EXPECT_FALSE(kq::CopyBounded(buf, std::wstring_view(L"abcdef")));
    EXPECT_EQ(std::wstring(buf), L"abcd");
    EXPECT_TRUE(kq::CopyBounded(buf, static_cast<const wchar_t*>(nullptr)));
    EXPECT_EQ(buf[0], L'\0');
}

// With a capacity of 0 there is no room even for a terminator, so the target is left untouched and
// the call returns false.
TEST(Bounded, ZeroCapacityWritesNothing) {
    wchar_t c = L'#';
    EXPECT_FALSE(kq::CopyBounded<wchar_t>(&c, 0, L"x"));
    EXPECT_EQ(c, L'#');
}

// FixedText stops at the end of the array when no NUL appears, giving all three characters.
TEST(Bounded, FixedTextStopsAtArrayEndWithoutTerminator) {
    wchar_t raw[3] = {L'a', L'b', L'c'};
    EXPECT_EQ(kq::FixedText(raw), L"abc");
}

} // namespace
