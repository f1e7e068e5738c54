// kqvprinter.exe as other tests meet it: a real process, real sockets and
// pipes, driven through its control channel.
#include <gtest/gtest.h>

#include <cstdio>

#include <winsock2.h>
#include <ws2tcpip.h>

#include "vprinter/config.h"
#include "vprinter/state_file.h"
#include "vprinter/vprinter_fixture.h"

using namespace kq::vprinter;
using kq::test::PrinterClient;
using kq::test::VirtualPrinter;

namespace {

enum class Via { Tcp, Pipe };

class VprinterWire : public ::testing::TestWithParam<Via> {
protected:
    void SetUp() override { ASSERT_TRUE(vp.Start()) << vp.error(); }
    bool Open(PrinterClient& c) {
        return GetParam() == Via::Tcp ? c.OpenTcp(vp.address()) : c.OpenPipe(vp.pipePath());
    }
    // Waits until the printer takes clients again (after a drop or restart).
    bool OpenWhenBack(PrinterClient& c) {
        return kq::test::PollUntil([&] { return Open(c); });
    }
    std::string Identity(PrinterClient& c, IdentityField f) {
        if (!c.Send(EncodeIdentityQuery(f))) return "<send failed>";
        auto r = c.ReadKind(ReplyKind::Identity);
        return r ? r->text : "<no reply>";
    }
    bool WaitClients(int n) {
        return kq::test::PollUntil(
            [&] { return vp.Control("clients") == "ok " + std::to_string(n); });
    }

    VirtualPrinter vp;
};

} // namespace

TEST_P(VprinterWire, SecondClientIsTurnedAwayUntilTheFirstCloses) {
    PrinterClient first, second;
    ASSERT_TRUE(Open(first));
    ASSERT_TRUE(WaitClients(1));
    if (GetParam() == Via::Pipe) {
        EXPECT_FALSE(Open(second));
        EXPECT_EQ(second.lastError(), unsigned(ERROR_PIPE_BUSY));
    } else {
        // Taken like a network printer does it: connected, told "busy", closed.
        ASSERT_TRUE(Open(second));
        auto r = second.Read();
        ASSERT_TRUE(r);
        EXPECT_EQ(r->kind, ReplyKind::Busy);
        EXPECT_TRUE(second.WaitClosed());
    }
    EXPECT_EQ(vp.Control("clients"), "ok 1");
    EXPECT_EQ(Identity(first, IdentityField::ModelId), "KQ-R80");
    EXPECT_FALSE(first.closed());

    first.Close();
    if (GetParam() == Via::Pipe) {
        ASSERT_TRUE(OpenWhenBack(second));
    } else {
        // At once: the printer notices the first client left before it turns anyone away.
        ASSERT_TRUE(Open(second));
    }
    EXPECT_EQ(Identity(second, IdentityField::ModelId), "KQ-R80");
}

TEST_P(VprinterWire, AnswersEveryIdentityField) {
    PrinterClient c;
    ASSERT_TRUE(Open(c));
    const std::pair<IdentityField, const char*> cases[] = {
        {IdentityField::ModelId, "KQ-R80"},
        {IdentityField::ProductName, "KQ-R80"},
        {IdentityField::TypeName, "KQ-R80 Receipt"},
        {IdentityField::ProductId, "32"},
        {IdentityField::Manufacturer, "KQ"},
        {IdentityField::Firmware, "1.02"},
        {IdentityField::SerialNumber, "R80T0001"},
        {IdentityField::Language, "ANK"},
        {IdentityField::InterfaceUnit, "KQ-NIF1"},
        {IdentityField::Bluetooth, "0"},
        {IdentityField::MacAddress, "02:4B:51:00:00:01"},
    };
    for (auto [field, text] : cases)
        EXPECT_EQ(Identity(c, field), text) << char(field);
}

TEST_P(VprinterWire, AutomaticStatusFollowsTheControlChannel) {
    PrinterClient c;
    ASSERT_TRUE(Open(c));
    ASSERT_TRUE(c.Send({0x10, 0x14, 0x07, 0x01}));
    auto r = c.ReadKind(ReplyKind::AutoStatus);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status.b, (std::array<std::uint8_t, 4>{0x10, 0, 0, 0}));
    EXPECT_EQ(vp.Control("status 18 04 00 00"), "ok 18 04 00 00");
    r = c.ReadKind(ReplyKind::AutoStatus);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status.b, (std::array<std::uint8_t, 4>{0x18, 0x04, 0, 0}));
    EXPECT_EQ(vp.Control("status 10 00 00 00"), "ok 10 00 00 00");
    r = c.ReadKind(ReplyKind::AutoStatus);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status.Value(), 0x10u);
}

TEST_P(VprinterWire, ExtendedStatusReplyCarriesTheFlagBytes) {
    PrinterClient c;
    ASSERT_TRUE(Open(c));
    EXPECT_EQ(vp.Control("ext 02 01 01 00 10 00"), "ok");
    ASSERT_TRUE(c.Send({0x10, 0x14, 0x07, 0x04}));
    auto r = c.ReadKind(ReplyKind::ExtendedStatus);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->extended.At(2), 0x02);
    EXPECT_EQ(r->extended.At(3), 0x01);
    EXPECT_EQ(r->extended.At(4), 0x01);
    EXPECT_EQ(r->extended.At(6), 0x10);
    EXPECT_EQ(vp.Control("received"), "ok 10 14 07 04");
}

