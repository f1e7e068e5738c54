// The network side inside the virtual printer program: started from the printer's
// "network" member, reached by the client, steered through the program's control channel.

#include <gtest/gtest.h>

#include <winsock2.h>

#include <cstring>

#include "netcfg/operations.h"
#include "vprinter/vprinter_fixture.h"

namespace {

namespace ops = kq::netcfg::ops;

TEST(VirtualPrinterProgram, AnswersAsANetworkPrinter) {
    kq::test::VirtualPrinterOptions options;
    options.pipe = false;
    options.extraJson = R"("network": {"ip": "127.0.72.1", "mask": "255.0.0.0",
        "mac": "02:4B:51:72:00:01", "serial": "R80T0001", "snmp": false})";
    kq::test::VirtualPrinter vp(options);
    ASSERT_TRUE(vp.Start()) << vp.error();
    ops::ZTSStartup();
    ops::ZTSSetMaxTimeout(1);
    ops::ZTSSetMaxRetry(2);
    ZTS_NIC_INFO nic{};
    ASSERT_EQ(ops::ZTSGetNICInfo(inet_addr("127.0.72.1"), &nic), 0);
    const std::uint8_t mac[6] = {0x02, 0x4B, 0x51, 0x72, 0x00, 0x01};
    EXPECT_EQ(std::memcmp(nic.mac, mac, 6), 0);
    EXPECT_EQ(vp.Control("net R80 received"), "ok Q00000000");
    EXPECT_EQ(vp.Control("net R80 silent on"), "ok");
    EXPECT_EQ(ops::ZTSGetNICInfo(inet_addr("127.0.72.1"), &nic), -3);
    ops::ZTSCleanup();
}

} // namespace
