// The status strip and the printer information read end to end: the whole
// utility started from a copy of the installation (the communication library
// stand-in, the engines, PrtInfMgrDLL.dll, the menus and their plug-ins)
// against the virtual printer, driven through its control channel. The
// message boxes go through the message service to a sink of the test.

// Status words as the virtual printer sends them (docs/virtual-printer.md):
// byte 0 always has 0x10; 0x18 is offline (a printer in error is offline too),
// so a ready printer sends 10 00 00 00 and one with paper near end 10 00 02 00.

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/kqutil_app.h"
#include "base/text.h"
#include "kq/main_frame.h"
#include "kq/plugin_data.h"
#include "status/util_status_view.h"
#include "tests/app/private_install.h"
#include "tests/app/recording_sink.h"
#include "tests/fw/gui_util.h"
#include "tests/vprinter/vprinter_fixture.h"

namespace fs = std::filesystem;
using namespace kq;

namespace {

constexpr DWORD kGenerousMs = 60000; // a bound for a state to come, never asserted as time

bool PumpUntil(const std::function<bool()>& done) {
    return kqtest::PumpUntil(done, kGenerousMs);
}

std::wstring Wide(const std::string& s) {
    return Utf8ToWide(s);
}

class StatusStrip : public testing::Test {
protected:
    ~StatusStrip() override {
        if (app_) app_->ExitInstance();
    }
    fs::path App() const { return install_.App(); }

    // Starts a printer with `json` and the utility on its TCP port.
    // `model`: the installation's model (AppInfo.ini), KQ-R80 unless given.
    void Start(const std::string& json, StatusViewOptions view = {},
               const char* customize = nullptr, const wchar_t* model = nullptr) {
        if (model)
            ::WritePrivateProfileStringW(L"common", L"ModelName", model,
                                         (App() / L"AppInfo.ini").c_str());
        test::VirtualPrinterOptions vo;
        vo.pipe = false;
        vo.extraJson = json;
        if (customize) vo.customizeJson = customize;
        printer_ = std::make_unique<test::VirtualPrinter>(vo);
        ASSERT_TRUE(printer_->Start()) << printer_->error();
        StartupOptions o =
            install_.Options(L"/bM /mR /r" + Wide(printer_->tcpDevice()) + L":9100", &sink_);
        o.panes.status = [this, view](const PaneContext& ctx) {
            auto p = std::make_unique<CUtilStatusView>(ctx, view);
            view_ = p.get();
            return std::unique_ptr<IStatusPane>(std::move(p));
        };
        app_ = std::make_unique<CKQUtilApp>(o);
        ASSERT_TRUE(app_->InitInstance()) << (sink_.texts.empty() ? L"" : sink_.texts[0]);
        ASSERT_NE(view_, nullptr);
        ASSERT_EQ(app_->MainFrame()->StatusPane(), view_);
    }
    std::string Control(const std::string& line) { return printer_->Control(line); }
    PrinterInfoBlock Block() {
        PrinterInfoBlock block{};
        app_->PluginData().ReadBlock(kPrinterInfoBlockId, &block, sizeof block);
        return block;
    }
    bool Shows(int32_t type, const std::wstring& text) {
        return view_->ErrorType() == type && view_->StatusText() == text;
    }
    // Everything the printer sent before this call has been evaluated: the
    // second status value (sent after everything else) has come through.
    void Drain(const std::string& hex) {
        ASSERT_EQ("ok", Control("second " + hex).substr(0, 2));
        const auto want = static_cast<int32_t>(std::stoul(hex, nullptr, 16));
        ASSERT_TRUE(PumpUntil([&] {
            int32_t second = 0;
            ::SendMessageW(view_->hwnd(), kMsgStatusSecondValue, 0,
                           reinterpret_cast<LPARAM>(&second));
            return second == want;
        }));
        kqtest::PumpOnce(20);
    }

