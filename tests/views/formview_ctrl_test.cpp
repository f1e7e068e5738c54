// The form-view controller and what every setting view starts with: views
// made in the content pane with their context, the language texts and their
// fall-backs, the time-outs, and the plug-in data blocks.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>

#include "base/bounded.h"
#include "formview_fixture.h"
#include "plugin/plugin_data_mgr.h"

namespace {

using namespace kq;
using kq::test::ScriptedView;
using kq::test::TestServices;
using kq::test::ViewHost;

// Only a network interface whose unit text is exactly "KQ-WX-N20" or "Wi-Fi unit" gets the 15000
// first time-out. A serial interface with "Wi-Fi unit" gets 1000, so both conditions are needed.
// The second and third values are the same in every case.
TEST(FormViewRules, TimeoutsFollowTheInterfaceUnit) {
    const struct {
        int32_t ifKind;
        const wchar_t* unit;
        int32_t first;
    } cases[] = {{kIfNetwork, L"KQ-WX-N20", 15000},
                 {kIfNetwork, L"Wi-Fi unit", 15000},
                 {kIfNetwork, L"Ethernet", 1000},
                 {kIfSerial, L"Wi-Fi unit", 1000},
                 {kIfNetwork, L"wi-fi", 1000}}; // the text is compared as written
    for (const auto& c : cases) {
        AppData record{};
        record.selected.ifKind = c.ifKind;
        CopyBounded(record.selected.port.interfaceUnit, c.unit);
        CommTimeouts t = OperationTimeouts(&record);
        EXPECT_EQ(c.first, t.first) << c.unit;
        EXPECT_EQ(30, t.second);
        EXPECT_EQ(1000, t.third);
    }
    // The second set takes no record, so its values are fixed.
    CommTimeouts t2 = OperationTimeouts2();
    EXPECT_EQ(15000, t2.first);
    EXPECT_EQ(2000, t2.third);
}

// Each test starts from a record that points at the installed English language files.
class ControllerTest : public testing::Test {
protected:
    void SetUp() override { kq::test::UseInstalledTexts(record_); }
    TestServices services_;
    AppData record_{};
};

TEST_F(ControllerTest, ViewsAreMadeHiddenInTheContentPaneWithTheirContext) {
    ViewHost host;
    ASSERT_TRUE(host.Create(services_, record_));
    ScriptedView& v = *host.view;
    HWND pane = host.frame.frame->ContentPane();
    EXPECT_EQ(pane, ::GetParent(v.hwnd()));
    EXPECT_FALSE(::IsWindowVisible(v.hwnd()));
    RECT paneRect{}, viewRect{};
    ::GetClientRect(pane, &paneRect);
    ::GetClientRect(v.hwnd(), &viewRect);
    // The view fills the pane's client area.
    EXPECT_EQ(paneRect.right, viewRect.right);
    EXPECT_EQ(paneRect.bottom, viewRect.bottom);
    EXPECT_EQ(host.Frame(), v.MainFrame());
    EXPECT_EQ(&record_, v.Record());
    EXPECT_TRUE(v.Initialized());
    EXPECT_NE(nullptr, v.MessageService());
    EXPECT_NE(nullptr, host.ctrl.CommandLine());
    EXPECT_TRUE(host.ctrl.Marked());
    // The content pane's size reaches the screens in it.
    ::SetWindowPos(pane, nullptr, 0, 0, paneRect.right - 40, paneRect.bottom - 30,
                   SWP_NOMOVE | SWP_NOZORDER);
    ::GetClientRect(v.hwnd(), &viewRect);
    EXPECT_EQ(paneRect.right - 40, viewRect.right);
    // A second Initialize is refused with its own code, and the views are left as they are.
    EXPECT_EQ(kOpAlreadyInitialized,
              host.ctrl.Initialize(host.Frame(), pane, &record_)); // only once
}

// A nonzero Prepare answer is returned by Initialize as it stands; no view window is made and the
// controller stays uninitialised.
TEST_F(ControllerTest, APreparationAnswerStopsInitialisation) {
    struct Refusing : CFormViewCtrl {
        int32_t Prepare() override { return 5; }
    } ctrl;
    auto v = std::make_unique<ScriptedView>();
    ScriptedView* view = v.get();
    ctrl.AddView(std::move(v));
    // Null frame and pane are enough here, because Prepare stops initialisation before either is
    // used.
    EXPECT_EQ(5, ctrl.Initialize(nullptr, nullptr, &record_));
    EXPECT_EQ(nullptr, view->hwnd());
    EXPECT_FALSE(ctrl.Initialized());
}

TEST_F(ControllerTest, CallFunctionHeadersAndPrinterSettings) {
    CFormViewCtrl ctrl;
    EXPECT_EQ(1, ctrl.CallFunction(6, 0));
    EXPECT_EQ(-9995, ctrl.CallFunction(50, 0));
    PluginBlockHeader h{};
    // Filling with 0xAA lets the test see that FillHeader sets the magic, id, kind and size and
    // clears every plugin-owned byte.
    std::memset(&h, 0xAA, sizeof h);
    ctrl.FillHeader(&h);
    EXPECT_STREQ("PND", h.magic);
    EXPECT_EQ(0x10001, h.id);
    EXPECT_EQ(0x10000, h.kind);
    EXPECT_EQ(0, h.size);
    for (uint8_t b : h.pluginOwned)
        EXPECT_EQ(0, b);
    // The static overload takes id, kind and size; only id and size are checked.
    CFormViewCtrl::FillHeader(&h, 7, 8, 9);
    EXPECT_EQ(7, h.id);
    EXPECT_EQ(9, h.size);

    struct Answering : ScriptedView {
        int32_t add;
        explicit Answering(int32_t a) : add(a) {}
        int32_t ReadPrinterSettings(int32_t previous) override { return previous + add; }
    };
    ctrl.AddView(std::make_unique<Answering>(10));
    ctrl.AddView(std::make_unique<Answering>(100));
    // Starting from 1, the first view gives 1+10=11 and the second 11+100=111.
    EXPECT_EQ(111, ctrl.ReadPrinterSettings()); // each view gets the previous answer
}

TEST_F(ControllerTest, AMissingLanguageFallsBackToEnglishOnceAndAMissingFolderCloses) {
    record_.langId = 0x0411; // no 0411.DAT
    {
        ViewHost host;
        ASSERT_TRUE(host.Create(services_, record_));
        // Exactly one message reaches the sink, and the record is switched to English, with 0x0409
        // and the name "0409".
        ASSERT_EQ(1u, services_.sink.texts.size());
        EXPECT_NE(std::wstring::npos, services_.sink.texts[0].find(L"in English"));
        EXPECT_EQ(0x0409, record_.langId);
        EXPECT_EQ(L"0409", std::wstring(FixedText(record_.langName)));
        EXPECT_TRUE(host.view->Initialized());
        EXPECT_TRUE(host.view->EnglishWarningShown());
    }
    services_.sink.texts.clear();
    // With an empty language folder, the one message says the application is closing, the view is
    // not initialised and a WM_CLOSE is posted to the frame.
    record_.langFolder[0] = L'\0';
    ViewHost host;
    host.Create(services_, record_);
    ASSERT_EQ(1u, services_.sink.texts.size());
    EXPECT_NE(std::wstring::npos, services_.sink.texts[0].find(L"Closing application"));
    EXPECT_FALSE(host.view->Initialized());
    MSG msg{};
    // PM_REMOVE takes the posted WM_CLOSE out of the queue, so it is not handled after the test.
    EXPECT_TRUE(
        ::PeekMessageW(&msg, host.Frame(), WM_CLOSE, WM_CLOSE, PM_REMOVE)); // asked to close
}

TEST_F(ControllerTest, BlocksGoThroughTheRecordsDataManager) {
    CPluginDataMgr data;
    record_.pluginData = &data;
    // The first descriptor uses the same id and kind that FillHeader writes by default, so the
    // view's own block is this one.
    PluginBlockDesc own{0x10001, 0x10000, 0, 64};
    PluginBlockDesc other{42, 1, 0, 48};
    ASSERT_EQ(0, data.Register(&own));
    ASSERT_EQ(0, data.Register(&other));
    ViewHost host;
    ASSERT_TRUE(host.Create(services_, record_));
    ScriptedView& v = *host.view;
    std::vector<uint8_t> image(64, 0x5A);
    // Only the header at the start of the 64-byte image is overwritten; the last byte keeps 0x5A
    // and shows the whole block made the round trip.
    host.ctrl.FillHeader(reinterpret_cast<PluginBlockHeader*>(image.data()));
    EXPECT_EQ(0, v.WriteOwnBlock(image.data(), 64));
    std::vector<uint8_t> back(64);
    EXPECT_EQ(0, v.ReadBlock(0x10001, back.data(), 64));
    EXPECT_EQ(0x5A, back[63]);
    std::vector<uint8_t> small(48, 0x11);
    CFormViewCtrl::FillHeader(reinterpret_cast<PluginBlockHeader*>(small.data()), 42, 1, 48);
    EXPECT_EQ(0, v.WriteBlock(42, small.data(), 48));
    std::vector<uint8_t> read(48);
    EXPECT_EQ(0, v.ReadBlock(42, read.data(), 48));
    EXPECT_EQ(0x11, read[47]);
    EXPECT_EQ(0, v.ReadOwnBlock(back.data(), 64));
    // Cleared before the local manager is destroyed, since the record outlives it.
    record_.pluginData = nullptr;
}

} // namespace
