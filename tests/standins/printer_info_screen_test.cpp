// The printer information screen (KQPrinterInfo.dll) in the whole utility,
// started from a copy of the installation against the virtual printer: the
// menu loads the installed module through the plug-in binding, the status
// strip's read at connect identifies the printer, and the screen shows what
// it found, or the message of the read that found nothing. As any screen it
// is made current and left by the menu (ChangeMenuState) and takes the focus
// from it (GetActiveView); "Read Again" has the shell read the printer anew.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/kqutil_app.h"
#include "base/clock.h"
#include "base/text.h"
#include "kq/main_frame.h"
#include "kq/plugin_data.h"
#include "standins/plugins/printerinfo/printer_info_ids.h"
#include "status/util_status_view.h"
#include "tests/app/private_install.h"
#include "tests/app/recording_sink.h"
#include "tests/fw/gui_util.h"
#include "tests/vprinter/vprinter_fixture.h"
#include "views/util_expand_menu_view.h"

namespace fs = std::filesystem;
using namespace kq;

namespace {

constexpr DWORD kGenerousMs = 60000; // a bound for a state to come, never asserted as time
constexpr int32_t kInfoItem = 21;    // the installed menus' printer information entry
constexpr int32_t kMemorySwitchItem = 2;

constexpr wchar_t kReadLine[] = L"Read from the printer.";
constexpr wchar_t kOtherModel[] = L"The connected printer is not a model of this utility.";
constexpr wchar_t kNoProduct[] = L"Cannot read the product name of the printer.";

bool PumpUntil(const std::function<bool()>& done) {
    return kqtest::PumpUntil(done, kGenerousMs);
}

std::wstring TextOf(HWND w) {
    wchar_t text[512] = {};
    ::GetWindowTextW(w, text, 512);
    return text;
}

// A KQ-R80 that tells its identity; `product` names the printer.
std::string PrinterJson(const std::string& product) {
    return R"("type_name": ")" + product + R"(", "product_name": ")" + product +
           R"(", "manufacturer": "KQ Devices", "firmware": "2.10 KQ", "serial": "SN-0042",
           "language": "ANK")";
}

class PrinterInfoScreen : public testing::Test {
protected:
    ~PrinterInfoScreen() override {
        if (app_) app_->ExitInstance();
    }
    fs::path App() const { return install_.App(); }

    // The utility on the printer's TCP port, in the remote start mode (its
    // menu opens on the printer information screen); waits for the read at
    // connect to end.
    void Start(const std::string& json, StatusViewOptions strip = {}) {
        test::VirtualPrinterOptions vo;
        vo.pipe = false;
        vo.extraJson = json;
        printer_ = std::make_unique<test::VirtualPrinter>(vo);
        ASSERT_TRUE(printer_->Start()) << printer_->error();
        StartupOptions o =
            install_.Options(L"/bM /mR /r" + Utf8ToWide(printer_->tcpDevice()) + L":9100", &sink_);
        o.panes.status = [strip](const PaneContext& ctx) {
            return std::unique_ptr<IStatusPane>(std::make_unique<CUtilStatusView>(ctx, strip));
        };
        app_ = std::make_unique<CKQUtilApp>(o);
        ASSERT_TRUE(app_->InitInstance()) << (sink_.texts.empty() ? L"" : sink_.texts[0]);
        strip_ = dynamic_cast<CUtilStatusView*>(app_->MainFrame()->StatusPane());
        menu_ = dynamic_cast<CUtilExpandMenuView*>(app_->MainFrame()->MenuPane());
        ASSERT_NE(strip_, nullptr);
        ASSERT_NE(menu_, nullptr);
        ASSERT_GE(Index(kInfoItem), 0) << "the printer information entry is shown";
        ASSERT_TRUE(PumpUntil([&] { return strip_->LoadCount() >= 1 && Line() != Waiting(); }))
            << WideToUtf8(Line());
    }
    static std::wstring Waiting() { return L"Not read from the printer yet."; }

    int Index(int32_t itemId) const {
        for (size_t i = 0; i < menu_->Items().size(); ++i)
            if (menu_->Items()[i]->itemId == itemId) return static_cast<int>(i);
        return -1;
    }
    CMenuItem& Entry(int32_t itemId) const {
        return *menu_->Items()[static_cast<size_t>(Index(itemId))];
    }
    // The screen as the host sees it: the plug-in's active view.
    HWND Screen() const { return Entry(kInfoItem).Binding().GetActiveView(); }
    std::wstring Field(int id) const { return TextOf(::GetDlgItem(Screen(), id)); }
    std::wstring Line() const { return Field(IDC_INFO_STATUS); }