TEST_P(VprinterWire, DropClosesTheLinkAndRestoreReopensIt) {
    PrinterClient c;
    ASSERT_TRUE(Open(c));
    EXPECT_EQ(vp.Control("drop"), "ok");
    // c may have been taken only after the drop (a loaded printer): it is closed all
    // the same.
    EXPECT_TRUE(c.WaitClosed());
    // The port went before c saw the close, and stays away while the link is down.
    PrinterClient d;
    EXPECT_FALSE(Open(d));
    EXPECT_EQ(vp.Control("restore"), "ok");
    ASSERT_TRUE(OpenWhenBack(d));
    EXPECT_EQ(Identity(d, IdentityField::ModelId), "KQ-R80");
}

TEST_P(VprinterWire, BusyHoldsAndDelayPostponesAnswers) {
    PrinterClient c;
    ASSERT_TRUE(Open(c));
    EXPECT_EQ(vp.Control("busy on"), "ok");
    ASSERT_TRUE(c.Send(EncodeIdentityQuery(IdentityField::SerialNumber)));
    ASSERT_TRUE(c.Send(EncodeRealTimeStatusRequest(1)));
    auto r = c.Read();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->kind, ReplyKind::RealTimeStatus); // real time passes a busy printer
    EXPECT_FALSE(c.Read(200)); // held until busy is off, however long that takes
    EXPECT_EQ(vp.Control("busy off"), "ok");
    r = c.Read();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->text, "R80T0001");

    // The answer leaves the printer no earlier than 400 ms after the request reached
    // it, which is after it was sent.
    EXPECT_EQ(vp.Control("delay 400"), "ok");
    const ULONGLONG sent = ::GetTickCount64();
    ASSERT_TRUE(c.Send(EncodeIdentityQuery(IdentityField::ModelId)));
    r = c.Read();
    const ULONGLONG arrived = ::GetTickCount64();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->text, "KQ-R80");
    EXPECT_GE(arrived - sent, 400u);
}

// When a program opened the printer (it sends the initialize right after the
// open), on the performance counter that this process shares with the printer's.
TEST_P(VprinterWire, InitializedTellsWhenTheFirstInitializeArrived) {
    auto counter = [] {
        LARGE_INTEGER c;
        ::QueryPerformanceCounter(&c);
        return static_cast<unsigned long long>(c.QuadPart);
    };
    LARGE_INTEGER frequency;
    ::QueryPerformanceFrequency(&frequency);
    PrinterClient c;
    ASSERT_TRUE(Open(c));
    EXPECT_EQ(vp.Control("initialized"), "ok none");

    const Bytes initializeThenAsk = {0x1B, 0x40, 0x10, 0x04, 0x01};
    const unsigned long long before = counter();
    ASSERT_TRUE(c.Send(initializeThenAsk));
    ASSERT_TRUE(c.ReadKind(ReplyKind::RealTimeStatus));
    const unsigned long long after = counter();
    const std::string first = vp.Control("initialized");
    unsigned long long ticks = 0, perSecond = 0;
    ASSERT_EQ(std::sscanf(first.c_str(), "ok %llu %llu", &ticks, &perSecond), 2) << first;
    EXPECT_EQ(perSecond, static_cast<unsigned long long>(frequency.QuadPart));
    EXPECT_GE(ticks, before);
    EXPECT_LE(ticks, after);

    // A later initialize leaves the first; clearing the log forgets it.
    ASSERT_TRUE(c.Send(initializeThenAsk));
    ASSERT_TRUE(c.ReadKind(ReplyKind::RealTimeStatus));
    EXPECT_EQ(vp.Control("initialized"), first);
    EXPECT_EQ(vp.Control("received clear").rfind("ok 1B 40", 0), 0u);
    EXPECT_EQ(vp.Control("initialized"), "ok none");
}

INSTANTIATE_TEST_SUITE_P(Ports, VprinterWire, ::testing::Values(Via::Tcp, Via::Pipe),
                         [](const auto& info) {
                             return std::string(info.param == Via::Tcp ? "Tcp" : "Pipe");
                         });

