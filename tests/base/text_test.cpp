#include <gtest/gtest.h>

#include "base/bounded.h"
#include "base/text.h"

namespace {

TEST(Text, RoundTripsAcrossScripts) {
    const std::wstring samples[] = {L"", L"ASCII", L"caf\u00e9", L"\u65e5\u672c\u8a9e",
                                    L"\U0001F5A8 printer"};
    for (const auto& s : samples)
        EXPECT_EQ(kq::Utf8ToWide(kq::WideToUtf8(s)), s);
    EXPECT_EQ(kq::WideToUtf8(L"\u00e9"), "\xc3\xa9");
}

TEST(Text, InvalidUtf8BecomesReplacementCharacter) {
    EXPECT_EQ(kq::Utf8ToWide("a\xff"
                             "b"),
              L"a\ufffd"
              L"b");
}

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

TEST(Bounded, ZeroCapacityWritesNothing) {
    wchar_t c = L'#';
    EXPECT_FALSE(kq::CopyBounded<wchar_t>(&c, 0, L"x"));
    EXPECT_EQ(c, L'#');
}

TEST(Bounded, FixedTextStopsAtArrayEndWithoutTerminator) {
    wchar_t raw[3] = {L'a', L'b', L'c'};
    EXPECT_EQ(kq::FixedText(raw), L"abc");
}

} // namespace
