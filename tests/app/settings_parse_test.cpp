/*
 * Table tests for the three readers of numbers in profile text, each case pairing a string with
 * the exact result expected. Unfilled device id slots stay 0, unfilled interface slots are -1, and
 * every reader saturates at INT_MAX or INT_MIN instead of wrapping.
 */
#include "app/settings_parse.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

using Ids = std::array<int32_t, kq::kDeviceIdCount>;

// Any non-digit, even a minus sign or a non-ASCII digit, ends a number and opens the next slot, so
// a leading or doubled separator yields a 0 there; ids past the tenth are dropped.
TEST(DeviceId, WalksNumbersSeparatedByAnyCharacter) {
    const struct {
        const wchar_t* text;
        Ids ids;
    } cases[] = {
        {L"", {}},
        {L"2.1.30", {2, 1, 30}},
        {L"2..3", {2, 0, 3}},
        {L".5", {0, 5}},
        {L"7.", {7}},
        {L"1-2 3,4", {1, 2, 3, 4}},
        {L"1.2.3.4.5.6.7.8.9.10.11.12", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {L"1.2.3.4.5.6.7.8.9.10", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {L"2147483647.2147483648.99999999999999999999", {INT_MAX, INT_MAX, INT_MAX}},
        {L"-5", {0, 5}},
        {L"\u0663.4", {0, 0, 4}}, // a non-ASCII digit is a separator too
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kq::ParseDeviceId<wchar_t>(c.text), c.ids) << testing::PrintToString(c.ids);
    }
}

// Reads like %d fields joined by commas: leading blanks and a sign are taken, and reading stops at
// the first field that is not a number or is not followed directly by a comma, keeping at most
// five values.
TEST(InterfaceList, ReadsLikeTheFormatFiveIntegers) {
    using Types = std::array<int32_t, 5>;
    const struct {
        const wchar_t* text;
        Types types;
    } cases[] = {
        {L"", {-1, -1, -1, -1, -1}},
        {L"1,2,4", {1, 2, 4, -1, -1}},
        {L"0,1,2,3,4", {0, 1, 2, 3, 4}},
        {L"0,1,2,3,4,5", {0, 1, 2, 3, 4}},
        {L" 1, 2,3", {1, 2, 3, -1, -1}},
        {L"1 ,2", {1, -1, -1, -1, -1}},
        {L"1,,2", {1, -1, -1, -1, -1}},
        {L"x,1", {-1, -1, -1, -1, -1}},
        {L"3x,1", {3, -1, -1, -1, -1}},
        {L"-2,+3", {-2, 3, -1, -1, -1}},
        {L"99999999999,-99999999999", {INT_MAX, INT_MIN, -1, -1, -1}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kq::ParseInterfaceList<wchar_t>(c.text), c.types)
            << testing::PrintToString(c.types);
    }
}

// Takes leading blanks and one sign before the digits; no digits at all, as in a lone plus sign,
// gives 0.
TEST(Decimal, ReadsLeadingNumberOrZero) {
    const struct {
        const wchar_t* text;
        int32_t value;
    } cases[] = {{L"", 0},
                 {L"3", 3},
                 {L"  -4x", -4},
                 {L"abc", 0},
                 {L"+", 0},
                 {L"2,3", 2},
                 {L"99999999999", INT_MAX},
                 {L"-99999999999", INT_MIN}};
    for (const auto& c : cases)
        EXPECT_EQ(kq::ParseDecimal<wchar_t>(c.text), c.value);
}

} // namespace
