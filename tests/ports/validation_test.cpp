// The add-port proof's call order against a recording communication library,
// a scripted name read and the installation's model files; and the figures of
// its device-information wait on the clock seam.
#include <gtest/gtest.h>

#include <memory>

#include "base/bounded.h"
#include "comm/connection_manager.h"
#include "comm/product_name.h"
#include "model/model_info_manager.h"
#include "ports/port_validation.h"
#include "tests/comm/fake_kqcomm_client.h"
#include "tests/select/select_fixture.h"

namespace {

using kq::PortDescriptor;
using kq::ports::Validation;

// The file name given both to the connection manager, which loads that library, and to FakeKqc,
// which records each call made through it.
constexpr const wchar_t* kFake = L"KQCommFake.dll";
// A result that SetResult makes one chosen export return; the tests only need the proof to treat
// it as a failure.
constexpr kq::KQResult kFail = static_cast<kq::KQResult>(0x80000005u);

// The connected printer's name, as the engines would read it.
struct ScriptedNames : kq::IProductNameSources {
    // Returned by NameFromDeviceInfo, so setting it false makes the name read fail even though a
    // name is still written out.
    bool answers = true;
    std::string name = "KQ-R80";
    // Counts the device-information reads: one on success, none when the descriptor already names
    // a supported model or when the port never opened.
    int reads = 0;
    bool HasModelInfo() override { return true; }
    std::optional<int32_t> DleDc4() override { return 0; }
    bool IsSupported(uint32_t) override { return true; }
    // Only the device-information source can supply a name here; the check-command and real-time
    // sources below always fail.
    bool NameFromDeviceInfo(bool reload, std::string& out) override {
        ++reads;
        EXPECT_TRUE(reload) << "the proof reads the printer anew";
        out = name;
        return answers;
    }
    bool NameFromCheckCommand(std::string&) override { return false; }
    bool NameFromRealtime(std::string&) override { return false; }
};

// Engine 1 only, counting fetches and releases.
struct OneEngine : kq::IEngineManager {
    // Its loaded flag is set in SetUp so the first test can see that the proof clears it after
    // reading.
    kq::test::ScriptedDeviceInfo info;
    int held = 0;
    // Only the device-information engine is handed out; any other type gets -2. Each successful
    // fetch raises held and each release lowers it, so a balanced proof leaves held at 0.
    int32_t GetEngine(int32_t type, void** out) override {
        if (type != kq::kEngineDeviceInfo) return -2;
        ++held;
        *out = static_cast<kq::IDeviceInfoManager*>(&info);
        return kq::kEngineOk;
    }
    int32_t ReleaseEngine(int32_t) override {
        --held;
        return 0;
    }
};

class ValidationTest : public ::testing::Test {
protected:
    // The manager is built first because it loads the fake library, and fake_ is reassigned only
    // afterwards. Reset then clears the log before the test runs. The port is COM/SERIAL1 with an
    // empty printer name, which is what makes the proof read the name.
    void SetUp() override {
        manager_ = std::make_unique<kq::CConnectionManager>(kFake);
        ASSERT_TRUE(manager_->Binding().IsLoaded());
        fake_ = kq::test::FakeKqc(kFake); // now that the binding loaded it
        fake_.Reset();
        manager_->SetProductNameSources(&names_);
        models_.SetFolder(kq::test::DistFolder().c_str());
        kq::CopyBounded(port_.interfaceName, L"COM");
        kq::CopyBounded(port_.portName, L"SERIAL1");
        engines_.info.loaded = true;
        services_.connection = manager_.get();
        services_.model = &models_;
        services_.engines = &engines_;
    }
    // Members are destroyed in reverse order, so names_ goes before manager_; removing the pointer
    // first means the manager never holds a pointer to a destroyed source.
    void TearDown() override { manager_->SetProductNameSources(nullptr); }

