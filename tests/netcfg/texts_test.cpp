// Text forms of the procedures and the mapping of operation results to procedure results.

#include <gtest/gtest.h>

#include "netcfg/procedures.h"
#include "netcfg/texts.h"

namespace kq::netcfg {
namespace {

TEST(MacText, PairsGiveBytesAndAnythingElseGivesFF) {
    struct Case {
        const char* text;
        Mac mac;
    };
    const Case cases[] = {
        {"0026AB010203", {0x00, 0x26, 0xAB, 0x01, 0x02, 0x03}},
        {"0026ab0102fe", {0x00, 0x26, 0xAB, 0x01, 0x02, 0xFE}},
        {"0026AB01020G", {0x00, 0x26, 0xAB, 0x01, 0x02, 0xFF}},
        {"00:26:AB:01:", {0x00, 0xFF, 0xFF, 0xAB, 0xFF, 0xFF}},
        {"0026AB01020", {0x00, 0x26, 0xAB, 0x01, 0x02, 0xFF}}, // 11 characters
        {"0026AB", {0x00, 0x26, 0xAB, 0xFF, 0xFF, 0xFF}},
        {"", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"0026AB0102030405", {0x00, 0x26, 0xAB, 0x01, 0x02, 0x03}}, // the rest is not read
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseMacText(c.text), c.mac) << c.text;
    // Only the characters in the view count, not what follows them in memory.
    const char buffer[] = "0026AB010203";
    EXPECT_EQ(ParseMacText(std::string_view(buffer, 4)), (Mac{0x00, 0x26, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(FormatMacText({0x00, 0x26, 0xAB, 0x0A, 0xBC, 0xFF}), "0026AB0ABCFF");
}

TEST(ProcedureCode, PasswordCodesStayEveryOtherFailureIsTwo) {
    const std::pair<int, int> cases[] = {{0, 0},  {-8, 10000}, {-12, 10001}, {-1, 2},
                                         {-2, 2}, {-3, 2},     {-4, 2},      {-5, 2},
                                         {-6, 2}, {-7, 2},     {-9, 2},      {-255, 2}};
    for (auto [in, out] : cases)
        EXPECT_EQ(ProcedureCode(in), out) << in;
}

} // namespace
} // namespace kq::netcfg
