// The binding against the real stand-in library and a private virtual
// printer: open, read, write, status reports on the library's thread, link
// loss and a port held by another client, on TCP and on a pipe. Faults come from the printer's
// control channel.

#include <gtest/gtest.h>

#include <memory>

#include "base/bounded.h"
#include "base/text.h"
#include "comm/connection_manager.h"
#include "comm/port_opener.h"
#include "tests/comm/raw_status_sink.h"
#include "vprinter/vprinter_fixture.h"
#include "vprinter/protocol.h"

namespace {

namespace vp = kq::vprinter;
using kq::KQResult;
using kq::test::RawStatusSink;
using kq::test::StatusReport;

constexpr uint8_t kAutoStatusOn[] = {0x10, 0x14, 0x07, 0x01};

class VprinterBindingTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        ASSERT_TRUE(printer_.Start()) << printer_.error();
        ASSERT_TRUE(manager_.Binding().IsLoaded());
        // A descriptor built from a port text, as direct-port mode builds it.
        port_ = std::make_unique<kq::PortDescriptor>();
        port_->fromTextA = -1;
        port_->fromTextB = -1;
        port_->fromPortText = 1;
        std::string device = GetParam() ? printer_.tcpDevice() : printer_.pipeDevice();
        kq::CopyBounded(port_->devicePath, std::wstring_view(kq::Utf8ToWide(device)));
    }
    void TearDown() override {
        manager_.Binding().UnregistRawStatusCallback();
        manager_.Disconnect();
    }
    kq::CKQCEx& comm() { return manager_.Binding(); }
    void SwitchOnAutoStatus() {
        uint32_t written = 0;
        comm().SetFlowCtrlForced(1);
        ASSERT_EQ(comm().Write(kAutoStatusOn, 4, &written, -1), 0);
        EXPECT_EQ(written, 4u);
        comm().SetFlowCtrlForced(0);
    }
    // Reads whole replies until one decodes, within timeoutMs.
    std::optional<vp::Reply> ReadReply(unsigned timeoutMs = kq::test::kPrinterWaitMs) {
        vp::ReplyReader reader;
        DWORD start = ::GetTickCount();
        while (::GetTickCount() - start < timeoutMs) {
            uint8_t buf[80];
            uint32_t n = 0;
            if (comm().Read(buf, sizeof buf, &n, 500) == 0) reader.Feed({buf, n});
            if (auto r = reader.Next()) return r;
        }
        return std::nullopt;
    }

    kq::test::VirtualPrinter printer_;
    kq::CConnectionManager manager_;
    std::unique_ptr<kq::PortDescriptor> port_;
    RawStatusSink sink_;
};

TEST_P(VprinterBindingTest, OpensInitializesAndAnswersQueries) {
    EXPECT_EQ(manager_.TestPort(port_.get(), false), 0);
    ASSERT_EQ(manager_.SelectAndOpen(port_.get(), 1), 0);
    EXPECT_TRUE(manager_.IsOpen());
    EXPECT_TRUE(manager_.IsInitialized());

    vp::Bytes query = vp::EncodeIdentityQuery(vp::IdentityField::TypeName);
    uint32_t written = 0;
    ASSERT_EQ(comm().Write(query.data(), static_cast<uint32_t>(query.size()), &written, -1), 0);
    auto reply = ReadReply();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->kind, vp::ReplyKind::Identity);
    EXPECT_FALSE(reply->text.empty());

    // The extended status as the status view asks for it: one read of at most 80 bytes.
    ASSERT_EQ(printer_.Control("ext 01 00 00 00 04 00").rfind("ok", 0), 0u);
    const uint8_t ask[] = {0x10, 0x14, 0x07, 0x04};
    ASSERT_EQ(comm().Write(ask, 4, &written, -1), 0);
    uint8_t buf[80];
    uint32_t n = 0;
    ASSERT_EQ(comm().Read(buf, 80, &n, kq::test::kPrinterWaitMs), 0);
    ASSERT_GE(n, 5u);
    EXPECT_EQ(buf[0], 0x37);
    EXPECT_EQ(buf[1], 0x23);
    EXPECT_EQ(buf[2] & 0x01, 0x01);
    EXPECT_EQ(buf[6] & 0x04, 0x04);
}