    test::PrivateInstall install_{L"status", test::PrivateInstall::Copy::Installation};
    test::RecordingSink sink_;
    std::unique_ptr<test::VirtualPrinter> printer_;
    std::unique_ptr<CKQUtilApp> app_;
    CUtilStatusView* view_ = nullptr;
};

TEST_F(StatusStrip, ConnectFillsTheLabelsAndTheBlockAndShowsReady) {
    ASSERT_NO_FATAL_FAILURE(Start(R"("type_name": "KQ-R80", "product_name": "KQ-R80")"));
    EXPECT_TRUE(PumpUntil([&] { return Shows(0, L"Ready"); })) << view_->StatusText();
    EXPECT_EQ(view_->PrinterLine(), L"Printer Name: KQ-R80");
    EXPECT_EQ(view_->PortLine().rfind(L"Port: ", 0), 0u) << view_->PortLine();
    EXPECT_NE(view_->PortLine().find(Wide(printer_->address())), std::wstring::npos)
        << view_->PortLine();
    EXPECT_FALSE(view_->InError());
    EXPECT_GE(view_->LoadCount(), 1);
    const PrinterInfoBlock block = Block();
    EXPECT_EQ(block.filled, 1);
    EXPECT_EQ(std::wstring(block.productName), L"KQ-R80");
    EXPECT_FALSE(std::wstring(block.manufacturer).empty());
    EXPECT_FALSE(std::wstring(block.firmwareVersion).empty());
    EXPECT_TRUE(sink_.texts.empty()) << sink_.texts[0];
    // The frame's queries answer from the strip.
    int32_t type = -1;
    uint8_t ready = 9;
    ::SendMessageW(app_->MainFrame()->hwnd(), kMsgStatusErrorQuery, reinterpret_cast<WPARAM>(&type),
                   reinterpret_cast<LPARAM>(&ready));
    EXPECT_EQ(type, 0);
    EXPECT_EQ(ready, 1);
}

// Status words of serious errors: one box with the error code and the hints of
// its group; the same word again, or a second error while the box is open,
// shows no other box.
TEST_F(StatusStrip, SeriousErrorShowsOneBoxWithItsCodeAndHints) {
    ASSERT_NO_FATAL_FAILURE(Start(R"("type_name": "KQ-R80", "product_name": "KQ-R80")"));
    ASSERT_TRUE(PumpUntil([&] { return Shows(0, L"Ready"); }));
    ASSERT_EQ("ok", Control("status 18 04 00 00").substr(0, 2)); // byte 1 0x04: mechanical
    ASSERT_TRUE(PumpUntil([&] { return sink_.texts.size() == 1; }));
    EXPECT_EQ(view_->ErrorType(), 22);
    EXPECT_EQ(view_->StatusText(), L"Mechanical error");
    EXPECT_EQ(sink_.texts[0], L"Mechanical error  [3BD41]\r\n\r\n\r\n"
                              L"How to recover:\r\n"
                              L"1. Turn the printer off and remove anything that blocks the "
                              L"mechanism.\r\n"
                              L"2. Turn the printer on again.\r\n"
                              L"If the error persists, contact your dealer.\r\n");
    EXPECT_EQ(sink_.captions[0], L"KQUtility");
    EXPECT_EQ(sink_.styles[0] & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR));

    // Evaluations queued for that one word (each read the word when handled,
    // as after a pause or a reconnection): no second box.
    for (int i = 0; i < 3; ++i)
        ::PostMessageW(view_->hwnd(), CUtilStatusView::kMsgEvaluate, CUtilStatusView::kEvaluateWord,
                       0);
    Drain("00000012");
    EXPECT_EQ(sink_.texts.size(), 1u);

    // The same word once more (automatic status switched on again sends it).
    IKQCommEx* comm = app_->Data().comm;
    ASSERT_NE(comm, nullptr);
    const uint8_t on[] = {0x10, 0x14, 0x07, 0x01};
    uint32_t written = 0;
    ASSERT_EQ(comm->Write(on, 4, &written, -1), kKqcOk);
    Drain("00000011");
    EXPECT_EQ(sink_.texts.size(), 1u);

    // Another serious error while the box is open: evaluated, no second box.
    ASSERT_EQ("ok", Control("status 10 00 00 00").substr(0, 2));
    ASSERT_TRUE(PumpUntil([&] { return view_->ErrorType() == 0; }));
    sink_.whileOpen = [&] {
        ASSERT_EQ("ok", Control("status 18 08 00 00").substr(0, 2)); // cutter: type 9
        EXPECT_TRUE(PumpUntil([&] { return view_->ErrorType() == 9; }));
    };
    ASSERT_EQ("ok", Control("status 18 04 00 00").substr(0, 2));
    ASSERT_TRUE(PumpUntil([&] { return view_->ErrorType() == 9 && !view_->MessageBoxOpen(); }));
    EXPECT_EQ(sink_.texts.size(), 2u);
    EXPECT_EQ(sink_.CountContaining(L"[3CA22]"), 0u);
}

