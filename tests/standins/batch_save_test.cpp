// The batch save strip in a real main frame with the installed setting
// screens (loaded by LoadLibraryW) and a virtual printer KQ-R80, which
// restarts after new settings: the button's visibility, the confirmation and
// the current screen's consent, and the whole run writing every screen's
// changes and waiting for the printer's restart, on a scaled clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/clock.h"
#include "kq/engine_ops.h"
#include "kq/message_box.h"
#include "res/resource.h"
#include "screen_host.h"
#include "standins/plugins/common/screen_ids.h"
#include "standins/plugins/common/setting_list_ids.h"
#include "views/util_batch_save_view.h"

using namespace kq;
using namespace kq::screens;
using kq::test::ChooseComboText;
using kq::test::ChooseRow;
using kq::test::PluginModule;
using kq::test::WaitFor;

namespace {

// A menu entry of the test's own that records every code it gets.
std::vector<std::string> gHeard;
int32_t gSupportAnswer = kPluginNotHandled;
int32_t __stdcall Recorder(int32_t code, intptr_t argument) {
    gHeard.push_back(std::to_string(code) + "(" + std::to_string(argument) + ")");
    return code == kFnBatchSupported ? gSupportAnswer : kPluginNotHandled;
}

class BatchSaveOnThePrinter : public ::testing::Test {
protected:
    BatchSaveOnThePrinter() : clock_(20) {
        gHeard.clear();
        gSupportAnswer = kPluginNotHandled;
    }
    void SetUp() override { ASSERT_TRUE(host_.Start()) << host_.error(); }
    void TearDown() override {
        pane_.reset();
        host_.CloseAll();
    }

    PluginModule* OpenList(const wchar_t* file, int32_t block) {
        PluginModule* m = host_.Open(file);
        EXPECT_TRUE(m) << "module not started";
        if (m) {
            EXPECT_TRUE(WaitFor([&] {
                auto e = host_.Block(block);
                return !e.empty() && (e.front().flags & kEntryRead);
            })) << "the screen did not read the printer";
        }
        return m;
    }
    void AddEntry(int32_t item, PluginCallFunction call, const wchar_t* module) {
        MenuListEntry e{};
        e.itemId = item;
        e.loaded = 1;
        e.callFunction = call;
        wcsncpy(e.moduleName, module, kMenuModuleNameLen - 1);
        entries_.push_back(e);
    }
    void AddModule(int32_t item, PluginModule* m, const wchar_t* module) {
        AddEntry(item, m->FORMVIEWDLL_CallFunction, module);
    }
    // The strip, started as the frame starts it once the menu has its entries.
    void StartPane(int32_t startMode = 0) {
        host_.record->startMode = startMode;
        host_.frame.menu->list =
            MenuList{static_cast<int32_t>(entries_.size()), 0, entries_.data()};
        CMainFrame* frame = host_.frame.frame.get();
        pane_ = MakeBatchSaveView(PaneContext{frame->hwnd(), 0x7A11, frame, host_.record.get()},
                                  BatchSaveOptions{&clock_});
        void* messages = nullptr;
        void* appInfo = nullptr;
        host_.services.GetService(kServiceMessageBox, &messages);
        host_.services.GetService(kServiceAppInfo, &appInfo);
        pane_->Connect(frame, host_.record.get(), static_cast<IMessageBox*>(messages),
                       static_cast<IAppInfo*>(appInfo), &host_.services.models);
        pane_->OnInitialUpdate();
    }
    HWND Button() const { return ::GetDlgItem(pane_->Window(), IDC_BATCH_SAVE); }
    bool ButtonShown() const { return (::GetWindowLongW(Button(), GWL_STYLE) & WS_VISIBLE) != 0; }
    void Press() {
        ::SendMessageW(pane_->Window(), WM_COMMAND, MAKEWPARAM(IDC_BATCH_SAVE, BN_CLICKED),
                       reinterpret_cast<LPARAM>(Button()));
    }
    std::string Ctl(const std::string& line) { return host_.printer.Control(line); }
    std::vector<std::wstring>& Shown() { return host_.services.sink.texts; }