    // A click on a menu entry, as the operator makes it.
    void Choose(int32_t itemId) const {
        RECT r{};
        ASSERT_TRUE(TreeView_GetItemRect(menu_->hwnd(), menu_->NodeOf(Index(itemId)), &r, FALSE));
        const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        ::SendMessageW(menu_->hwnd(), WM_MOUSEMOVE, 0, at);
        ::SendMessageW(menu_->hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, at);
        ::SendMessageW(menu_->hwnd(), WM_LBUTTONUP, 0, at);
    }
    void ReadAgain() const {
        ::SendMessageW(Screen(), WM_COMMAND, MAKEWPARAM(IDC_INFO_READ, BN_CLICKED),
                       reinterpret_cast<LPARAM>(::GetDlgItem(Screen(), IDC_INFO_READ)));
    }

    test::PrivateInstall install_{L"prtinfo", test::PrivateInstall::Copy::Installation};
    test::RecordingSink sink_;
    std::unique_ptr<test::VirtualPrinter> printer_;
    std::unique_ptr<CKQUtilApp> app_;
    CUtilStatusView* strip_ = nullptr;
    CUtilExpandMenuView* menu_ = nullptr;
};

// What the screen shows after the read at connect, for the printer found.
struct ShownCase {
    const char* name;
    std::string json;
    const wchar_t* line;    // the status line
    const wchar_t* message; // the read's box, null for none
    const wchar_t* product; // the product name field
};

class ScreenAfterTheRead : public PrinterInfoScreen,
                           public testing::WithParamInterface<ShownCase> {};

TEST_P(ScreenAfterTheRead, ShowsTheIdentityOrTheReadsMessage) {
    const ShownCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Start(c.json));
    EXPECT_EQ(Line(), c.line);
    if (c.message) {
        ASSERT_EQ(sink_.texts.size(), 1u);
        EXPECT_EQ(sink_.texts[0], c.message);
    } else {
        EXPECT_TRUE(sink_.texts.empty()) << WideToUtf8(sink_.texts[0]);
    }
    EXPECT_EQ(Field(IDC_INFO_PRODUCT), c.product);
    const bool identified = c.message == nullptr;
    EXPECT_EQ(Field(IDC_INFO_MANUFACTURER), identified ? L"KQ Devices" : L"");
    EXPECT_EQ(Field(IDC_INFO_FIRMWARE), identified ? L"2.10 KQ" : L"");
    EXPECT_EQ(Field(IDC_INFO_SERIAL), identified ? L"SN-0042" : L"");
    EXPECT_EQ(Field(IDC_INFO_LANGUAGE), identified ? L"ANK" : L"");
    EXPECT_EQ(Field(IDC_INFO_MODEL_SETTING), identified ? L"KQ-R80" : L"");
    EXPECT_EQ(Field(IDC_INFO_EMULATOR), identified ? L"Does not take the port" : L"");
    EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(Screen(), IDC_INFO_READ)));
    // The labels and captions are the printer information view's texts.
    EXPECT_EQ(TextOf(::GetDlgItem(Screen(), IDC_INFO_LABEL_FIRST)), L"Product name");
    EXPECT_EQ(TextOf(::GetDlgItem(Screen(), IDC_INFO_TITLE)), L"Printer Information");
}

INSTANTIATE_TEST_SUITE_P(
    Printers, ScreenAfterTheRead,
    testing::Values(ShownCase{"ThisModel", PrinterJson("KQ-R80"), kReadLine, nullptr, L"KQ-R80"},
                    ShownCase{"OtherModel", PrinterJson("KQ-R99"), kOtherModel, kOtherModel, L""},
                    ShownCase{"NoProductName", PrinterJson(""), kNoProduct, kNoProduct, L""}),
    [](const testing::TestParamInfo<ShownCase>& info) { return info.param.name; });