// Types 3 and 5 ask the printer for its extended status; the type it gives
// wins, and automatic status goes on arriving on the reopened connection.
TEST_F(StatusStrip, ExtendedStatusDecidesTheTypeAndStatusKeepsArriving) {
    ASSERT_NO_FATAL_FAILURE(Start(R"("type_name": "KQ-R80", "product_name": "KQ-R80")"));
    ASSERT_TRUE(PumpUntil([&] { return Shows(0, L"Ready"); }));
    ASSERT_EQ("ok", Control("ext 00 01 00 00 00 00").substr(0, 2)); // offset 3 bit 0x01
    ASSERT_EQ("ok", Control("status 18 20 00 00").substr(0, 2));    // unrecoverable
    ASSERT_TRUE(PumpUntil([&] { return view_->ErrorType() == 27; })) << view_->ErrorType();
    EXPECT_EQ(view_->StatusText(), L"Print head temperature error");
    ASSERT_EQ(sink_.texts.size(), 1u);
    EXPECT_NE(sink_.texts[0].find(L"[AKA41]"), std::wstring::npos) << sink_.texts[0];
    ASSERT_EQ("ok", Control("ext 00 00 00 00 00 00").substr(0, 2));
    ASSERT_EQ("ok", Control("status 10 00 02 00").substr(0, 2)); // near end, after a reopen
    EXPECT_TRUE(PumpUntil([&] { return Shows(18, L"Paper near end"); })) << view_->StatusText();
    EXPECT_FALSE(view_->InError());
}

// The link drops and comes back without any action in the utility: the strip
// shows the lost communication, then ready again; the model restarts with
// other settings (Support/RebootCheck), so everything is read again; and
// status words keep arriving on the new connection.
TEST_F(StatusStrip, LostLinkComesBackByItselfAndTheSettingsAreReadAgain) {
    ASSERT_NO_FATAL_FAILURE(Start(R"("type_name": "KQ-R80", "product_name": "KQ-R80")"));
    ASSERT_TRUE(PumpUntil([&] { return Shows(0, L"Ready"); }));
    const int loads = view_->LoadCount();
    ASSERT_EQ("ok", Control("drop").substr(0, 2));
    ASSERT_TRUE(PumpUntil([&] { return Shows(16, L"Offline or no communication"); }))
        << view_->StatusText();
    EXPECT_TRUE(view_->InError());
    int32_t type = -1;
    uint8_t ready = 9;
    ::SendMessageW(view_->hwnd(), kMsgStatusErrorQuery, reinterpret_cast<WPARAM>(&type),
                   reinterpret_cast<LPARAM>(&ready));
    EXPECT_EQ(type, 16);
    EXPECT_EQ(ready, 0);

    ASSERT_EQ("ok", Control("restore").substr(0, 2));
    ASSERT_TRUE(PumpUntil([&] { return Shows(0, L"Ready") && view_->LoadCount() > loads; }))
        << view_->StatusText();
    EXPECT_FALSE(view_->InError());
    EXPECT_EQ(Block().filled, 1);
    ASSERT_EQ("ok", Control("status 10 00 02 00").substr(0, 2));
    EXPECT_TRUE(PumpUntil([&] { return Shows(18, L"Paper near end"); })) << view_->StatusText();
    EXPECT_TRUE(sink_.texts.empty()) << sink_.texts[0];
}