TEST(VprinterWireSettings, SurviveARestartOfTheDeviceAndOfTheProgram) {
    VirtualPrinter vp;
    ASSERT_TRUE(vp.Start()) << vp.error();
    PrinterClient c;
    ASSERT_TRUE(c.OpenPipe(vp.pipePath()));
    ASSERT_TRUE(c.Send(EncodeEnterSettingMode()));
    ASSERT_TRUE(c.Send(EncodeWriteCustomize(1, 384)));
    ASSERT_TRUE(c.Send(EncodeWriteMemorySwitch(2, 0xA5)));
    ASSERT_TRUE(c.Send(EncodeLeaveSettingMode()));
    for (int i = 0; i < 4; ++i) {
        auto r = c.ReadKind(ReplyKind::Ack);
        ASSERT_TRUE(r) << i;
        EXPECT_TRUE(r->ok) << i;
    }
    // New settings restart the printer: the link drops, then comes back.
    EXPECT_TRUE(c.WaitClosed());
    EXPECT_EQ(vp.Control("restarts"), "ok 1");
    auto state = kq::vprinter::ReadWholeFile(vp.stateFile());
    ASSERT_TRUE(state);
    EXPECT_FALSE(kq::vprinter::ReadWholeFile(vp.stateFile() + L".tmp"));

    vp.Stop();
    ASSERT_TRUE(vp.Start()) << vp.error();
    PrinterClient d;
    ASSERT_TRUE(d.OpenTcp(vp.address()));
    ASSERT_TRUE(d.Send(EncodeReadCustomize(1)));
    auto r = d.ReadKind(ReplyKind::Customize);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->value, 384u);
    ASSERT_TRUE(d.Send(EncodeReadMemorySwitch(2)));
    r = d.ReadKind(ReplyKind::MemorySwitch);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->value, 0xA5u);
    EXPECT_EQ(vp.Control("cv 1"), "ok 384");
}

TEST(VprinterWireSettings, AClientDyingInSettingModeLeavesTheStateIntact) {
    VirtualPrinter vp;
    ASSERT_TRUE(vp.Start()) << vp.error();
    {
        PrinterClient c;
        ASSERT_TRUE(c.OpenTcp(vp.address()));
        ASSERT_TRUE(c.Send(EncodeEnterSettingMode()));
        ASSERT_TRUE(c.Send(EncodeWriteCustomize(9, 7)));
        ASSERT_TRUE(c.Send({0x1D, 0x28, 0x45, 0x07, 0x00, 0x05, 0x01})); // cut off mid-command
        auto r = c.ReadKind(ReplyKind::Ack);
        ASSERT_TRUE(r && r->ok);
        r = c.ReadKind(ReplyKind::Ack);
        ASSERT_TRUE(r && r->ok);
    }
    PrinterClient d;
    ASSERT_TRUE(kq::test::PollUntil([&] { return d.OpenTcp(vp.address()); }));
    EXPECT_EQ(vp.Control("restarts"), "ok 0"); // setting mode ends with the link
    ASSERT_TRUE(d.Send(EncodeWriteCustomize(1, 1)));
    auto r = d.ReadKind(ReplyKind::Ack);
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->ok);
    auto state = kq::vprinter::ReadWholeFile(vp.stateFile());
    ASSERT_TRUE(state);
    PrinterSettings defaults;
    defaults.customize = {{1, 0}, {2, 0}, {9, 0}};
    auto merged = MergeSettings(defaults, *state);
    EXPECT_EQ(merged.customize.at(9), 7u);
    EXPECT_EQ(merged.customize.at(1), 546u);
}

// A printer that quits closes its clients' connections itself, which leaves them
// in TIME_WAIT on its addresses; started again at once, it still listens there.
TEST(VprinterProgram, StartsAgainAtOnceAfterClosingItsClientsConnections) {
    VirtualPrinter vp;
    ASSERT_TRUE(vp.Start()) << vp.error();
    PrinterClient data, control;
    ASSERT_TRUE(data.OpenTcp(vp.address()));
    ASSERT_TRUE(control.OpenTcp(vp.address(), vp.controlPort()));
    ASSERT_TRUE(kq::test::PollUntil([&] { return vp.Control("clients") == "ok 1"; }));
    vp.Stop();
    EXPECT_TRUE(data.WaitClosed());
    EXPECT_TRUE(control.WaitClosed());
    data.Close();
    control.Close();

    ASSERT_TRUE(vp.Start()) << vp.error();
    PrinterClient again;
    ASSERT_TRUE(again.OpenTcp(vp.address()));
    ASSERT_TRUE(again.Send(EncodeIdentityQuery(IdentityField::ModelId)));
    auto r = again.ReadKind(ReplyKind::Identity);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->text, "KQ-R80");
}

// Another process (a printer of a suite in another Wine prefix, a leftover of
// a killed run) holding this instance's address: the first start moves to a
// free address, and the printer found there is this one.
TEST(VprinterProgram, FirstStartMovesAwayFromAnAddressAnotherProcessHolds) {
    VirtualPrinter vp;
    const std::string taken = vp.address();
    // Not inherited: the printer started below must not hold the address itself.
    kq::Socket holder(::WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0,
                                   WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT));
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(vp.controlPort());
    ::inet_pton(AF_INET, taken.c_str(), &a.sin_addr);
    ASSERT_EQ(::bind(holder.get(), reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(holder.get(), 1), 0);

    ASSERT_TRUE(vp.Start()) << vp.error();
    EXPECT_NE(vp.address(), taken);
    EXPECT_EQ(vp.Control("ping"), "ok");
    PrinterClient c;
    ASSERT_TRUE(c.OpenTcp(vp.address()));
    ASSERT_TRUE(c.Send(EncodeIdentityQuery(IdentityField::SerialNumber)));
    auto r = c.ReadKind(ReplyKind::Identity);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->text, "R80T0001");
}
