// What differs between a printer and the file, and which steps an apply takes for it.

#include <gtest/gtest.h>

#include "fleet/plan.h"
#include "netcfg/texts.h"

namespace kq::fleet {
namespace {

std::uint32_t Ip(const char* t) {
    return *kq::ParseIpv4(t);
}

// A fixed-address printer that the wanted Values in each test are compared against.
PrinterSettings Printer() {
    PrinterSettings p;
    p.method = 0x8000;
    p.address = Ip("10.77.1.10");
    p.mask = Ip("255.255.0.0");
    p.gateway = Ip("0.0.0.0");
    p.location = "Hall";
    p.admin = "Ops";
    p.dnsServers = {Ip("10.77.0.53")};
    return p;
}

template <typename T> std::optional<Given<T>> G(T v) {
    return Given<T>{v, 1};
}

// Passed to Compare as the decoder for printer texts. Upper-casing makes it visible which strings
// went through it.
std::string Upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

TEST(Plan, OnlyGivenValuesThatDifferAreListed) {
    Values w;
    // When nothing is given, nothing differs.
    EXPECT_TRUE(Compare(Printer(), w, &Upper).empty());
    w.location = G<std::string>("Hall");
    w.admin = G<std::string>("Desk");
    w.address = G(Ip("10.77.2.10"));
    w.mask = G(Ip("255.255.0.0"));
    w.dnsServers = G(std::vector<std::uint32_t>{Ip("10.77.0.53"), Ip("10.77.0.54")});
    // location and mask equal the printer's and are left out. The three differences come in the
    // order address, admin, dns-servers.
    auto d = Compare(Printer(), w, &Upper);
    ASSERT_EQ(d.size(), 3u);
    EXPECT_EQ(d[0].setting, "address");
    EXPECT_EQ(d[0].present, "10.77.1.10");
    EXPECT_EQ(d[0].wanted, "10.77.2.10");
    EXPECT_EQ(d[1].setting, "admin");
    EXPECT_EQ(d[1].present, "OPS"); // texts shown through the decoder
    EXPECT_EQ(d[1].wanted, "DESK");
    EXPECT_EQ(d[2].setting, "dns-servers");
    EXPECT_EQ(d[2].wanted, "10.77.0.53, 10.77.0.54");
    Steps s = Needed(d, w);
    EXPECT_TRUE(s.address);
    EXPECT_TRUE(s.texts);
    EXPECT_TRUE(s.dns);
    EXPECT_FALSE(s.password);
    w.newPassword = G<std::string>("pw2");
    // A new password cannot be read back from the printer, so Needed asks for the password step
    // even with no differences.
    EXPECT_TRUE(Needed({}, w).password); // never comparable: always a step
}

TEST(Plan, AnAutomaticAddressIsTheInterfacesChoice) {
    Values w;
    w.method = G<std::uint16_t>(0x0004);
    w.address = G(Ip("10.77.2.10"));
    w.gateway = G(Ip("10.77.0.1"));
    // With method auto wanted, the wanted address and gateway are not compared: only the method
    // differs, and once the printer is automatic nothing does.
    auto d = Compare(Printer(), w, &Upper);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].setting, "method");
    EXPECT_EQ(d[0].present, "fixed");
    EXPECT_EQ(d[0].wanted, "auto");
    PrinterSettings automatic = Printer();
    automatic.method = 0x0004;
    EXPECT_TRUE(Compare(automatic, w, &Upper).empty());
    Values fixedAgain;
    fixedAgain.method = G<std::uint16_t>(0x8000);
    EXPECT_EQ(Compare(automatic, fixedAgain, &Upper).size(), 1u);
}

TEST(Plan, TextsForPeople) {
    EXPECT_EQ(MethodText(0x0004), "auto");
    EXPECT_EQ(MethodText(0x8000), "fixed");
    EXPECT_EQ(ServersText({}), "");
    // Prints the two bytes in upper-case hex around a dot. The high byte has no padding and the
    // low byte always has two digits: 0x2003 gives "20.03" and 0x010A gives "1.0A".
    EXPECT_EQ(VersionText(0x2003), "20.03");
    EXPECT_EQ(VersionText(0x010A), "1.0A");
}

} // namespace
} // namespace kq::fleet