    ScaledClock clock_;
    kq::test::ScreenHost host_;
    std::vector<MenuListEntry> entries_;
    std::unique_ptr<IBatchSavePane> pane_;
};

TEST_F(BatchSaveOnThePrinter, TheButtonShowsOnlyWhenAScreenSupportsItAndNeverInTheFileModes) {
    PluginModule* msw = OpenList(L"KQMemSwitch.dll", kMemorySwitchBlock);
    ASSERT_TRUE(msw);
    struct Case {
        const char* name;
        bool withScreen;
        int32_t startMode;
        bool shown;
    } cases[] = {
        {"no entry supports it", false, 0, false},
        {"the memory switch screen supports it", true, 0, true},
        {"file mode", true, 6, false},
        {"offline file mode", true, 7, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gHeard.clear();
        entries_.clear();
        AddEntry(1, &Recorder, L"Recorder.dll");
        if (c.withScreen) AddModule(2, msw, L"KQMemSwitch.dll");
        StartPane(c.startMode);
        EXPECT_EQ(ButtonShown(), c.shown);
        // In the file modes nobody is asked; otherwise the recorder (the first
        // loaded entry) is asked 35 and then told 49.
        const std::vector<std::string> expected =
            c.startMode ? std::vector<std::string>{} : std::vector<std::string>{"35(0)", "49(0)"};
        EXPECT_EQ(gHeard, expected);
        pane_.reset();
    }
}

TEST_F(BatchSaveOnThePrinter, NoToTheConfirmationOrARefusedConsentSendsNothing) {
    gSupportAnswer = 1;
    AddEntry(1, &Recorder, L"Recorder.dll");
    StartPane();
    ASSERT_TRUE(ButtonShown());
    struct Case {
        const char* name;
        int answer;
        int32_t consent;
        size_t shown; // message boxes: the question, and the result for a refused consent
    } cases[] = {{"No", IDNO, 1, 1}, {"consent 0", IDYES, 0, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gHeard.clear();
        Shown().clear();
        host_.services.sink.answer = c.answer;
        host_.frame.menu->currentAnswer = c.consent;
        host_.frame.log.calls.clear();
        Press();
        EXPECT_TRUE(gHeard.empty()) << "a step reached a plug-in";
        EXPECT_EQ(Shown().size(), c.shown);
        EXPECT_EQ(host_.frame.log.Count("menu:call50"), c.answer == IDYES ? 1 : 0);
        EXPECT_EQ(host_.frame.log.Count("menu:call49"), 0) << "no run, no refresh";
    }
    EXPECT_EQ(Ctl("restarts"), "ok 0");
}

// The button writes what every sample screen holds to the printer in one run;
// the printer restarts with it and the run waits for it: step 51 comes after
// the restart, and 48 carries the result 1.
TEST_F(BatchSaveOnThePrinter, TheRunWritesEveryScreensChangesAndWaitsForTheRestart) {
    PluginModule* msw = OpenList(L"KQMemSwitch.dll", kMemorySwitchBlock);
    PluginModule* cv = OpenList(L"KQCustomize.dll", kCustomizeBlock);
    ASSERT_TRUE(msw && cv);
    host_.MakeCurrent(msw);
    ASSERT_TRUE(ChooseRow(msw->View(), IDC_SET_LIST, L"Cut type") &&
                ChooseComboText(msw->View(), IDC_SET_VALUE, L"Full cut"));
    host_.MakeCurrent(cv);
    ASSERT_TRUE(ChooseRow(cv->View(), IDC_SET_LIST, L"Buzzer") &&
                ChooseComboText(cv->View(), IDC_SET_VALUE, L"On"));
    AddModule(2, msw, L"KQMemSwitch.dll");
    AddModule(3, cv, L"KQCustomize.dll");
    AddEntry(4, &Recorder, L"Recorder.dll");
    StartPane();
    ASSERT_TRUE(ButtonShown());
    pane_->MarkChanged(1);
    ASSERT_EQ(Ctl("restarts"), "ok 0");

    gHeard.clear();
    Shown().clear();
    host_.services.sink.answer = IDYES;
    host_.frame.menu->currentAnswer = 1;
    host_.frame.log.statusMessages.clear();
    Press(); // returns when the run and its result message are over

    EXPECT_EQ(gHeard, (std::vector<std::string>{"32(1)", "33(1)", "36(1)", "37(1)", "34(1)",
                                                "51(1)", "48(1)"}));
    EXPECT_EQ(Ctl("restarts"), "ok 1") << "the printer restarted with the new settings";
    EXPECT_EQ(Ctl("msw 3"), "ok 2");
    EXPECT_EQ(Ctl("cv 8"), "ok 1");
    EXPECT_TRUE(WaitFor([&] {
        return !(host_.Entry(kMemorySwitchBlock, 3)->flags & kEntryPending) &&
               !(host_.Entry(kCustomizeBlock, 8)->flags & kEntryPending);
    })) << "the screens take what they wrote as on the printer";
    EXPECT_EQ(pane_->ChangedByte(), 0);
    ASSERT_EQ(Shown().size(), 2u);
    EXPECT_FALSE(host_.frame.frame->LongOperationRunning());
    EXPECT_EQ(host_.frame.log.Count("menu:call49"), 1) << "message 2025 after the run";
    const auto& status = host_.frame.log.statusMessages;
    EXPECT_TRUE(WaitFor([&] {
        return std::find(status.begin(), status.end(), kMsgStatusRefresh) != status.end();
    })) << "a restarting model has the status view read its labels again (posted)";
    EXPECT_TRUE(::IsWindowEnabled(host_.frame.hwnd())) << "input is back";
    // The printer answers again after the run.
    void* engine = nullptr;
    ASSERT_EQ(host_.services.engines.GetEngine(kEngineDeviceInfo, &engine), 0);
    EXPECT_EQ(
        static_cast<IDeviceInfoManager*>(engine)->GetCommand(devinfo_op::kAccepted, 0, 0, 0, 0, 0),
        1);
    host_.services.engines.ReleaseEngine(kEngineDeviceInfo);
}

} // namespace
