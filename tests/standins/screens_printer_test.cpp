// The installed setting screens against a virtual printer, operated by
// messages as an operator would: a memory switch and a customize value
// changed on their screens reach the printer through the screens' own Apply
// behind the communication dialog; the paper width changed on the customize
// screen narrows the next test page; the printer test's actions arrive; the
// shell's read of all settings on a worker thread and the batch write's steps.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "kq/engine_ops.h"
#include "screen_test.h"
#include "standins/plugins/common/screen_ids.h"
#include "standins/plugins/common/setting_list_ids.h"
#include "standins/plugins/printertest/printer_test_ids.h"

using namespace kq;
using namespace kq::screens;
using kq::test::ChooseComboText;
using kq::test::ChooseRow;
using kq::test::Click;
using kq::test::FindRow;
using kq::test::ItemText;
using kq::test::ListText;
using kq::test::PluginModule;
using kq::test::WaitFor;

namespace {

class ScreensOnThePrinter : public kq::test::ScreenTest {
protected:
    // Opens a list screen and waits for the read it makes when first shown.
    PluginModule* OpenList(const wchar_t* file, int32_t block) {
        PluginModule* m = host_.Open(file);
        EXPECT_TRUE(m) << "module not started";
        if (m) WaitRead(block);
        return m;
    }
    void WaitRead(int32_t block) {
        EXPECT_TRUE(WaitFor([&] {
            auto e = host_.Block(block);
            return !e.empty() && (e.front().flags & kEntryRead);
        })) << "the screen did not read the printer";
    }
    std::string Ctl(const std::string& line) { return host_.printer.Control(line); }
    // Receipts are saved on the printer's side a moment after the data went out.
    bool WaitReceipts(std::size_t n) {
        return WaitFor([&] {
            const std::string r = Ctl("receipts");
            return static_cast<std::size_t>(std::count(r.begin(), r.end(), ' ')) >= n;
        });
    }
};

TEST_F(ScreensOnThePrinter, AMemorySwitchChangedOnTheScreenReachesThePrinter) {
    ASSERT_EQ(Ctl("msw 2 16"), "ok 16"); // print head current: reduced
    PluginModule* m = OpenList(L"KQMemSwitch.dll", kMemorySwitchBlock);
    ASSERT_TRUE(m);
    HWND view = m->View();
    EXPECT_TRUE(::IsWindowVisible(view));
    EXPECT_EQ(Value(m, L"Print head current"), L"Reduced");
    EXPECT_EQ(Value(m, L"Serial speed"), L"115200 bps"); // the default of switch 5
    EXPECT_EQ(ListText(view, IDC_SET_LIST, FindRow(view, IDC_SET_LIST, L"Print head current"), 0),
              L"Msw 2: Printing");
    EXPECT_EQ(ItemText(view, IDC_SET_STATUS), L"The values were read from the printer.");
    EXPECT_FALSE(::IsWindowEnabled(m->Item(IDC_SET_APPLY)));
    EXPECT_EQ(host_.services.data->SaveFlag(), 1)
        << "values read from the printer are worth keeping";

    ASSERT_TRUE(Choose(m, L"Print head current", L"Low power"));
    EXPECT_EQ(Value(m, L"Print head current"), L"* Low power");
    auto e = host_.Entry(kMemorySwitchBlock, 2);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->value, 0x20u);
    EXPECT_EQ(e->printerValue, 0x10u);
    EXPECT_TRUE(e->flags & kEntryPending);
    EXPECT_EQ(host_.frame.batch->changed, 1);
    EXPECT_EQ(host_.frame.batch->mask, kChangedPrinterSettings | kChangedMemorySwitches);
    EXPECT_EQ(Ctl("msw 2"), "ok 16") << "nothing is sent before Apply";
    ASSERT_TRUE(::IsWindowEnabled(m->Item(IDC_SET_APPLY)));

    Click(view, IDC_SET_APPLY);
    EXPECT_EQ(Ctl("msw 2"), "ok 32");
    EXPECT_EQ(Ctl("restarts"), "ok 1") << "leaving setting mode after a write restarts the printer";
    EXPECT_TRUE(host_.frame.log.Has("status:pause"))
        << "the operation ran behind the communication dialog";
    e = host_.Entry(kMemorySwitchBlock, 2);
    ASSERT_TRUE(e);
    EXPECT_FALSE(e->flags & kEntryPending);
    EXPECT_EQ(e->printerValue, 0x20u);
    EXPECT_EQ(Value(m, L"Print head current"), L"Low power");
    EXPECT_EQ(ItemText(view, IDC_SET_STATUS),
              L"The changes have been sent. The printer restarts to use them.");
    EXPECT_EQ(host_.frame.batch->changed, 0) << "nothing of ours is left to write";
    EXPECT_TRUE(host_.services.sink.texts.empty());
}