TEST_P(VprinterBindingTest, ReadWithNothingToReadTimesOutEmpty) {
    ASSERT_EQ(manager_.SelectAndOpen(port_.get(), 1), 0);
    uint8_t buf[16];
    uint32_t n = 99;
    EXPECT_NE(comm().Read(buf, sizeof buf, &n, 100), 0);
    EXPECT_EQ(n, 0u);
}

TEST_P(VprinterBindingTest, StatusChangesArriveThroughTheRawCallback) {
    ASSERT_EQ(manager_.SelectAndOpen(port_.get(), 1), 0);
    ASSERT_EQ(comm().RegistRawStatusCallBack(&RawStatusSink::Raw, &sink_), 0);
    SwitchOnAutoStatus();
    ASSERT_TRUE(sink_.WaitFor([](const StatusReport& r) { return r.type == 1; }));

    // Cover open and paper near end: byte 0 bit 0x20, byte 2 bit 0x02.
    ASSERT_EQ(printer_.Control("status 30 00 02 00").rfind("ok", 0), 0u);
    EXPECT_TRUE(sink_.WaitFor([](const StatusReport& r) {
        return r.type == 1 && (r.value & 0xFF) == 0x30 && ((r.value >> 16) & 0xFF) == 0x02;
    }));
    ASSERT_EQ(printer_.Control("second 12345678").rfind("ok", 0), 0u);
    EXPECT_TRUE(
        sink_.WaitFor([](const StatusReport& r) { return r.type == 2 && r.value == 0x12345678u; }));
    uint32_t status = 0;
    EXPECT_EQ(comm().GetStatus(&status), 0);
    EXPECT_EQ(status & 0xFF, 0x30u);

    // After unregistering, nothing more arrives.
    ASSERT_EQ(comm().UnregistRawStatusCallback(), 0);
    sink_.Clear();
    ASSERT_EQ(printer_.Control("status 10 00 00 00").rfind("ok", 0), 0u);
    EXPECT_FALSE(sink_.WaitFor([](const StatusReport&) { return true; }, 500));
}

TEST_P(VprinterBindingTest, LinkLossIsReportedAndThePortReopensAfterRestore) {
    ASSERT_EQ(manager_.SelectAndOpen(port_.get(), 1), 0);
    ASSERT_EQ(comm().RegistRawStatusCallBack(&RawStatusSink::Raw, &sink_), 0);
    ASSERT_EQ(printer_.Control("drop").rfind("ok", 0), 0u);
    ASSERT_TRUE(sink_.WaitFor([](const StatusReport& r) { return r.type == 999; }));
    uint8_t buf[8];
    uint32_t n = 0;
    EXPECT_NE(comm().Read(buf, sizeof buf, &n, 100), 0);
    EXPECT_NE(comm().Write(kAutoStatusOn, 4, &n, 100), 0);
    // The port is gone while the link is down: not found, not in use.
    EXPECT_EQ(manager_.OpenPort(1), static_cast<KQResult>(0x80000005u));

    ASSERT_EQ(printer_.Control("restore").rfind("ok", 0), 0u);
    EXPECT_TRUE(kq::test::PollUntil([&] { return manager_.SelectAndOpen(nullptr, 1) == 0; }));
}

