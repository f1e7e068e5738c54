// Dotted IPv4 text: what the network pages, the fleet tool and the virtual printer accept.
#include <gtest/gtest.h>

#include "base/ipv4_text.h"

using kq::FormatIpv4;
using kq::ParseIpv4;

TEST(DottedAddress, OnlyFourDecimalOctets) {
    EXPECT_EQ(ParseIpv4("10.77.1.2"), 0x02014D0Au);
    EXPECT_EQ(ParseIpv4("255.255.255.255"), 0xFFFFFFFFu);
    EXPECT_EQ(ParseIpv4("0.0.0.0"), 0u);
    for (const char* bad : {"", "10.77.1", "10.77.1.2.3", "10.77.1.256", "10.77..2", "10.77.1.2 ",
                            " 10.77.1.2", "10.77.1.-2", "1.2.3.0004", "a.b.c.d", "10.77.1.2/24"})
        EXPECT_FALSE(ParseIpv4(bad)) << bad;
    EXPECT_EQ(FormatIpv4(0x02014D0Au), "10.77.1.2");
}