TEST_F(StatusStrip, BatteryValuesGiveTheirPictures) {
    ASSERT_NO_FATAL_FAILURE(
        Start(R"("type_name": "KQ-R80", "product_name": "KQ-R80", "has_battery": true,
             "battery": "0x3631")"));
    ASSERT_TRUE(PumpUntil([&] { return view_->BatteryPicture() == 160; }))
        << view_->BatteryPicture();
    EXPECT_TRUE(::IsWindowVisible(::GetDlgItem(view_->hwnd(), IDC_STATUS_BATTERY)));
    struct Case {
        const char* value;
        int picture;
    } cases[] = {
        {"3230", 166}, // low byte 0x30: charging, whatever the level
        {"3131", 163}, {"3331", 161}, {"3431", 161}, {"3031", 164}, {"2F31", 165}, // below 0x3000
        {"3701", 165}, // at or above 0x3700
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        ASSERT_EQ("ok", Control(std::string("battery ") + c.value).substr(0, 2));
        EXPECT_TRUE(PumpUntil([&] { return view_->BatteryPicture() == c.picture; }))
            << view_->BatteryPicture();
    }
}

// A KQ-R58 in an installation for the KQ-R58: no device-information group;
// the model knows it by its check command, the special customize value 2
// (id 0x8002) that it supports, and then it is the installation's model.
constexpr char kR58[] = R"("type_name": "KQ-R58", "product_name": "KQ-R58")";
constexpr char kR58Customize[] = R"({"1": 3, "2": 0, "9": 1, "32770": 0})";

// What the printer information read says about the printer it finds.
struct ReadCase {
    const char* name;
    const char* json;
    const wchar_t* message;          // the box shown after the read, null for none
    int32_t filled;                  // the block afterwards
    const wchar_t* product;          // its product name
    const char* customize = nullptr; // the printer's customize values; null: the fixture's
    const wchar_t* model = nullptr;  // the installation's model; null: KQ-R80
};

class PrinterInformationRead : public StatusStrip, public testing::WithParamInterface<ReadCase> {};

TEST_P(PrinterInformationRead, ChecksTheProductAndFillsTheBlock) {
    const ReadCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Start(c.json, {}, c.customize, c.model));
    ASSERT_TRUE(PumpUntil([&] { return view_->LoadCount() >= 1 && view_->ErrorType() != 16; }));
    if (c.message) {
        ASSERT_EQ(sink_.texts.size(), 1u);
        EXPECT_EQ(sink_.texts[0], c.message);
    } else {
        EXPECT_TRUE(sink_.texts.empty()) << sink_.texts[0];
    }
    const PrinterInfoBlock block = Block();
    EXPECT_EQ(block.filled, c.filled);
    EXPECT_EQ(std::wstring(block.productName), c.product);
    // Nothing read: the strip keeps its flag and the read answers as a failure.
    const LRESULT again = ::SendMessageW(view_->hwnd(), kMsgStatusLoadSettings, 0, 0);
    EXPECT_EQ(again, c.message ? kInfoNotRead : 1);
}

INSTANTIATE_TEST_SUITE_P(
    Printers, PrinterInformationRead,
    testing::Values(
        // A printer of no model of this installation (KQ-R80 stays the model).
        ReadCase{"OtherModel", R"("type_name": "KQ-R99", "product_name": "KQ-R99")",
                 L"The connected printer is not a model of this utility.", 0, L""},
        ReadCase{"NoProductName", R"("type_name": "", "product_name": "")",
                 L"Cannot read the product name of the printer.", 0, L""}),
    [](const testing::TestParamInfo<ReadCase>& info) { return info.param.name; });

// KQ-R58 has no device-information group: PrtInfMgrDLL.dll fills it.
INSTANTIATE_TEST_SUITE_P(
    R58, PrinterInformationRead,
    testing::Values(ReadCase{"R58", kR58, nullptr, 1, L"KQ-R58", kR58Customize, L"KQ-R58"}),
    [](const testing::TestParamInfo<ReadCase>& info) { return info.param.name; });

TEST_F(StatusStrip, R58IdentityComesFromThePrinterInformationLibrary) {
    ASSERT_NO_FATAL_FAILURE(Start(kR58, {}, kR58Customize, L"KQ-R58"));
    ASSERT_TRUE(PumpUntil([&] { return Block().filled == 1; }));
    const PrinterInfoBlock block = Block();
    // What the printer itself holds (the fixture's identity), through the library.
    EXPECT_EQ(std::wstring(block.productName), L"KQ-R58");
    EXPECT_EQ(std::wstring(block.manufacturer), L"KQ");
    EXPECT_EQ(std::wstring(block.serialNumber), L"R80T0001");
    EXPECT_EQ(std::wstring(block.firmwareVersion), L"1.02");
    EXPECT_EQ(view_->PrinterLine().rfind(L"Printer Name: KQ-R58", 0), 0u) << view_->PrinterLine();
}

// A build of PrtInfMgrDLL.dll without GetDeviceID: the model without the
// device-information group cannot be read (-24), nothing is filled.
TEST_F(StatusStrip, PrinterInformationLibraryWithoutARequiredExport) {
    StatusViewOptions view;
    view.info.library = L"PrtInfMgrNoDeviceId.dll";
    ASSERT_NO_FATAL_FAILURE(Start(kR58, view, kR58Customize, L"KQ-R58"));
    ASSERT_NE(view_->InfoController().View(), nullptr);
    EXPECT_EQ(view_->InfoController().View()->LibraryState(), kInfoNoLibrary);
    EXPECT_EQ(::SendMessageW(view_->hwnd(), kMsgStatusLoadSettings, 0, 0), kInfoNoLibrary);
    EXPECT_EQ(Block().filled, 0);
    EXPECT_EQ(view_->PrinterLine(), L"Printer Name: Unknown");
}

} // namespace