// The library keeps watching a port whose link broke: once the printer
// answers again it connects by itself, switches automatic status on again on
// the new connection (the host had it on), and the first status word reports
// the link as back. Nothing is asked of the library meanwhile.
TEST_P(VprinterBindingTest, ALostLinkComesBackByItselfWithAutomaticStatus) {
    ASSERT_EQ(manager_.SelectAndOpen(port_.get(), 1), 0);
    ASSERT_EQ(comm().RegistRawStatusCallBack(&RawStatusSink::Raw, &sink_), 0);
    SwitchOnAutoStatus();
    ASSERT_TRUE(sink_.WaitFor([](const StatusReport& r) { return r.type == 1; }));
    ASSERT_EQ(printer_.Control("drop").rfind("ok", 0), 0u);
    ASSERT_TRUE(sink_.WaitFor([](const StatusReport& r) { return r.type == 999; }));
    sink_.Clear();

    ASSERT_EQ(printer_.Control("restore").rfind("ok", 0), 0u);
    ASSERT_TRUE(sink_.WaitFor([](const StatusReport& r) { return r.type == 1; }, 15000));
    uint32_t status = 0;
    EXPECT_EQ(comm().GetStatus(&status), 0);
    // Requests and replies go over the new connection.
    vp::Bytes query = vp::EncodeIdentityQuery(vp::IdentityField::TypeName);
    uint32_t written = 0;
    ASSERT_EQ(comm().Write(query.data(), static_cast<uint32_t>(query.size()), &written, -1), 0);
    auto reply = ReadReply();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->kind, vp::ReplyKind::Identity);
    // Automatic status is on there: a change arrives.
    ASSERT_EQ(printer_.Control("status 30 00 00 00").rfind("ok", 0), 0u);
    EXPECT_TRUE(sink_.WaitFor(
        [](const StatusReport& r) { return r.type == 1 && (r.value & 0xFF) == 0x30; }));
    // A second loss is watched for as the first.
    sink_.Clear();
    ASSERT_EQ(printer_.Control("drop").rfind("ok", 0), 0u);
    ASSERT_TRUE(sink_.WaitFor([](const StatusReport& r) { return r.type == 999; }));
    ASSERT_EQ(printer_.Control("restore").rfind("ok", 0), 0u);
    EXPECT_TRUE(sink_.WaitFor([](const StatusReport& r) { return r.type == 1; }, 15000));
}

// A port the host closed is not watched: after the printer is back the
// library holds no connection until the host opens the port.
TEST_P(VprinterBindingTest, AClosedPortIsNotReconnected) {
    ASSERT_EQ(manager_.SelectAndOpen(port_.get(), 1), 0);
    ASSERT_EQ(comm().RegistRawStatusCallBack(&RawStatusSink::Raw, &sink_), 0);
    SwitchOnAutoStatus();
    ASSERT_EQ(printer_.Control("drop").rfind("ok", 0), 0u);
    ASSERT_TRUE(sink_.WaitFor([](const StatusReport& r) { return r.type == 999; }));
    EXPECT_EQ(comm().Close(), 0);
    sink_.Clear();
    ASSERT_EQ(printer_.Control("restore").rfind("ok", 0), 0u);
    // A connection of the library would show as a client of the printer.
    EXPECT_FALSE(sink_.WaitFor([](const StatusReport&) { return true; }, 1500));
    EXPECT_EQ(printer_.Control("clients"), "ok 0");
    uint32_t status = 0;
    EXPECT_NE(comm().GetStatus(&status), 0);
}

TEST_P(VprinterBindingTest, PortHeldByAnotherClientIsInUseUntilItLeaves) {
    kq::test::PrinterClient other;
    ASSERT_TRUE(GetParam() ? other.OpenTcp(printer_.address())
                           : other.OpenPipe(printer_.pipePath()));
    ASSERT_TRUE(other.Send(vp::EncodeIdentityQuery(vp::IdentityField::ModelId)));
    ASSERT_TRUE(other.ReadKind(vp::ReplyKind::Identity)); // the printer serves it

    EXPECT_EQ(manager_.TestPort(port_.get(), false), kq::kKqcPortInUse);
    EXPECT_EQ(manager_.SelectAndOpen(port_.get(), 1), kq::kKqcPortInUse);
    EXPECT_FALSE(manager_.IsOpen());
    ASSERT_TRUE(other.Send(vp::EncodeIdentityQuery(vp::IdentityField::SerialNumber)));
    auto r = other.ReadKind(vp::ReplyKind::Identity);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->field, vp::IdentityField::SerialNumber);
    EXPECT_FALSE(other.closed());

    other.Close();
    EXPECT_TRUE(kq::test::PollUntil([&] { return manager_.SelectAndOpen(port_.get(), 1) == 0; }));
    EXPECT_TRUE(manager_.IsInitialized());
}

