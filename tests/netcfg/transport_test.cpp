// The transport against a loopback device: matching, retries, 0x2000, floods, by MAC, listing.

#include <gtest/gtest.h>

#include <functional>

#include "base/md5.h"
#include "netcfg/test_support.h"
#include "tests/poll_until.h"

namespace kq::netcfg::test {
namespace {

class Transport : public ::testing::Test {
protected:
    Winsock ws;
    FakeDevice dev{"127.0.0.1", FakeDevice::kOwnPort};
    ScopedNet net{dev};
    SOCKET main = OpenSocket(false);
    ~Transport() override { CloseSocket(main); }

    int Query(std::uint32_t object, const Mac* mac = nullptr, std::size_t macPos = 0) {
        return Request(main, dev.Address(), kQuery, object, {}, mac, macPos);
    }
};

TEST_F(Transport, SilentDeviceCostsMaxRetrySendsThenNoReply) {
    ASSERT_TRUE(dev.Ok());
    dev.Silent(true);
    for (int retry : {2, 1, 3}) {
        State().maxRetry = retry;
        std::size_t before = dev.Received().size();
        std::uint64_t start = net.clock.NowMs();
        EXPECT_EQ(Query(kObjIpSettings), -3);
        std::uint64_t took = net.clock.NowMs() - start;
        EXPECT_EQ(dev.Received().size() - before, static_cast<std::size_t>(retry));
        EXPECT_GE(took, retry * 6000u - 100); // each send waited its whole time-out
    }
}

TEST_F(Transport, DropsForeignRepliesAndSkipsNotFinal) {
    dev.SetHook([](const Header& h, const Bytes&) -> std::optional<std::vector<Bytes>> {
        if (h.object != kObjIpSettings) return std::nullopt;
        IpSettings ip;
        ip.method = kMethodAuto;
        Bytes data = EncodeIpSettings(ip);
        return std::vector<Bytes>{
            BuildPacket('Q', h.object, data),     // upper case
            BuildPacket('q', kObjAdmin, data),    // other object
            BuildPacket('s', h.object, data),     // other letter
            BuildReply(h, kResultNotFinal, data), // not final
            BuildReply(h, 0x0007, data),          // the reply
        };
    });
    EXPECT_EQ(Query(kObjIpSettings), 35);
    EXPECT_EQ(State().lastResult, 0x0007);
    EXPECT_EQ(dev.Received().size(), 1u); // nothing was sent again
}

// A device that answers "not final" every few milliseconds for ever: each answer
// restarts the wait for the reply, but never past the exchange's overall limit,
// so the exchange ends (a flood that stretched it would never let it end).
TEST_F(Transport, FloodOfNotFinalRepliesCannotStretchTheExchange) {
    dev.Flood(true);
    EXPECT_EQ(Query(kObjIpSettings), -3);
    EXPECT_EQ(State().lastResult, kResultNotFinal);
    EXPECT_LE(dev.Received().size(), 2u); // MaxRetry sends at most
}

TEST_F(Transport, ByMacTakesOnlyTheRightDevicesReply) {
    const Mac right = dev.With([](DeviceState& s) { return s.nic.mac; });
    Mac other = right;
    other[5] ^= 0xFF;
    dev.SetHook([&](const Header& h, const Bytes& p) -> std::optional<std::vector<Bytes>> {
        if (h.object != kObjSequence) return std::nullopt;
        Bytes wrong(11, 0), good(11, 0);
        std::copy(other.begin(), other.end(), wrong.begin());
        std::copy(right.begin(), right.end(), good.begin());
        (void)p;
        return std::vector<Bytes>{BuildReply(h, 0, wrong), BuildReply(h, 0, good)};
    });
    EXPECT_EQ(ReadMac(main, 0xFFFFFFFF, &right), 25);
    EXPECT_EQ(State().targetMac, right);
    ASSERT_FALSE(dev.Received().empty());
    EXPECT_EQ(dev.Received().back(), "P00000100"); // the query went out as P
    dev.SetHook(nullptr);
    State().maxRetry = 1;
    EXPECT_EQ(ReadMac(main, 0xFFFFFFFF, &other), -3);
}

TEST_F(Transport, NoLocalAddressMeansWaitFailure) {
    SetBroadcastRoute(BroadcastRoute{dev.Address(), {}});
    const Mac mac{};
    EXPECT_EQ(Query(kObjNic, &mac, kMacPosNic), -5);
    EXPECT_EQ(Listing(kEveryDevice, 1), -5);
    EXPECT_TRUE(dev.Received().empty());
}

TEST_F(Transport, ListingKeepsFilteredRecordsAndWaitsAfterTheLastReply) {
    std::uint64_t start = net.clock.NowMs();
    ASSERT_EQ(Listing(kEveryDevice, 0), 0);
    EXPECT_GE(net.clock.NowMs() - start, 5000u - 100); // the wait after the last reply
    ASSERT_EQ(State().listing.size(), 1u);
    const ListingRecord& r = State().listing[0];
    EXPECT_EQ(r.address, dev.Address());
    EXPECT_EQ(r.result, kResultExtended);
    EXPECT_EQ(r.wireless, 1);
    EXPECT_STREQ(r.texts, "WX-L100");
    EXPECT_EQ(r.software, 0x0105);
    EXPECT_EQ(r.caps, 4u);
    EXPECT_EQ(dev.Received(), std::vector<std::string>{"P00000000"});

    // One address: ends at that device's reply even when the filter drops it.
    dev.With([](DeviceState& s) {
        s.nic.caps = 0;
        return 0;
    });
    // A wait of ten minutes: the listing ends well before it, at the reply.
    start = net.clock.NowMs();
    ASSERT_EQ(Listing(dev.Address(), 600), 0);
    EXPECT_LT(net.clock.NowMs() - start, 600000u);
    EXPECT_TRUE(State().listing.empty());
}

TEST_F(Transport, ListingDropsRepliesTooShortForTheirFields) {
    dev.SetHook([](const Header& h, const Bytes&) -> std::optional<std::vector<Bytes>> {
        NicInfo n;
        n.caps = 4;
        Bytes data = EncodeNicData(n, true);
        data.resize(60); // ends before the capability bits
        return std::vector<Bytes>{BuildReply(h, kResultExtended, data)};
    });
    ASSERT_EQ(Listing(dev.Address(), 1), 0);
    EXPECT_TRUE(State().listing.empty());
}

// The clock of the code under test, which stalls at its first reading until `ready` holds: the
// code then finds everything that arrived meanwhile waiting (a thread scheduled late).
class StallingClock : public Clock {
public:
    StallingClock(Clock& inner, std::function<bool()> ready)
        : inner_(inner), ready_(std::move(ready)) {}
    std::uint64_t NowMs() override {
        if (!stalled_) {
            stalled_ = true;
            EXPECT_TRUE(kq::test::PollUntil(ready_, 30000));
        }
        return inner_.NowMs();
    }
    void SleepMs(std::uint32_t ms) override { inner_.SleepMs(ms); }
    std::uint32_t RealMs(std::uint64_t nominalMs) override { return inner_.RealMs(nominalMs); }

private:
    Clock& inner_;
    std::function<bool()> ready_;
    bool stalled_ = false;
};

// Every printer on the segment answers a discovery at once. A listing that starts reading only
// after the whole burst arrived must still find every reply.
TEST_F(Transport, ListingKeepsABurstOfRepliesThatArrivedBeforeItRead) {
    // More than the system's default buffer holds (256 of these), fewer than the smallest buffer
    // a listing is granted on request.
    constexpr std::size_t burst = 400;
    dev.SetHook([](const Header& h, const Bytes&) -> std::optional<std::vector<Bytes>> {
        std::vector<Bytes> replies;
        for (std::size_t i = 0; i < burst; ++i) {
            NicInfo n;
            n.caps = 4;
            n.mac[4] = static_cast<std::uint8_t>(i >> 8);
            n.mac[5] = static_cast<std::uint8_t>(i);
            replies.push_back(BuildReply(h, kResultExtended, EncodeNicData(n, true)));
        }
        return replies;
    });
    StallingClock late(net.clock, [&] { return dev.Sent() >= burst; });
    SetClock(&late);
    const int result = Listing(kEveryDevice, 1);
    SetClock(&net.clock);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(State().listing.size(), burst);
}

TEST_F(Transport, SequenceResultsAndPasswordField) {
    const Mac mac = dev.With([](DeviceState& s) { return s.nic.mac; });
    ASSERT_EQ(ReadMac(main, dev.Address(), nullptr), 25);
    ProbeScheme(main, dev.Address(), nullptr);
    EXPECT_TRUE(State().hashed);
    EXPECT_EQ(SequencePacket(main, dev.Address(), nullptr, kSubLogin, "wrong"), -12);
    EXPECT_EQ(SequencePacket(main, dev.Address(), nullptr, kSubLogin, "secret"), 0);
    Bytes last = dev.Packets().back();
    EXPECT_EQ(last.size(), 25u + 32u);
    EXPECT_EQ(Bytes(last.begin() + 25, last.end()), PasswordField("secret", mac, true, &CryptoMd5));

    dev.With([](DeviceState& s) {
        s.scheme = 0;
        return 0;
    });
    ProbeScheme(main, dev.Address(), nullptr);
    EXPECT_TRUE(State().hashed); // an unusable probe answer keeps the flag
    EXPECT_EQ(SequencePacket(main, dev.Address(), nullptr, kSubLogin, "secret"), 0);
    last = dev.Packets().back();
    EXPECT_EQ(std::string(last.begin() + 25, last.end()), "secret");
    State().hashed = false;
    EXPECT_EQ(SequencePacket(main, dev.Address(), nullptr, kSubLogin, "nope"), -8);
    EXPECT_EQ(SequencePacket(main, dev.Address(), nullptr, kSubClose, "x"), -7);
}

} // namespace
} // namespace kq::netcfg::test