// Loaded from the installation by the menu through the plug-in binding, made
// current and left like any screen, given the focus by the menu.
TEST_F(PrinterInfoScreen, IsAScreenOfTheMenuLikeAnyOther) {
    ASSERT_NO_FATAL_FAILURE(Start(PrinterJson("KQ-R80")));
    CMenuItem& info = Entry(kInfoItem);
    ASSERT_TRUE(info.Binding().IsLoaded());
    wchar_t file[MAX_PATH] = {};
    ::GetModuleFileNameW(info.Binding().ModuleHandle(), file, MAX_PATH);
    EXPECT_TRUE(fs::equivalent(file, App() / L"KQPrinterInfo.dll")) << WideToUtf8(file);
    EXPECT_EQ(info.GetName(), L"Printer Information");

    // The first screen of the menu: current, shown in the content pane.
    EXPECT_EQ(menu_->CurrentIndex(), Index(kInfoItem));
    HWND screen = Screen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(::GetParent(screen), app_->MainFrame()->ContentPane());
    EXPECT_TRUE(::IsWindowVisible(screen));

    // The menu gives the focus to the current screen's active view.
    ::SetActiveWindow(app_->MainFrame()->hwnd());
    ::SetFocus(menu_->hwnd());
    HWND focus = ::GetFocus();
    EXPECT_TRUE(focus == screen || ::IsChild(screen, focus));

    // Leaving it hides it; coming back shows it with the same results.
    Choose(kMemorySwitchItem);
    EXPECT_EQ(menu_->CurrentIndex(), Index(kMemorySwitchItem));
    EXPECT_FALSE(::IsWindowVisible(screen));
    Choose(kInfoItem);
    EXPECT_EQ(menu_->CurrentIndex(), Index(kInfoItem));
    EXPECT_TRUE(::IsWindowVisible(screen));
    EXPECT_EQ(Line(), kReadLine);
    EXPECT_EQ(Field(IDC_INFO_PRODUCT), L"KQ-R80");
}

// "Read Again" has the status strip read everything again; the screen follows
// the new read, also when it ends in the read's message.
TEST_F(PrinterInfoScreen, ReadAgainReadsThePrinterOnceMore) {
    ASSERT_NO_FATAL_FAILURE(Start(PrinterJson("KQ-R99")));
    ASSERT_EQ(Line(), kOtherModel);
    const int loads = strip_->LoadCount();
    ReadAgain();
    EXPECT_EQ(strip_->LoadCount(), loads + 1);
    ASSERT_EQ(sink_.texts.size(), 2u) << "the read shows its message again";
    EXPECT_EQ(sink_.texts[1], kOtherModel);
    EXPECT_EQ(Line(), kOtherModel);
    EXPECT_EQ(Field(IDC_INFO_PRODUCT), L"");

    // A read started elsewhere (the frame's message, as after a recovery),
    // while another screen is current: the frame answers for the strip.
    Choose(kMemorySwitchItem);
    ::SendMessageW(app_->MainFrame()->hwnd(), kMsgStatusLoadSettings, 0, 0);
    EXPECT_EQ(strip_->LoadCount(), loads + 2);
    PrinterInfoState state{};
    ASSERT_EQ(::SendMessageW(app_->MainFrame()->hwnd(), kMsgPrinterInfoQuery, 0,
                             reinterpret_cast<LPARAM>(&state)),
              1);
    EXPECT_EQ(state.reads, loads + 2);
    EXPECT_EQ(state.result, kPrinterInfoNotRead);
    EXPECT_EQ(state.error, kPrinterInfoOtherModel);
    EXPECT_EQ(state.running, 0);
}

// A read that fails while another screen is shown (the link is down, so the
// port cannot be opened again) reaches the hidden screen through the frame's
// report; the next read after the link is back shows the printer again.
TEST_F(PrinterInfoScreen, AReadElsewhereReachesTheScreenWhileItIsHidden) {
    ScaledClock fast(100); // the ten reopens a second apart
    StatusViewOptions strip;
    strip.clock = &fast;
    ASSERT_NO_FATAL_FAILURE(Start(PrinterJson("KQ-R80"), strip));
    ASSERT_EQ(Line(), kReadLine);
    Choose(kMemorySwitchItem);
    ASSERT_FALSE(::IsWindowVisible(Screen()));

    ASSERT_EQ(printer_->Control("drop").substr(0, 2), "ok");
    ::SendMessageW(app_->MainFrame()->hwnd(), kMsgStatusLoadSettings, 0, 0);
    EXPECT_TRUE(PumpUntil([&] { return Line().find(L"(code -60)") != std::wstring::npos; }))
        << WideToUtf8(Line());
    EXPECT_EQ(Line(), L"Cannot read the printer information (code -60). Check the printer and "
                      L"read it again.");
    EXPECT_EQ(Field(IDC_INFO_PRODUCT), L"") << "not shown as the printer of now";
    EXPECT_EQ(menu_->CurrentIndex(), Index(kMemorySwitchItem));

    ASSERT_EQ(printer_->Control("restore").substr(0, 2), "ok");
    Choose(kInfoItem);
    ReadAgain();
    EXPECT_TRUE(PumpUntil([&] { return Line() == kReadLine; })) << WideToUtf8(Line());
    EXPECT_EQ(Field(IDC_INFO_PRODUCT), L"KQ-R80");
}

} // namespace