    std::unique_ptr<kq::CConnectionManager> manager_;
    kq::test::FakeKqc fake_{kFake};
    ScriptedNames names_;
    CModelInfoManager models_;
    OneEngine engines_;
    kq::ports::ValidationServices services_;
    // Value-initialised, so every text field, and above all printerName, starts empty.
    PortDescriptor port_{};
};

// With no name in the descriptor, the proof tests the port, switches the selection to it, opens
// it, reads the name and closes it again.
TEST_F(ValidationTest, ThePrinterNameIsReadOverTheTestedPortAndWrittenIn) {
    ASSERT_EQ(kq::ports::ValidatePort(services_, port_), Validation::Ok);
    // Tested, then this very port selected and opened (not whichever port was selected
    // before), without initialising, and closed again.
    EXPECT_EQ(fake_.Log(), "KQC_CommunicationTest(p) KQC_GetPort(p) KQC_Close() KQC_SetPort(p) "
                           "KQC_GetPort(p) KQC_Open(1) KQC_Close()");
    EXPECT_EQ(kq::FixedText(port_.printerName), L"KQ-R80");
    EXPECT_EQ(names_.reads, 1);
    EXPECT_FALSE(engines_.info.loaded) << "the information read is not left for another printer";
    EXPECT_EQ(engines_.held, 0);
}

// A name the installation has a model for is kept as it is: the proof stops after the test and the
// port query, and nothing is opened or read.
TEST_F(ValidationTest, ADescriptorNamingASupportedModelIsNotOpened) {
    kq::CopyBounded(port_.printerName, L"KQ-R58");
    ASSERT_EQ(kq::ports::ValidatePort(services_, port_), Validation::Ok);
    EXPECT_EQ(fake_.Log(), "KQC_CommunicationTest(p) KQC_GetPort(p)");
    EXPECT_EQ(names_.reads, 0);
    EXPECT_EQ(kq::FixedText(port_.printerName), L"KQ-R58");
}

// An unknown model name counts as no name, so the proof goes on to read the printer's own name and
// writes it over the old one.
TEST_F(ValidationTest, AnUnsupportedNameInTheDescriptorIsReplacedByTheOneThePrinterReports) {
    kq::CopyBounded(port_.printerName, L"KQ-X99");
    ASSERT_EQ(kq::ports::ValidatePort(services_, port_), Validation::Ok);
    EXPECT_EQ(kq::FixedText(port_.printerName), L"KQ-R80");
}

TEST_F(ValidationTest, Failures) {
    struct Case {
        const char* name;
        const char* failing; // export that fails, or null
        bool answers;
        std::string printer;
        Validation outcome;
        const char* log;
    } cases[] = {
        {"no printer on the port", "KQC_CommunicationTest", true, "KQ-R80", Validation::NoPrinter,
         "KQC_CommunicationTest(p)"},
        {"the port cannot be opened", "KQC_Open", true, "KQ-R80", Validation::NoPrinter,
         "KQC_CommunicationTest(p) KQC_GetPort(p) KQC_Close() KQC_SetPort(p) KQC_GetPort(p) "
         "KQC_Open(1) KQC_Open(1) KQC_Open(1) KQC_Open(1) KQC_Open(1) KQC_Open(1) KQC_Open(1) "
         "KQC_Open(1) KQC_Open(1) KQC_Open(1) KQC_Close()"},
        {"the name cannot be read", nullptr, false, "KQ-R80", Validation::NoPrinter,
         "KQC_CommunicationTest(p) KQC_GetPort(p) KQC_Close() KQC_SetPort(p) KQC_GetPort(p) "
         "KQC_Open(1) KQC_Close()"},
        {"a model this installation lacks", nullptr, true, "KQ-R80 Receipt",
         Validation::Unsupported,
         "KQC_CommunicationTest(p) KQC_GetPort(p) KQC_Close() KQC_SetPort(p) KQC_GetPort(p) "
         "KQC_Open(1) KQC_Close()"},
    };
    // Each case starts from a cleared log and sets its own failing export and scripted name, so no
    // case depends on an earlier one.
    for (const Case& c : cases) {
        fake_.Reset();
        if (c.failing) fake_.SetResult(c.failing, kFail);
        names_.answers = c.answers;
        names_.name = c.printer;
        names_.reads = 0;
        // A copy, so every case starts from port_'s empty name and port_ itself stays unchanged.
        PortDescriptor port = port_;
        EXPECT_EQ(kq::ports::ValidatePort(services_, port), c.outcome) << c.name;
        EXPECT_EQ(fake_.Log(), c.log) << c.name;
        EXPECT_EQ(port.printerName[0], L'\0') << c.name << ": no name written on failure";
        // In the open case the log holds ten KQC_Open(1) calls before the final close, so the
        // proof retries the open before it gives up.
        if (c.failing && std::string(c.failing) == "KQC_Open") {
            EXPECT_EQ(names_.reads, 0) << "nothing is read from a port that did not open";
        }
    }
}

// The virtual clock lets the wait move time forward without sleeping. A one-entry busy script
// answers busy on every load, as the count of 22 shows.
TEST(ValidationWait, ABusyPrinterIsAskedEveryHalfSecondForTenSeconds) {
    kq::test::ScriptedDeviceInfo engine;
    engine.script = {kq::kDeviceInfoBusy};
    kq::VirtualClock clock;
    EXPECT_EQ(kq::WaitForDeviceInfo(engine, kq::ports::ValidationNameWaitRule(), clock),
              kq::kDeviceInfoBusy);
    EXPECT_EQ(engine.loads, 22); // at 0, 500, ..., 10500 ms: the first answer after 10 s ends it
    EXPECT_EQ(clock.NowMs(), 10500u);

    // A printer that does not answer at all is not asked again.
    kq::test::ScriptedDeviceInfo silent;
    // The same clock is reused and already stands at 10500 ms; that does not matter here, because
    // a no-answer result ends the wait after the first load.
    silent.script = {kq::kDeviceInfoNoAnswer};
    EXPECT_EQ(kq::WaitForDeviceInfo(silent, kq::ports::ValidationNameWaitRule(), clock),
              kq::kDeviceInfoNoAnswer);
    EXPECT_EQ(silent.loads, 1);
}

} // namespace
