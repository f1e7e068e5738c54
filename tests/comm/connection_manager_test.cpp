// Call orders, retry counts and flags of the connection manager, against a
// recording communication library loaded by name.

#include <gtest/gtest.h>

#include <memory>

#include "comm/connection_manager.h"
#include "tests/comm/fake_kqcomm_client.h"

namespace {

using kq::CConnectionManager;
using kq::PortDescriptor;

// The manager loads the library by this name, and FakeKqc finds that same loaded module by name,
// so both act on the one recording copy.
constexpr const wchar_t* kFake = L"KQCommFake.dll";
// A failure code for the fake to return; the tests only check that it comes back unchanged.
constexpr kq::KQResult kFail = static_cast<kq::KQResult>(0x80000007u);

class ConnectionManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        manager_ = std::make_unique<CConnectionManager>(kFake);
        ASSERT_TRUE(manager_->Binding().IsLoaded());
        // FakeKqc looks up the module handle when it is built, and the member initialiser ran
        // before SetUp loaded the library, so it is built again here. Reset then clears the log
        // and scripted results that earlier tests left in the shared fake.
        fake_ = kq::test::FakeKqc(kFake);
        fake_.Reset();
    }
    std::unique_ptr<CConnectionManager> manager_;
    kq::test::FakeKqc fake_{kFake};
    // Zero-filled; the fake records only whether a pointer is null, so the contents never matter.
    PortDescriptor port_{};
};

TEST_F(ConnectionManagerTest, TestPortWithOpenSelectsAndOpensInModeZero) {
    EXPECT_EQ(manager_->TestPort(&port_, true), 0);
    // The test comes first, then select (SetPort checked by GetPort), then Close, Open in mode 0
    // and Initialize.
    EXPECT_EQ(fake_.Log(),
              "KQC_CommunicationTest(p) KQC_GetPort(p) KQC_SetPort(p) KQC_GetPort(p) KQC_Close() "
              "KQC_Open(0) KQC_Initialize()");
    EXPECT_TRUE(manager_->IsOpen());
    EXPECT_TRUE(manager_->IsInitialized());
}

TEST_F(ConnectionManagerTest, TestPortWithoutOpenOnlyTests) {
    EXPECT_EQ(manager_->TestPort(&port_, false), 0);
    EXPECT_EQ(fake_.Log(), "KQC_CommunicationTest(p) KQC_GetPort(p)");
    EXPECT_FALSE(manager_->IsOpen());
}

TEST_F(ConnectionManagerTest, FailedTestIsReturnedAndNothingElseCalled) {
    fake_.SetResult("KQC_CommunicationTest", kFail);
    EXPECT_EQ(manager_->TestPort(&port_, true), kFail);
    EXPECT_EQ(fake_.Log(), "KQC_CommunicationTest(p)");
}

TEST_F(ConnectionManagerTest, OpenGivesUpAfterExactlyTenAttempts) {
    fake_.SetResult("KQC_Open", kFail);
    EXPECT_EQ(manager_->OpenPort(1), kFail);
    // Close runs once before the retries, then Open is called ten times; the result is the last
    // Open's failure.
    std::string expected = "KQC_Close()";
    for (int i = 0; i < 10; ++i)
        expected += " KQC_Open(1)";
    EXPECT_EQ(fake_.Log(), expected);
    EXPECT_FALSE(manager_->IsOpen());
}

TEST_F(ConnectionManagerTest, SelectAndOpenWithoutPortStillCompletesTheCurrentOne) {
    EXPECT_EQ(manager_->SelectAndOpen(nullptr, 1), 0);
    // With no port, GetPort(null) takes the place of SetPort, and the rest of the sequence still
    // runs.
    EXPECT_EQ(fake_.Log(), "KQC_GetPort(null) KQC_Close() KQC_Open(1) KQC_Initialize()");
    EXPECT_TRUE(manager_->IsInitialized());
}

TEST_F(ConnectionManagerTest, FailedInitializeLeavesPortOpenButNotInitialized) {
    ASSERT_EQ(manager_->SelectAndOpen(&port_, 1), 0);
    fake_.SetResult("KQC_Initialize", kFail);
    // The second call reopens successfully, since Open keeps its fixed result 0, so only
    // Initialize's failure is returned and the open flag survives it.
    EXPECT_EQ(manager_->SelectAndOpen(&port_, 1), kFail);
    EXPECT_TRUE(manager_->IsOpen());
    EXPECT_FALSE(manager_->IsInitialized());
}

TEST_F(ConnectionManagerTest, FailedOpenSkipsInitialize) {
    fake_.SetResult("KQC_Open", kq::kKqcPortInUse);
    EXPECT_EQ(manager_->SelectAndOpen(&port_, 1), kq::kKqcPortInUse);
    EXPECT_EQ(fake_.Log().find("KQC_Initialize"), std::string::npos);
}