TEST_F(ScreensOnThePrinter, APaperWidthChangeOnTheCustomizeScreenNarrowsTheNextReceipt) {
    PluginModule* test = host_.Open(L"KQPrinterTest.dll");
    ASSERT_TRUE(test);
    Click(test->View(), IDC_TEST_PAGE);
    ASSERT_TRUE(WaitReceipts(1));
    EXPECT_NE(Ctl("receipt last info").find("size=576x"), std::string::npos);

    PluginModule* cv = OpenList(L"KQCustomize.dll", kCustomizeBlock);
    ASSERT_TRUE(cv);
    EXPECT_EQ(Value(cv, L"Paper width"), L"80 mm");
    EXPECT_EQ(Value(cv, L"Line spacing at power-on"), L"30 dots");
    ASSERT_TRUE(Choose(cv, L"Paper width", L"58 mm"));
    EXPECT_EQ(host_.frame.batch->mask, kChangedPrinterSettings | kChangedCustomizeValues);
    Click(cv->View(), IDC_SET_APPLY);
    EXPECT_EQ(Ctl("cv 3"), "ok 2");

    // The printer restarted to take it; the next operation opens the port again.
    host_.MakeCurrent(test);
    Click(test->View(), IDC_TEST_PAGE);
    ASSERT_TRUE(WaitReceipts(2));
    const std::string info = Ctl("receipt last info");
    EXPECT_NE(info.find("size=384x"), std::string::npos) << info;
    EXPECT_NE(info.find("paper=58mm"), std::string::npos) << info;
    EXPECT_EQ(
        ItemText(test->View(), IDC_TEST_STATUS),
        L"The test page has been sent to the printer.  Test pages printed from this screen: 2");
}

TEST_F(ScreensOnThePrinter, ThePrinterTestsActionsArriveWithTheChosenOptions) {
    PluginModule* m = host_.Open(L"KQPrinterTest.dll");
    ASSERT_TRUE(m);
    HWND view = m->View();
    ASSERT_EQ(Ctl("counters clear"), "ok test_prints=0 cuts=0 drawer_kicks=0");
    ASSERT_TRUE(ChooseComboText(view, IDC_TEST_FEED, L"5 lines"));
    ASSERT_TRUE(ChooseComboText(view, IDC_TEST_PIN, L"Pin 5"));
    ASSERT_TRUE(ChooseComboText(view, IDC_TEST_PULSE, L"200 ms"));
    EXPECT_EQ(host_.Entry(kPrinterTestBlock, 1)->value, 5u);
    EXPECT_EQ(host_.Entry(kPrinterTestBlock, 3)->value, 1u);
    EXPECT_EQ(host_.services.data->SaveFlag(), 1);
    EXPECT_EQ(host_.frame.batch->changed, 0) << "test options are no printer settings";
    Ctl("received clear");

    Click(view, IDC_TEST_PAGE);
    Click(view, IDC_TEST_CUT);
    Click(view, IDC_TEST_DRAWER);
    EXPECT_EQ(ItemText(view, IDC_TEST_STATUS), L"The cash drawer has been opened.");
    EXPECT_TRUE(WaitFor([&] {
        return Ctl("counters") == "ok test_prints=1 cuts=2 drawer_kicks=1";
    })) << Ctl("counters");
    const std::string received = Ctl("received");
    EXPECT_NE(received.find("1D 28 41 02 00 00 02"), std::string::npos)
        << "the printer's own test page";
    EXPECT_NE(received.find("0A 0A 0A 0A 0A 1D 56 01"), std::string::npos)
        << "five lines, partial cut";
    EXPECT_NE(received.find("1B 70 01 64 64"), std::string::npos) << "pin 5, 200 ms";

    host_.printer.Stop();
    Click(view, IDC_TEST_PAGE);
    EXPECT_EQ(ItemText(view, IDC_TEST_STATUS),
              L"Cannot reach the printer. Check it and try again.");
}

// The printer information view reads every screen's settings on its worker
// while the GUI thread holds the communication lock: the screen reads within
// that operation instead of waiting for the lock, keeps the operator's change
// and shows what the printer holds once the GUI thread runs.
TEST_F(ScreensOnThePrinter, ReadPrinterSettingsOnAWorkerKeepsTheOperatorsChange) {
    PluginModule* m = OpenList(L"KQMemSwitch.dll", kMemorySwitchBlock);
    ASSERT_TRUE(m);
    ASSERT_TRUE(Choose(m, L"Automatic line feed", L"Enabled"));
    for (bool lockHeld : {true, false}) {
        // The receive buffer changed on the printer: 45 bytes, then back to 4 KB.
        const std::wstring expected = lockHeld ? L"45 bytes" : L"4 KB";
        ASSERT_EQ(Ctl(lockHeld ? "msw 1 2" : "msw 1 0"), lockHeld ? "ok 2" : "ok 0");
        if (lockHeld) ::EnterCriticalSection(&host_.lock);
        std::atomic<bool> done{false};
        std::atomic<int32_t> result{0};
        std::atomic<DWORD> thread{0};
        std::thread worker([&] {
            thread = ::GetCurrentThreadId();
            result = m->FORMVIEWDLL_ReadPrinterSettings();
            done = true;
        });
        EXPECT_TRUE(WaitFor([&] { return done.load(); })) << "lock held: " << lockHeld;
        worker.join();
        if (lockHeld) ::LeaveCriticalSection(&host_.lock);
        EXPECT_EQ(result.load(), 1) << lockHeld;
        EXPECT_TRUE(WaitFor([&] { return Value(m, L"Receive buffer") == expected; }))
            << Value(m, L"Receive buffer");
        EXPECT_EQ(Value(m, L"Automatic line feed"), L"* Enabled");
        EXPECT_TRUE(host_.Entry(kMemorySwitchBlock, 2)->flags & kEntryPending);
    }
}

