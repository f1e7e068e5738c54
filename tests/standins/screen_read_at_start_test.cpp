// The first screen of the menu reads the printer when the utility starts on
// it: the whole utility started from a copy of the installation against the
// virtual printer, with a menu whose first screen is the memory switches.
// The screen becomes current while the status strip's read of every setting
// at connect holds the printer; its own read waits for that read instead of
// failing, and the operator sees the printer's values. A read that really
// fails (the printer is gone) still shows the failure.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "app/kqutil_app.h"
#include "base/clock.h"
#include "base/text.h"
#include "kq/main_frame.h"
#include "screen_host.h"
#include "standins/plugins/common/setting_list_ids.h"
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
constexpr int32_t kMemorySwitchItem = 2;

constexpr wchar_t kValuesRead[] = L"The values were read from the printer.";
constexpr wchar_t kNotReadYet[] = L"The values have not been read from the printer yet.";
constexpr wchar_t kReadFailed[] = L"Cannot read the memory switches from the printer.";
constexpr wchar_t kOtherModel[] = L"The connected printer is not a model of this utility.";

// The remote start mode's menu with the settings first: the memory switches
// are the first screen, the printer information comes last.
constexpr char kSettingsFirstMenu[] = R"([SETTINGS]
MENU_ITEM_HEIGHT=32

[MENUITEM_SETTINGS]
ITEMID=1
SELECTING=0
PARENTITEMID=0
STRING=MENU_STR_19

[MENUITEM_MEMORY_SWITCHES]
ITEMID=2
SELECTING=1
PARENTITEMID=1
USE_DLL_NAME=KQMemSwitch.dll
STRING=MENU_STR_8

[MENUITEM_CUSTOMIZE_VALUES]
ITEMID=3
SELECTING=1
PARENTITEMID=1
USE_DLL_NAME=KQCustomize.dll
STRING=MENU_STR_12

[MENUITEM_INFORMATION]
ITEMID=20
SELECTING=0
PARENTITEMID=0
STRING=MENU_STR_1

[MENUITEM_PRINTER_INFORMATION]
ITEMID=21
SELECTING=1
PARENTITEMID=20
USE_DLL_NAME=KQPrinterInfo.dll
STRING=MENU_STR_2
)";

bool PumpUntil(const std::function<bool()>& done) {
    return kqtest::PumpUntil(done, kGenerousMs);
}

// A KQ-R80 that tells its identity; `product` names the printer.
std::string PrinterJson(const std::string& product) {
    return R"("type_name": ")" + product + R"(", "product_name": ")" + product +
           R"(", "manufacturer": "KQ Devices", "firmware": "2.10 KQ", "serial": "SN-0042",
           "language": "ANK")";
}

// What the printer and the operator do, and what the first screen shows
// once the start-up reads have ended.
struct StartCase {
    const char* name;
    const char* product;   // the printer's product name
    bool dropWhileBoxOpen; // the printer goes away while the read at connect shows its box
    const wchar_t* line;   // the screen's status line
    const wchar_t* value;  // the value shown for "Print head current"
};

void PrintTo(const StartCase& c, std::ostream* os) {
    *os << c.name;
}

class FirstScreenAtStart : public testing::TestWithParam<StartCase> {
protected:
    FirstScreenAtStart() {
        std::ofstream(App() / L"MENUITEM_REMOTE.DAT", std::ios::binary | std::ios::trunc)
            << kSettingsFirstMenu;
    }
    ~FirstScreenAtStart() override {
        if (app_) app_->ExitInstance();
    }
    fs::path App() const { return install_.App(); }