TEST_F(ConnectionManagerTest, DisconnectClosesTerminatesAndClearsFlags) {
    ASSERT_EQ(manager_->SelectAndOpen(&port_, 1), 0);
    fake_.Reset();
    // Reset drops the log of the setup call. Terminate's 7 differs from Close's 0, which shows
    // that Disconnect answers with Terminate's result.
    fake_.SetResult("KQC_Terminate", 7);
    EXPECT_EQ(manager_->Disconnect(), 7);
    EXPECT_EQ(fake_.Log(), "KQC_Close() KQC_Terminate()");
    EXPECT_FALSE(manager_->IsOpen());
    EXPECT_FALSE(manager_->IsInitialized());
}

TEST_F(ConnectionManagerTest, ClosePortPassesCloseResultAndClearsOpen) {
    ASSERT_EQ(manager_->OpenPort(1), 0);
    // A nonzero Close result is returned, yet the open flag is still cleared.
    fake_.SetResult("KQC_Close", 5);
    EXPECT_EQ(manager_->ClosePort(), 5);
    EXPECT_FALSE(manager_->IsOpen());
}

TEST(ConnectionManagerNoLibrary, EveryOperationReportsNotLoaded) {
    CConnectionManager manager(L"KQCommAbsent.dll");
    PortDescriptor port{};
    EXPECT_EQ(manager.TestPort(&port, true), kq::kKqcNotLoaded);
    EXPECT_EQ(manager.SelectAndOpen(&port, 1), kq::kKqcNotLoaded);
    EXPECT_EQ(manager.OpenPort(1), kq::kKqcNotLoaded);
    EXPECT_EQ(manager.ClosePort(), kq::kKqcNotLoaded);
    EXPECT_EQ(manager.Disconnect(), kq::kKqcNotLoaded);
    EXPECT_FALSE(manager.IsOpen());
    EXPECT_FALSE(manager.IsInitialized());
    std::wstring name = L"x";
    // The name starts non-empty so the test sees it cleared when no source answers.
    EXPECT_FALSE(manager.GetProductName(name, false));
    EXPECT_TRUE(name.empty());
}

// Product name: which of the three ways the model information chooses.
class FakeSources : public kq::IProductNameSources {
public:
    bool model = true;
    std::optional<int32_t> dle;
    bool deviceGroup = false;
    std::string log;
    bool HasModelInfo() override { return model; }
    std::optional<int32_t> DleDc4() override { return dle; }
    // Only the device-info group code counts, and only when deviceGroup is set.
    bool IsSupported(uint32_t code) override {
        return code == kq::kQueryDeviceInfoGroup && deviceGroup;
    }
    bool NameFromDeviceInfo(bool reload, std::string& s) override {
        log += reload ? "device(reload)" : "device";
        s = "KQ-T100";
        return true;
    }
    bool NameFromCheckCommand(std::string& s) override {
        log += "check";
        s = "KQ-M30";
        return true;
    }
    bool NameFromRealtime(std::string& s) override {
        log += "realtime";
        s = "KQ-\xC3\x9C"; // UTF-8 of U+00DC
        return true;
    }
};

// Without model information no source is called and false comes back. With it, a missing or
// nonzero DLE DC4 value picks the realtime way. A value of 0 picks device information, passing
// reload on, when that group is supported, and the check command otherwise.
TEST(ConnectionManagerProductName, ModelChoosesTheWay) {
    struct Case {
        bool model;
        std::optional<int32_t> dle;
        bool deviceGroup;
        bool reload;
        const char* way;
        const wchar_t* name;
    } cases[] = {
        {true, std::nullopt, true, false, "realtime", L"KQ-\u00DC"},
        {true, 1, true, false, "realtime", L"KQ-\u00DC"},
        {true, 0, true, true, "device(reload)", L"KQ-T100"},
        {true, 0, true, false, "device", L"KQ-T100"},
        {true, 0, false, false, "check", L"KQ-M30"},
        {false, 0, true, false, "", L""},
    };
    for (const auto& c : cases) {
        // The library is absent here, so the injected sources alone decide these answers.
        CConnectionManager manager(L"KQCommAbsent.dll");
        FakeSources sources;
        sources.model = c.model;
        sources.dle = c.dle;
        sources.deviceGroup = c.deviceGroup;
        manager.SetProductNameSources(&sources);
        std::wstring name = L"stale";
        EXPECT_EQ(manager.GetProductName(name, c.reload), c.model) << c.way;
        // The log is compared whole, so at most one source is asked per case.
        EXPECT_EQ(sources.log, c.way);
        EXPECT_EQ(name, c.name);
    }
}

} // namespace
