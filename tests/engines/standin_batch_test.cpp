// What the batch save, the printer information view and the product-name
// query need from the engine stand-ins and PrtInfMgrDLL.dll, against a
// virtual printer; and the wait for the device information in real time.

#include <cstring>
#include <functional>

#include "base/clock.h"
#include "comm/product_name.h"
#include "engines/device_info_wait.h"
#include "kq/printer_info.h"
#include "tests/engines/standin_fixture.h"

namespace {

using namespace kq;
using kq::test::EngineStandinTest;

// Gives "?" when the read does not answer 1, so a failed read never matches either expected word,
// Current or Past.
std::string Format(IDeviceInfoManager* e) {
    char buf[32] = {};
    return e->GetValue("FormatInfo/Type", buf, sizeof buf) == 1 ? buf : "?";
}

// As the tests below show, answers 1 when the printer takes a batch, kDeviceInfoBusy while it is
// busy and kDeviceInfoLinkLost after the link went down.
int32_t Accepted(IDeviceInfoManager* e) {
    return e->GetCommand(devinfo_op::kAccepted, 0, 0, 0, 0, 0);
}

class BatchSaveTest : public EngineStandinTest {
protected:
    // Each test starts with both engines fetched and the device information already loaded; a
    // failed assertion here ends the test before its body runs.
    void SetUp() override {
        EngineStandinTest::SetUp();
        di_ = Engine<IDeviceInfoManager>(kEngineDeviceInfo);
        cv_ = Engine<ICustomizeValueManager>(kEngineCustomizeValue);
        ASSERT_TRUE(di_ && cv_);
        ASSERT_EQ(di_->Load(), 1);
    }
    IDeviceInfoManager* di_ = nullptr;
    ICustomizeValueManager* cv_ = nullptr;
};

TEST_F(BatchSaveTest, AcceptedAnswersReadyBusyAndLinkLost) {
    EXPECT_EQ(Accepted(di_), 1);
    printer_.Control("busy on");
    EXPECT_EQ(Accepted(di_), kDeviceInfoBusy);
    // The customize engine reports readiness as 0 or 1, not with the device information engine's
    // busy code.
    EXPECT_EQ(cv_->GetCommand(customize_op::kReady, 0, 0, 0, 0), 0) << "busy is not ready";
    printer_.Control("busy off");
    EXPECT_EQ(cv_->GetCommand(customize_op::kReady, 0, 0, 0, 0), 1);
    printer_.Control("status 18 00 00 00");
    EXPECT_EQ(cv_->GetCommand(customize_op::kReady, 0, 0, 0, 0), 0) << "offline is not ready";
    printer_.Control("drop");
    ASSERT_TRUE(WaitLinkLost());
    EXPECT_EQ(Accepted(di_), kDeviceInfoLinkLost);
    // Release still answers 1 on a lost link, while an operation number that is not defined is
    // refused as a bad argument.
    EXPECT_EQ(cv_->GetCommand(customize_op::kRelease, 0, 0, 0, 0), 1);
    EXPECT_EQ(di_->GetCommand(0x999, 0, 0, 0, 0, 0), kEngineBadArgument);
}

TEST_F(BatchSaveTest, FormatReadsPastUntilTheRestartCompleted) {
    EXPECT_EQ(Format(di_), "Current");
    ASSERT_EQ(di_->GetCommand(devinfo_op::kApply, 1, 0, 0, 0, 0), 1);
    EXPECT_EQ(Format(di_), "Current") << "no setting mode was left: no restart follows";
    // The batch write: setting mode entered through engine 1, a value written
    // by another engine, the mode left by the apply: the printer restarts.
    ASSERT_EQ(di_->ModeIn(), 1);
    ASSERT_EQ(cv_->Set(2, 5), 1);
    ASSERT_EQ(di_->GetCommand(devinfo_op::kApply, 1, 0, 0, 0, 0), 1);
    EXPECT_EQ(Format(di_), "Past");
    // The shell closes the port itself once the printer went down and reopens it
    // when the printer is back; the engine still learns that it went down in between.
    ASSERT_TRUE(WaitLinkLost());
    // Closing before the reconnect follows the shell's order; after it Accepted answers 1, the
    // format is Current again, and the printer still holds the value 5 written before the restart.
    manager_.ClosePort();
    ASSERT_TRUE(Reconnect());
    EXPECT_EQ(Accepted(di_), 1);
    EXPECT_EQ(Format(di_), "Current");
    EXPECT_EQ(printer_.Control("cv 2"), "ok 5");
}

TEST_F(BatchSaveTest, LinkLostDuringTheRestartAsksForAReconnect) {
    ASSERT_EQ(di_->ModeIn(), 1);
    ASSERT_EQ(di_->GetCommand(devinfo_op::kApply, 1, 0, 0, 0, 0), 1);
    // The virtual printer is told to restart directly, so the link loss comes while the engine is
    // expecting the restart.
    printer_.Control("restart 1500");
    ASSERT_TRUE(WaitLinkLost());
    EXPECT_EQ(Accepted(di_), kDeviceInfoLinkLost);
    // Losing the link does not end the expected restart: the format stays Past until a reconnect
    // and then reads Current.
    EXPECT_EQ(Format(di_), "Past");
    ASSERT_TRUE(Reconnect());
    EXPECT_EQ(Accepted(di_), 1);
    EXPECT_EQ(Format(di_), "Current");
}

TEST_F(BatchSaveTest, CancelForgetsTheExpectedRestartAndLeavesSettingMode) {
    ASSERT_EQ(di_->ModeIn(), 1);
    ASSERT_EQ(di_->GetCommand(devinfo_op::kApply, 1, 0, 0, 0, 0), 1);
    // Cancel after the apply drops the expected restart and leaves setting mode, which the refused
    // Set and a restart count of zero confirm.
    EXPECT_EQ(di_->GetCommand(devinfo_op::kCancel, 0, 0, 0, 0, 0), 1);
    EXPECT_EQ(Format(di_), "Current");
    EXPECT_EQ(cv_->Set(1, 9), kEngineRefused) << "the printer is out of setting mode";
    EXPECT_EQ(printer_.Control("restarts"), "ok 0") << "nothing was written, nothing restarted";
}

TEST_F(EngineStandinTest, PrinterInformationLibraryReadsTheIdentity) {
    Module lib(::LoadLibraryW(kPrtInfMgrLibrary));
    ASSERT_TRUE(lib.valid());
    auto proc = [&](const char* name) {
        return reinterpret_cast<void (*)()>(::GetProcAddress(lib.get(), name));
    };
    for (const char* name :
         {"Initialize", "Finalize", "RegisterCallback", "UnregisterCallback",
          "GetPrinterInformation", "GetPrinterName", "GetDeviceID", "GetPrinterInfo"})
        EXPECT_TRUE(proc(name)) << name;
    auto init = reinterpret_cast<PrtInfInitializeFn>(proc("Initialize"));
    auto fin = reinterpret_cast<PrtInfFinalizeFn>(proc("Finalize"));
    auto info = reinterpret_cast<PrtInfGetPrinterInformationFn>(proc("GetPrinterInformation"));
    auto name = reinterpret_cast<PrtInfGetPrinterNameFn>(proc("GetPrinterName"));
    auto id = reinterpret_cast<PrtInfGetDeviceIDFn>(proc("GetDeviceID"));
    auto one = reinterpret_cast<PrtInfGetPrinterInfoFn>(proc("GetPrinterInfo"));

    PrinterInfoHandle h = init(manager_.Binding().AsCommEx());
    ASSERT_NE(h, 0);
    PrinterInfoRecord rec{};
    rec.requestMask = kPrinterInfoAll;
    ASSERT_EQ(info(h, &rec, 0), 1);
    EXPECT_STREQ(rec.serialNumber, "R80T0001");
    EXPECT_STREQ(rec.productName, "KQ-R80");
    EXPECT_STREQ(rec.manufacturer, "KQ");
    EXPECT_STREQ(rec.firmwareVersion, "1.02");
    EXPECT_STREQ(rec.language, "ANK");
    EXPECT_STREQ(rec.modelNameSetting, "KQ-R80");
    EXPECT_EQ(rec.productId, 32);
    // The record is reset so no field from the first read can survive; with the product bit left
    // out of the mask, productName stays null while the other fields are still filled.
    rec = PrinterInfoRecord{};
    rec.requestMask = kPrinterInfoAllButProduct;
    ASSERT_EQ(info(h, &rec, 0), 1);
    EXPECT_EQ(rec.productName, nullptr);
    EXPECT_STREQ(rec.serialNumber, "R80T0001");
    EXPECT_EQ(info(h, nullptr, 0), kEngineBadArgument);
    char buf[64];
    EXPECT_EQ(name(h, buf, sizeof buf), 1);
    EXPECT_STREQ(buf, "KQ-R80");
    // GetPrinterInfo reads one field by its code; the type-name field gives the longer "KQ-R80
    // Receipt", not the product name.
    EXPECT_EQ(one(h, kPrinterInfoFieldTypeName, buf, sizeof buf), 1);
    EXPECT_STREQ(buf, "KQ-R80 Receipt");
    int32_t device = 0;
    EXPECT_EQ(id(h, &device), 1);
    EXPECT_EQ(device, 32);
    printer_.Control("drop");
    ASSERT_TRUE(WaitLinkLost());
    EXPECT_EQ(id(h, &device), kDeviceInfoLinkLost);
    // Finalize takes the handle's address and zeroes it, so the caller's copy is cleared; a later
    // call with it is refused.
    EXPECT_EQ(fin(&h), 1);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(id(h, &device), kEngineBadArgument) << "a finalized handle is refused";

    // A handle can be made with no comm interface; calls on it report kEngineOffline instead of
    // failing.
    PrinterInfoHandle offline = init(nullptr);
    ASSERT_NE(offline, 0);
    EXPECT_EQ(id(offline, &device), kEngineOffline);
    fin(&offline);
}

// Model information with the few answers the product-name query reads.
class FakeModel : public IModelInfo {
public:
    // Left empty, the DLE_DC4 code goes unanswered, which differs from answering 0.
    std::optional<int32_t> dle;
    bool deviceGroup = false;
    int32_t checkNumber = 0;
    const char* checkOpt = nullptr; // null: no check command
    bool GetValueByPath(const char*, char*, std::uint32_t, char*, std::uint32_t) override {
        return false;
    }
    // Clears the option text first, then answers only the DLE_DC4 and check-command codes; the
    // comma expression stores the value and returns true.
    bool GetIntByCode(std::uint32_t code, std::int32_t* value, char* option,
                      std::uint32_t cap) override {
        if (option && cap) option[0] = 0;
        if (code == model_code::kDleDc4 && dle) return *value = *dle, true;
        if (code == model_code::kCheckCommand && checkOpt) {
            std::strncpy(option, checkOpt, cap - 1);
            return *value = checkNumber, true;
        }
        return false;
    }
    bool GetValueByCodeW(std::uint32_t, wchar_t*, std::uint32_t, wchar_t*, std::uint32_t) override {
        return false;
    }
    bool GetValueByCode(std::uint32_t, char*, std::uint32_t, char*, std::uint32_t) override {
        return false;
    }
    bool IsSupported(std::uint32_t code) override {
        return code == model_code::kDeviceInfoGroup && deviceGroup;
    }
    bool HasPath(const char*) override { return false; }
};

// The cases trace three ways: with DLE_DC4 absent or 1, the real-time engine's product name; with
// DLE_DC4 0 and the device group, the device information type name; otherwise check command 1
// yields the model name given to the sources. Check command 999, command 0x10 with option "98", or
// no check command make the query fail.
TEST_F(EngineStandinTest, ProductNameTakesEachOfItsThreeWays) {
    struct Case {
        const char* name;
        std::optional<int32_t> dle;
        bool group;
        int32_t check;
        const char* opt;
        bool ok;
        const wchar_t* expected;
    } cases[] = {
        {"no DLE_DC4: real-time engine", std::nullopt, true, 0, nullptr, true, L"KQ-R80"},
        {"DLE_DC4 1: real-time engine", 1, true, 0, nullptr, true, L"KQ-R80"},
        {"device information: type name", 0, true, 0, nullptr, true, L"KQ-R80 Receipt"},
        {"check command supported: model name", 0, false, 1, "", true, L"KQ-R80 Model"},
        {"check command not supported", 0, false, 999, "", false, L""},
        {"special check command", 0, false, 0x10, "98", false, L""},
        {"no check command", 0, false, 0, nullptr, false, L""},
    };
    for (const auto& c : cases) {
        FakeModel model;
        model.dle = c.dle;
        model.deviceGroup = c.group;
        model.checkNumber = c.check;
        model.checkOpt = c.opt;
        // The last argument is the model name the check-command way returns, which the fourth case
        // expects verbatim.
        CEngineProductNameSources sources(&model, registry_.get(), L"KQ-R80 Model");
        manager_.SetProductNameSources(&sources);
        // Starts as "stale" so a failing case must clear it to an empty string rather than leave
        // it.
        std::wstring name = L"stale";
        EXPECT_EQ(manager_.GetProductName(name, true), c.ok) << c.name;
        EXPECT_EQ(name, c.expected) << c.name;
        // sources is destroyed at the end of the iteration, so the manager is detached from it
        // first.
        manager_.SetProductNameSources(nullptr);
        for (int32_t type : {kEngineDeviceInfo, kEngineCustomizeValue, kEngineRealTimeCmd})
            EXPECT_EQ(registry_->RefCount(type), 0)
                << c.name << ": every fetched engine is released";
    }
}

// Real time, paced by the wait's own pauses: the printer is busy until the wait
// has paused twice, then ready; a dead port ends the wait without any pause.
class PauseCountingClock : public Clock {
public:
    std::function<void(int pauses)> afterPause;
    int pauses = 0;
    uint64_t NowMs() override { return SystemClock().NowMs(); }
    void SleepMs(uint32_t ms) override {
        SystemClock().SleepMs(ms);
        ++pauses;
        // Runs after each sleep with the running count, so a test can change the printer at a
        // chosen pause.
        if (afterPause) afterPause(pauses);
    }
};

TEST_F(EngineStandinTest, WaitForDeviceInfoInRealTime) {
    auto* e = Engine<IDeviceInfoManager>(kEngineDeviceInfo);
    ASSERT_TRUE(e);
    printer_.Control("busy on");
    PauseCountingClock clock;
    clock.afterPause = [&](int pauses) {
        // Busy ends right after the second pause, so the next poll finds the printer ready and the
        // wait returns 1 with exactly two pauses.
        if (pauses == 2) printer_.Control("busy off");
    };
    const uint64_t start = SystemClock().NowMs();
    EXPECT_EQ(WaitForDeviceInfo(*e, true, clock), 1);
    EXPECT_EQ(clock.pauses, 2);
    EXPECT_GE(SystemClock().NowMs() - start, 1900u); // two real pauses of one second
    EXPECT_TRUE(e->IsLoad());

    // A dead port ends the wait at once: no pause, not 120 s of them.
    printer_.Control("refuse on");
    PauseCountingClock dead;
    // A new clock so its count starts at zero; the refusing port yields kDeviceInfoNoAnswer with
    // no pause at all.
    EXPECT_EQ(WaitForDeviceInfo(*e, true, dead), kDeviceInfoNoAnswer);
    EXPECT_EQ(dead.pauses, 0);
    registry_->ReleaseEngine(kEngineDeviceInfo);
}

} // namespace