// The port opener with the form views' reconnect figures (ten opens 500 ms
// apart; -60 when they all fail) on the real library: a held port costs all
// ten opens on a virtual clock and leaves the other client served; once it
// leaves, the same figures in real time open the port and the printer answers.
TEST_P(VprinterBindingTest, OpenerRetriesAHeldPortAndOpensItOnceFree) {
    kq::PortOpenRule reconnect;
    reconnect.close = kq::PortClose::BeforeSelect;
    reconnect.attempts = 10;
    reconnect.pauseMs = 500;
    reconnect.selectFailed = -68;
    reconnect.openFailed = -60;
    reconnect.initializeFailed = -68;

    kq::test::PrinterClient other;
    ASSERT_TRUE(GetParam() ? other.OpenTcp(printer_.address())
                           : other.OpenPipe(printer_.pipePath()));
    kq::VirtualClock clock;
    kq::PortOpenOutcome held = kq::OpenPortByRule(comm(), port_.get(), reconnect, clock);
    EXPECT_EQ(held.result, -60);
    EXPECT_EQ(held.stage, kq::PortOpenStage::Open);
    EXPECT_EQ(held.opens, 10);
    EXPECT_EQ(clock.NowMs(), 4500u);
    ASSERT_TRUE(other.Send(vp::EncodeIdentityQuery(vp::IdentityField::SerialNumber)));
    EXPECT_TRUE(other.ReadKind(vp::ReplyKind::Identity));

    other.Close();
    kq::PortOpenOutcome freed = kq::OpenPortByRule(comm(), port_.get(), reconnect);
    ASSERT_EQ(freed.result, 0);
    EXPECT_EQ(freed.stage, kq::PortOpenStage::Done);
    EXPECT_GE(freed.opens, 1);
    vp::Bytes query = vp::EncodeIdentityQuery(vp::IdentityField::TypeName);
    uint32_t written = 0;
    ASSERT_EQ(comm().Write(query.data(), static_cast<uint32_t>(query.size()), &written, -1), 0);
    auto reply = ReadReply();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->kind, vp::ReplyKind::Identity);
}

INSTANTIATE_TEST_SUITE_P(Transports, VprinterBindingTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Tcp" : "Pipe"; });

TEST(VprinterBinding, BatteryReportsArriveOnTheBatteryProcedure) {
    kq::test::VirtualPrinterOptions options;
    options.tcp = false;
    options.extraJson = "\"has_battery\": true";
    kq::test::VirtualPrinter printer(options);
    ASSERT_TRUE(printer.Start()) << printer.error();
    kq::CConnectionManager manager;
    auto port = std::make_unique<kq::PortDescriptor>();
    kq::CopyBounded(port->devicePath, std::wstring_view(kq::Utf8ToWide(printer.pipeDevice())));
    ASSERT_EQ(manager.SelectAndOpen(port.get(), 1), 0);
    RawStatusSink sink;
    ASSERT_EQ(manager.Binding().KQC_RegisterBatStatusProc(&RawStatusSink::Battery, &sink), 0);
    uint32_t written = 0;
    ASSERT_EQ(manager.Binding().Write(kAutoStatusOn, 4, &written, -1), 0);
    ASSERT_EQ(printer.Control("battery 3230").rfind("ok", 0), 0u);
    EXPECT_TRUE(
        sink.WaitFor([](const StatusReport& r) { return r.type == -1 && r.value == 0x3230u; }));
    manager.Binding().KQC_UnregisterBatStatusProc();
    manager.Disconnect();
}

} // namespace