// The batch write sends its steps from its worker while the GUI thread holds
// the communication lock: the screens write what is pending at step 33, in
// the setting mode the run's apply step leaves, and take it as written when
// the run ends well (step 48).
TEST_F(ScreensOnThePrinter, TheBatchWriteStepsWriteWhatIsPending) {
    PluginModule* msw = OpenList(L"KQMemSwitch.dll", kMemorySwitchBlock);
    PluginModule* cv = OpenList(L"KQCustomize.dll", kCustomizeBlock);
    ASSERT_TRUE(msw && cv);
    host_.MakeCurrent(msw);
    ASSERT_TRUE(Choose(msw, L"Cut type", L"Full cut"));
    host_.MakeCurrent(cv);
    ASSERT_TRUE(Choose(cv, L"Buzzer", L"On"));
    ASSERT_EQ(host_.frame.batch->changed, 1);

    void* engine = nullptr;
    ASSERT_EQ(host_.services.engines.GetEngine(kEngineDeviceInfo, &engine), 0);
    auto* deviceInfo = static_cast<IDeviceInfoManager*>(engine);
    std::vector<std::pair<int32_t, int32_t>> answers; // (code, answer of msw * 100000 + cv)
    std::atomic<bool> done{false};
    ::EnterCriticalSection(&host_.lock);
    std::thread worker([&] {
        auto both = [&](int32_t code, intptr_t argument) {
            answers.emplace_back(code, msw->FORMVIEWDLL_CallFunction(code, argument) * 100000 +
                                           cv->FORMVIEWDLL_CallFunction(code, argument));
        };
        both(kFnBatchSupported, 0);
        both(kFnBatchStep32, 1);
        both(kFnBatchStep33, 1);
        both(kFnBatchStep36, 1);
        deviceInfo->GetCommand(devinfo_op::kApply, 1, 0, 0, 0, 0);
        both(kFnBatchStep37, 1);
        both(kFnBatchStep34, 1);
        both(kFnBatchStep51, 1);
        both(kFnBatchStep48, 1);
        done = true;
    });
    EXPECT_TRUE(WaitFor([&] { return done.load(); }));
    worker.join();
    ::LeaveCriticalSection(&host_.lock);
    const int32_t kBoth = 100000 + 1, kNeither = kPluginNotHandled * 100000 + kPluginNotHandled;
    EXPECT_EQ(answers, (std::vector<std::pair<int32_t, int32_t>>{{35, kBoth},
                                                                 {32, kBoth},
                                                                 {33, kBoth},
                                                                 {36, kNeither},
                                                                 {37, kNeither},
                                                                 {34, kNeither},
                                                                 {51, kNeither},
                                                                 {48, kBoth}}));
    EXPECT_EQ(Ctl("msw 3"), "ok 2");
    EXPECT_EQ(Ctl("cv 8"), "ok 1");
    EXPECT_TRUE(WaitFor([&] {
        return !(host_.Entry(kMemorySwitchBlock, 3)->flags & kEntryPending) &&
               !(host_.Entry(kCustomizeBlock, 8)->flags & kEntryPending);
    }));
    EXPECT_EQ(Value(cv, L"Buzzer"), L"On");
    EXPECT_EQ(host_.frame.batch->changed, 0);
    host_.services.engines.ReleaseEngine(kEngineDeviceInfo);
}

TEST_F(ScreensOnThePrinter, AFailedApplyKeepsTheChangeAndSaysSo) {
    PluginModule* cv = OpenList(L"KQCustomize.dll", kCustomizeBlock);
    ASSERT_TRUE(cv);
    ASSERT_TRUE(Choose(cv, L"Print density", L"115 %"));
    host_.printer.Stop();
    Click(cv->View(), IDC_SET_APPLY);
    EXPECT_EQ(ItemText(cv->View(), IDC_SET_STATUS),
              L"Cannot send the customize values to the printer.");
    ASSERT_FALSE(host_.services.sink.texts.empty());
    EXPECT_EQ(host_.services.sink.texts.back(),
              L"Cannot send the customize values to the printer.");
    EXPECT_TRUE(host_.Entry(kCustomizeBlock, 5)->flags & kEntryPending);
    EXPECT_EQ(Value(cv, L"Print density"), L"* 115 %");
    EXPECT_EQ(host_.frame.batch->changed, 1);
}

} // namespace
