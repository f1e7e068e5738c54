// The number lists of the application information behind the add-port dialog.
#include <gtest/gtest.h>

#include "base/text.h"
#include "ports/port_lists.h"

namespace {

using namespace kq::ports;

TEST(PortLists, NumberItemsAreDecimalNumbersAndNothingElse) {
    struct Case {
        const wchar_t* item;
        std::optional<int32_t> value;
    } cases[] = {
        {L"3", 3},
        {L" 4\t", 4},
        {L"+2", 2},
        {L"-1", -1},
        {L"007", 7},
        {L"", std::nullopt},
        {L" ", std::nullopt},
        {L"x", std::nullopt},
        {L"2a", std::nullopt},
        {L"a2", std::nullopt},
        {L"1 2", std::nullopt},
        {L"-", std::nullopt},
        {L"99999999999", 2147483647},
        {L"-99999999999", -2147483648LL},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseNumberItem(c.item), c.value) << "item \"" << kq::WideToUtf8(c.item) << "\"";
}

TEST(PortLists, OfferedPagesKeepListOrderAndPassOverWhatNamesNoPage) {
    struct Case {
        const wchar_t* list;
        std::vector<int> pages;
    } cases[] = {
        {L"1,2,3,4,5", {1, 2, 3, 4}}, // the default list: 5 names no page
        {L"0,3", {0, 3}},
        {L"9", {}},
        {L"", {}},
        // Not numbers: passed over, never read as page 0 (the serial page).
        {L"x,2,,1", {2, 1}},
        {L"USB,Serial", {}},
        {L"2,2,4,2", {2, 4}}, // a page once, where it is first listed
        {L" 4 , 0 ", {4, 0}},
        {L"-1,5,4", {4}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OfferedPages(c.list), c.pages) << "list \"" << kq::WideToUtf8(c.list) << "\"";
}

TEST(PortLists, DefaultPageIsANumberOrNone) {
    EXPECT_EQ(DefaultPage(L"4"), 4);
    EXPECT_EQ(DefaultPage(L" 0"), 0);
    EXPECT_EQ(DefaultPage(L""), std::nullopt);
    EXPECT_EQ(DefaultPage(L"USB"), std::nullopt);
}

TEST(PortLists, ParameterItemsAndTheirDefault) {
    const auto baud = ParameterItems(L"9600,19200,38400");
    ASSERT_EQ(baud.size(), 3u);
    EXPECT_EQ(baud[1].value, 19200);
    EXPECT_EQ(DefaultItem(baud, L"19200"), 1u);
    EXPECT_EQ(DefaultItem(baud, L"57600"), 0u); // no such item: the first
    EXPECT_EQ(DefaultItem(baud, L""), 0u);

    // The default is compared with the item as written.
    const auto spaced = ParameterItems(L"9600, 19200");
    ASSERT_EQ(spaced.size(), 2u);
    EXPECT_EQ(spaced[1].value, 19200);
    EXPECT_EQ(DefaultItem(spaced, L"19200"), 0u);
    EXPECT_EQ(DefaultItem(spaced, L" 19200"), 1u);

    // An item that is no number gets no combo item (it would carry a made-up 0).
    const auto bits = ParameterItems(L"7,eight,8");
    ASSERT_EQ(bits.size(), 2u);
    EXPECT_EQ(bits[0].value, 7);
    EXPECT_EQ(bits[1].value, 8);
    EXPECT_TRUE(ParameterItems(L"").empty());
}

} // namespace