    // The virtual printer (print head current "reduced", not its default) and
    // the utility on its TCP port in the remote start mode.
    void Start(const std::string& product) {
        test::VirtualPrinterOptions vo;
        vo.pipe = false;
        vo.extraJson = PrinterJson(product);
        printer_ = std::make_unique<test::VirtualPrinter>(vo);
        ASSERT_TRUE(printer_->Start()) << printer_->error();
        ASSERT_EQ(printer_->Control("msw 2 16"), "ok 16");
        StartupOptions o =
            install_.Options(L"/bM /mR /r" + Utf8ToWide(printer_->tcpDevice()) + L":9100", &sink_);
        // The strip's reopens after the printer went away, a second apart, in scaled time.
        o.panes.status = [this](const PaneContext& ctx) {
            StatusViewOptions strip;
            strip.clock = &fast_;
            return std::unique_ptr<IStatusPane>(std::make_unique<CUtilStatusView>(ctx, strip));
        };
        app_ = std::make_unique<CKQUtilApp>(o);
        ASSERT_TRUE(app_->InitInstance()) << (sink_.texts.empty() ? L"" : sink_.texts[0]);
        strip_ = dynamic_cast<CUtilStatusView*>(app_->MainFrame()->StatusPane());
        menu_ = dynamic_cast<CUtilExpandMenuView*>(app_->MainFrame()->MenuPane());
        ASSERT_NE(strip_, nullptr);
        ASSERT_NE(menu_, nullptr);
    }

    int Index(int32_t itemId) const {
        for (size_t i = 0; i < menu_->Items().size(); ++i)
            if (menu_->Items()[i]->itemId == itemId) return static_cast<int>(i);
        return -1;
    }
    CMenuItem* Entry(int32_t itemId) const {
        const int i = Index(itemId);
        return i < 0 ? nullptr : menu_->Items()[static_cast<size_t>(i)].get();
    }
    // The strip's read at connect has ended (as the frame tells the screens).
    bool ReadAtConnectEnded() const {
        PrinterInfoState state{};
        return ::SendMessageW(app_->MainFrame()->hwnd(), kMsgPrinterInfoQuery, 0,
                              reinterpret_cast<LPARAM>(&state)) == 1 &&
               state.reads >= 1 && state.running == 0;
    }
    HWND Screen() const { return Entry(kMemorySwitchItem)->Binding().GetActiveView(); }
    std::wstring Line() const { return test::ItemText(Screen(), IDC_SET_STATUS); }

    test::PrivateInstall install_{L"firstread", test::PrivateInstall::Copy::Installation};
    ScaledClock fast_{100};
    test::RecordingSink sink_;
    std::unique_ptr<test::VirtualPrinter> printer_;
    std::unique_ptr<CKQUtilApp> app_;
    CUtilStatusView* strip_ = nullptr;
    CUtilExpandMenuView* menu_ = nullptr;
};

TEST_P(FirstScreenAtStart, ShowsThePrintersValuesOrARealFailure) {
    const StartCase& c = GetParam();
    if (c.dropWhileBoxOpen)
        sink_.whileOpen = [this] { ASSERT_EQ(printer_->Control("drop").substr(0, 2), "ok"); };
    ASSERT_NO_FATAL_FAILURE(Start(c.product));
    ASSERT_NE(Entry(kMemorySwitchItem), nullptr);
    ASSERT_EQ(menu_->CurrentIndex(), Index(kMemorySwitchItem))
        << "the memory switches are the first screen";
    ASSERT_NE(Screen(), nullptr);
    EXPECT_TRUE(::IsWindowVisible(Screen()));

    // The read at connect has ended and the screen has settled on a line:
    // its values, or a failure (the line it shows while it waits for the
    // printer is the "not read yet" one).
    ASSERT_TRUE(PumpUntil([&] { return ReadAtConnectEnded() && Line() != kNotReadYet; }))
        << WideToUtf8(Line());
    EXPECT_EQ(Line(), c.line);
    EXPECT_EQ(test::SettingValue(Screen(), L"Print head current"), c.value);
    EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(Screen(), IDC_SET_READ)));
    if (std::string(c.product) != "KQ-R80") {
        ASSERT_FALSE(sink_.texts.empty());
        EXPECT_EQ(sink_.texts[0], kOtherModel);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Printers, FirstScreenAtStart,
    testing::Values(
        // The read at connect reads the screen's values for it.
        StartCase{"ReadAtConnect", "KQ-R80", false, kValuesRead, L"Reduced"},
        // The read at connect stops at the product name; the screen reads once it has ended.
        StartCase{"ReadAfterTheReadAtConnect", "KQ-R99", false, kValuesRead, L"Reduced"},
        // The printer is gone when the screen reads: its failure shows.
        StartCase{"PrinterGone", "KQ-R99", true, kReadFailed, L"Standard"}),
    [](const testing::TestParamInfo<StartCase>& info) { return info.param.name; });

} // namespace
