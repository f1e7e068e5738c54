// The figures that each caller gives the device-information wait and the
// port opener, run on a virtual clock: how many tries, how long, which
// answers are retried, and which codes count as open.

#include <gtest/gtest.h>

#include <vector>

#include "app/kqutil_app.h"
#include "engines/device_info_wait.h"
#include "select/printer_select_dlg.h"
#include "tests/comm/fake_kqcomm_client.h"
#include "tests/engines/scripted_device_info.h"

namespace {

using namespace kq;
using kq::test::ScriptedEngine;

constexpr int32_t kBusy = kDeviceInfoBusy;
constexpr int32_t kNoAnswer = kDeviceInfoNoAnswer;

struct WaitCase {
    const char* caller;
    DeviceInfoWaitRule rule;
    bool loaded;
    std::vector<int32_t> script;
    int32_t result;
    size_t loads;
    uint64_t lastLoadAt;
};

TEST(CallerWaitFigures, EachCallerWaitsAsItsOwnFiguresSay) {
    const DeviceInfoWaitRule dialog = CPrinterSelectDlg::LoadWaitRule();
    const DeviceInfoWaitRule match = CKQUtilApp::ModelMatchWaitRule();
    const WaitCase cases[] = {
        // Selection dialog: -6001 only, a second Load at once, then every 500 ms until an
        // answer comes later than 120 s.
        {"dialog ready at once", dialog, false, {1}, 1, 1, 0},
        {"dialog busy, then ready", dialog, false, {kBusy, kBusy, 1}, 1, 3, 500},
        {"dialog busy for ever", dialog, false, {kBusy}, kBusy, 2 + 241, 120500},
        {"dialog no answer at once", dialog, false, {kNoAnswer}, kNoAnswer, 1, 0},
        {"dialog busy, then no answer", dialog, false, {kBusy, kNoAnswer}, kNoAnswer, 2, 0},
        {"dialog link lost is not retried", dialog, false, {kBusy, kBusy, -64}, -64, 3, 500},
        // Model match at start-up: every answer but 1 retried, 500 ms apart, until an answer
        // comes later than 1000 ms: three waits.
        {"match never loads", match, false, {kNoAnswer}, kNoAnswer, 4, 1500},
        {"match engine missing, then ready", match, false, {kEngineNotLoaded, 1}, 1, 2, 500},
        {"match loads even when loaded", match, true, {1}, 1, 1, 0},
        // Printer information: every second for 120 s; a printer that does not answer or a
        // missing engine ends it at once; a loaded engine is used unless a reload is asked.
        {"info busy for ever", PrinterInfoWaitRule(true), false, {kBusy}, kBusy, 122, 121000},
        {"info link lost, then ready", PrinterInfoWaitRule(true), false, {-64, 1}, 1, 2, 1000},
        {"info no answer", PrinterInfoWaitRule(true), false, {kNoAnswer}, kNoAnswer, 1, 0},
        {"info engine missing",
         PrinterInfoWaitRule(true),
         false,
         {kEngineNotLoaded},
         kEngineNotLoaded,
         1,
         0},
        {"info loaded, no reload", PrinterInfoWaitRule(false), true, {kBusy}, 1, 0, 0},
        {"info loaded, reload", PrinterInfoWaitRule(true), true, {1}, 1, 1, 0},
    };
    for (const WaitCase& c : cases) {
        SCOPED_TRACE(c.caller);
        VirtualClock clock;
        ScriptedEngine engine(clock, c.script);
        engine.loaded = c.loaded;
        EXPECT_EQ(WaitForDeviceInfo(engine, c.rule, clock), c.result);
        EXPECT_EQ(engine.loadTimes.size(), c.loads);
        if (!engine.loadTimes.empty()) {
            EXPECT_EQ(engine.loadTimes.back(), c.lastLoadAt);
        }
    }
}

TEST(CallerWaitFigures, ModelMatchSetsLoadOptionOneBeforeEveryLoad) {
    VirtualClock clock;
    ScriptedEngine engine(clock, {kBusy});
    WaitForDeviceInfo(engine, CKQUtilApp::ModelMatchWaitRule(), clock);
    EXPECT_EQ(engine.modes, std::vector<int>(4, 1));
    // The dialog sets its option once, on OK, not in the wait.
    ScriptedEngine dialog(clock, {kBusy, 1});
    WaitForDeviceInfo(dialog, CPrinterSelectDlg::LoadWaitRule(), clock);
    EXPECT_EQ(dialog.modes, std::vector<int>(2, -1));
}

// The selection dialog's (and start-up's) open through the recording library:
// one open in mode 1, 0x80000002 accepted like 0, every failure passed on.
TEST(CallerOpenFigures, SelectionDialogOpensOnceAndAcceptsTheLibrarysSecondCode) {
    CKQCEx comm(L"KQCommFake.dll");
    ASSERT_TRUE(comm.IsLoaded());
    kq::test::FakeKqc fake(L"KQCommFake.dll");
    PrinterSelectContext ctx;
    ctx.comm = &comm;
    CPrinterSelectDlg dlg;
    dlg.SetContext(AppData{}, ctx);
    PortDescriptor port{};
    struct {
        std::vector<KQResult> open;
        KQResult result;
        const char* log;
    } cases[] = {
        {{kKqcOpenAccepted}, 0, "KQC_SetPort(p) KQC_GetPort(p) KQC_Open(1) KQC_Initialize()"},
        {{kKqcPortInUse}, kKqcPortInUse, "KQC_SetPort(p) KQC_GetPort(p) KQC_Open(1)"},
    };
    for (const auto& c : cases) {
        fake.Reset();
        fake.QueueResults("KQC_Open", c.open);
        EXPECT_EQ(dlg.OpenPort(&port), c.result);
        EXPECT_EQ(fake.Log(), c.log);
    }
    EXPECT_EQ(dlg.OpenPort(nullptr), kKqcNullPort);
}

} // namespace
