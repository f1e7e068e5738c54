// The simple-AP setup as a real modal dialog driven by messages, over the
// wlanapi.dll stand-in, the installation's language and model files and a
// recording message service; its steps run on a scaled clock.

#include <gtest/gtest.h>

#include <winsock2.h>
#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <map>
#include <vector>

#include "fw/app.h"
#include "kq/app_info.h"
#include "kq/message_box.h"
#include "kq/request_app.h"
#include "lang/localize_manager.h"
#include "model/model_info_manager.h"
#include "netcfg/operations.h"
#include "res/resource.h"
#include "modal_driver.h"
#include "standin_world.h"
#include "tests/service_table.h"
#include "vprinter/vprinter_fixture.h"
#include "wlan/simple_ap_dlg.h"

using namespace kq;
using namespace kq::wlan;
using kq::test::Count;
using kq::test::Driver;
using kq::test::StandinWorld;

namespace {

// Root of the build's installed files, read from KQ_BUILD_DIR; the language folder and model files
// used in SetUp sit under its dist folder.
std::wstring Dist() {
    return std::wstring(_wgetenv(L"KQ_BUILD_DIR")) + L"\\dist\\";
}

// Message service that records each message's kind and text in order and gives every one the same
// `answer`, so a test can steer the join question and then read what was shown.
class Messages : public IMessageBox {
public:
    int answer = IDYES;
    std::vector<std::pair<uint32_t, std::wstring>> shown;
    int Show(HWND, uint32_t kind, const wchar_t* text, const wchar_t*) override {
        // A null text is stored as an empty string, so the record can still be compared.
        shown.emplace_back(kind, text ? text : L"");
        return answer;
    }
};

// App information with fixed values; the joining test checks that the utility name, KQUtility,
// replaces the placeholder in the join question.
class Info : public IAppInfo {
public:
    const wchar_t* GetUtilityName() override { return L"KQUtility"; }
    const wchar_t* GetUtilityVersion() override { return L"1.0"; }
    const wchar_t* GetModelName() override { return L"KQ-R80"; }
    const wchar_t* GetAutoSaveTLGFile() override { return L""; }
    const wchar_t* GetPath(uint32_t) override { return L""; }
    bool GetValue(const wchar_t*, const wchar_t*, wchar_t*, uint32_t) override { return false; }
    const wchar_t* GetDriverName() override { return L""; }
};

// Script member that declares the single wireless interface kIface0, which every world below
// shares.
const std::string kIfaces = std::string("\"interfaces\": [\"") + kq::test::kIface0 + "\"]";

class SimpleApTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(kq::test::StandinLoaded()) << "wlanapi.dll is not the stand-in";
        // The access point list is a list view, and its window class must be registered before the
        // dialog creates it.
        INITCOMMONCONTROLSEX icc{sizeof icc, ICC_LISTVIEW_CLASSES};
        ::InitCommonControlsEx(&icc);
        localize_.SetFolder(Dist() + L"LANG");
        // US English; the message and instruction texts compared below are the English ones.
        localize_.SetLanguage(0x0409);
        models_.SetFolder(Dist().c_str());
        // A test may load another model over this one, as the arrow-layout test does with KQ-R58.
        ASSERT_TRUE(models_.LoadModel(L"KQ-R80"));
        // The dialog reaches the language and model managers through this table, by service id.
        app_.services = {{kServiceLocalize, static_cast<ILocalizeManager*>(&localize_)},
                         {kServiceModelInfo2, static_cast<IModelInfoManager*>(&models_)}};
        services_.requestApp = &app_;
        services_.messageBox = &messages_;
        services_.restore = &record_;
        services_.appInfo = &info_;
        services_.clock = &clock_;
        // Records the passphrase the dialog offers before each prompt, then hands out typed_ in
        // order. Once typed_ is empty it returns false, which the wrong-passphrase test treats as
        // cancelling the prompt.
        services_.prompt = [this](HWND, std::wstring& passphrase) {
            initialPassphrases_.push_back(passphrase);
            if (typed_.empty()) return false;
            passphrase = typed_.front();
            typed_.erase(typed_.begin());
            return true;
        };
    }

    HWND Item(CSimpleAp& dlg, int id) { return ::GetDlgItem(dlg.hwnd(), id); }
    int Rows(CSimpleAp& dlg) { return ListView_GetItemCount(Item(dlg, IDC_AP_LIST)); }
    std::wstring Cell(CSimpleAp& dlg, int row, int column) {
        wchar_t text[264] = {};
        ListView_GetItemText(Item(dlg, IDC_AP_LIST), row, column, text, 264);
        return text;
    }
    void Select(CSimpleAp& dlg, int row) {
        ListView_SetItemState(Item(dlg, IDC_AP_LIST), row, LVIS_SELECTED | LVIS_FOCUSED,
                              LVIS_SELECTED | LVIS_FOCUSED);
    }
    void Click(CSimpleAp& dlg, int id) { ::SendMessageW(Item(dlg, id), BM_CLICK, 0, 0); }
    // Listed and idle: the first scan is over.
    std::function<bool()> Idle(CSimpleAp& dlg) {
        // The lambda holds a reference to the dialog, so it must not outlive it; each test keeps
        // the dialog and its Driver in one scope.
        return [&dlg] { return !dlg.Busy(); };
    }
    // Returns the first row whose column 0 equals ssid, or -1 when no row matches.
    int Find(CSimpleAp& dlg, const wchar_t* ssid) {
        for (int i = 0; i < Rows(dlg); ++i)
            if (Cell(dlg, i, 0) == ssid) return i;
        return -1;
    }

    // Selects `ssid` and presses OK.
    std::vector<Driver::Step> JoinSteps(CSimpleAp& dlg, const wchar_t* ssid) {
        // The OK step has no condition, so it runs on the Driver's next tick, right after the
        // selection.
        return {{Idle(dlg), [this, &dlg, ssid] { Select(dlg, Find(dlg, ssid)); }},
                {nullptr, [this, &dlg] { Click(dlg, IDOK); }}};
    }

    kq::test::ServiceTable app_;
    CLocalizeManager localize_;
    CModelInfoManager models_;
    Messages messages_;
    Info info_;
    WlanRestoreRecord record_;
    // The dialog's waits read this clock; the scan-bound test measures elapsed time on it.
    ScaledClock clock_{50};
    SimpleApServices services_;
    std::vector<std::wstring> typed_;
    std::vector<std::wstring> initialPassphrases_;
};

// Two printer access points, one for each name pattern, and a home network that is connected
// through a stored profile.
const std::string kWorld = kIfaces + R"(, "networks": [
    {"ssid": "DIRECT-KQ-R80abcdefgh", "quality": 100},
    {"ssid": "HomeNet", "quality": 60, "profile": "HomeProfile", "connected": true},
    {"ssid": "ZYMET_Printer", "quality": 30, "passphrase": "90618273"}])";

// The dialog first lists only printer access points. After the box is unchecked and Search is
// pressed, it lists all three networks with their status and profile columns.
TEST_F(SimpleApTest, ListsPrintersFirstAndEverythingAfterSearchWithoutTheBox) {
    StandinWorld world(kWorld);
    CSimpleAp dlg(services_, L"Simple AP Setup");
    bool okDisabled = false, okAfterSelect = false;
    std::vector<std::wstring> first, second;
    int image = -1;
    Driver driver(dlg, {{Idle(dlg),
                         [&] {
                             for (int i = 0; i < Rows(dlg); ++i)
                                 first.push_back(Cell(dlg, i, 0));
                             // OK stays disabled until a row is selected; the same step then
                             // selects row 0 and reads OK again.
                             okDisabled = !::IsWindowEnabled(Item(dlg, IDOK));
                             LVITEMW item{};
                             item.mask = LVIF_IMAGE;
                             ListView_GetItem(Item(dlg, IDC_AP_LIST), &item);
                             // The expected image 3 is the same value SignalLevel gives for the
                             // first row's quality of 100.
                             image = item.iImage;
                             Select(dlg, 0);
                             okAfterSelect = ::IsWindowEnabled(Item(dlg, IDOK)) != FALSE;
                             ::SendMessageW(Item(dlg, IDC_AP_PRINTERS_ONLY), BM_SETCHECK,
                                            BST_UNCHECKED, 0);
                             Click(dlg, IDC_AP_SEARCH);
                         }},
                        {Idle(dlg), [&] {
                             for (int i = 0; i < Rows(dlg); ++i)
                                 second.push_back(Cell(dlg, i, 0) + L"|" + Cell(dlg, i, 1) + L"|" +
                                                  Cell(dlg, i, 2));
                             Click(dlg, IDCANCEL);
                         }}});
    EXPECT_EQ(dlg.DoModal(nullptr), IDCANCEL);
    // The Driver's deadline was not reached, so both steps ran before Cancel ended the loop.
    EXPECT_FALSE(driver.expired());
    // HomeNet matches neither printer pattern, so the printers-only list leaves it out.
    EXPECT_EQ(first, (std::vector<std::wstring>{L"DIRECT-KQ-R80abcdefgh", L"ZYMET_Printer"}));
    EXPECT_EQ(image, 3);
    EXPECT_TRUE(okDisabled);
    EXPECT_TRUE(okAfterSelect);
    EXPECT_EQ(second,
              (std::vector<std::wstring>{L"DIRECT-KQ-R80abcdefgh||",
                                         L"HomeNet|Connected|HomeProfile", L"ZYMET_Printer||"}));
    EXPECT_FALSE(record_.switched);
    // KQ-R80 has "Support/FW12": the indented layout, starting with the first line.
    EXPECT_EQ(dlg.Instructions().rfind(L"Step 1: ", 0), 0u) << dlg.Instructions();
    EXPECT_EQ(dlg.Instructions().find(L" => "), std::wstring::npos);
    // Instructions() stays readable after the window is destroyed, but its child controls can no
    // longer be found.
    EXPECT_EQ(Item(dlg, IDC_AP_INSTRUCTIONS), nullptr); // the window is gone
}

TEST_F(SimpleApTest, AModelWithoutFw12GetsTheLayoutWithArrows) {
    // This replaces the KQ-R80 model loaded in SetUp before the dialog reads it.
    ASSERT_TRUE(models_.LoadModel(L"KQ-R58"));
    StandinWorld world(kWorld);
    CSimpleAp dlg(services_, L"");
    std::wstring shown;
    Driver driver(dlg, {{Idle(dlg), [&] {
                             wchar_t text[2048] = {};
                             ::GetDlgItemTextW(dlg.hwnd(), IDC_AP_INSTRUCTIONS, text, 2048);
                             shown = text;
                             Click(dlg, IDCANCEL);
                         }}});
    EXPECT_EQ(dlg.DoModal(nullptr), IDCANCEL);
    // Without the indented layout, the text starts with two empty lines, as AssembleInstructions
    // shows.
    EXPECT_EQ(shown.rfind(L"\r\n\r\nStep 1: ", 0), 0u) << shown;
    EXPECT_NE(shown.find(L" => The printer prints the name"), std::wstring::npos) << shown;
}

TEST_F(SimpleApTest, JoiningThePrintersAccessPointSetsTheSwitchedFlag) {
    StandinWorld world(kWorld + R"(, "connect_after_reads": 3)");
    CSimpleAp dlg(services_, L"");
    bool inputOffWhileBusy = false, waitCursor = false;
    auto steps = JoinSteps(dlg, L"ZYMET_Printer");
    // The third step waits until the join is under way and at least one check has been made, so it
    // sees the busy state.
    steps.push_back({[&] { return dlg.Busy() && dlg.ChecksMade() >= 1; },
                     [&] {
                         inputOffWhileBusy = !::IsWindowEnabled(Item(dlg, IDCANCEL)) &&
                                             !::IsWindowEnabled(Item(dlg, IDC_AP_LIST));
                         waitCursor = fw::WaitCursorHeld();
                         // Escape and Close are refused while the setup works.
                         ::SendMessageW(dlg.hwnd(), WM_COMMAND, IDCANCEL, 0);
                     }});
    Driver driver(dlg, steps);
    // The refused Cancel lets the join finish, so the dialog still ends with OK.
    EXPECT_EQ(dlg.DoModal(nullptr), IDOK);
    EXPECT_EQ(driver.done(), 3u);
    EXPECT_TRUE(inputOffWhileBusy);
    EXPECT_TRUE(waitCursor);
    EXPECT_FALSE(fw::WaitCursorHeld());
    EXPECT_TRUE(record_.switched);
    EXPECT_EQ(dlg.ChecksMade(), 3); // the state changed at the third look
    // The default passphrase for ZYMET_Printer worked, so no prompt was needed, and the first
    // profile document holds that passphrase.
    EXPECT_EQ(dlg.Prompts(), 0);
    EXPECT_NE(world.Profile(1).find("<keyMaterial>90618273</keyMaterial>"), std::string::npos);
    // The only message is the yes/no question asked before joining.
    ASSERT_EQ(messages_.shown.size(), 1u);
    EXPECT_EQ(messages_.shown[0].first, kMsgYesNo);
    EXPECT_NE(messages_.shown[0].second.find(L"When you close KQUtility,"), std::wstring::npos)
        << messages_.shown[0].second;
    // No "%s" remains, which shows the utility name was put into the text.
    EXPECT_EQ(messages_.shown[0].second.find(L"%s"), std::wstring::npos);
}

TEST_F(SimpleApTest, AnswerOtherThanYesJoinsNothing) {
    StandinWorld world(kWorld);
    // Any answer other than yes; here it is no.
    messages_.answer = IDNO;
    CSimpleAp dlg(services_, L"");
    auto steps = JoinSteps(dlg, L"ZYMET_Printer");
    steps.push_back({nullptr, [&] { Click(dlg, IDCANCEL); }});
    Driver driver(dlg, steps);
    EXPECT_EQ(dlg.DoModal(nullptr), IDCANCEL);
    EXPECT_EQ(Count(world.Log(), "WlanConnect"), 0);
    EXPECT_FALSE(record_.switched);
}

TEST_F(SimpleApTest, StaleStoredProfileAsksOnceThenUsesTheTypedPassphrase) {
    // The stored profile "Old" cannot join, and the access point's passphrase is not the default,
    // which would be the last ten characters of the SSID.
    StandinWorld world(kIfaces + R"(, "networks": [
        {"ssid": "DIRECT-KQ-R80abcdefgh", "profile": "Old", "stored_profile_joins": false,
         "passphrase": "secret99"}])");
    typed_ = {L"secret99"};
    CSimpleAp dlg(services_, L"");
    Driver driver(dlg, JoinSteps(dlg, L"DIRECT-KQ-R80abcdefgh"));
    EXPECT_EQ(dlg.DoModal(nullptr), IDOK);
    EXPECT_TRUE(record_.switched);
    EXPECT_EQ(dlg.Prompts(), 1);
    // The single prompt opens with an empty passphrase.
    EXPECT_EQ(initialPassphrases_, std::vector<std::wstring>{L""});
    const std::string log = world.Log();
    EXPECT_EQ(Count(log, "WlanConnect profile=Old"), 1) << log; // reconnect by the stored profile
    EXPECT_EQ(Count(log, "WlanSetProfile"), 1);                 // then the typed passphrase
    EXPECT_NE(world.Profile(1).find("<keyMaterial>secret99</keyMaterial>"), std::string::npos);
}

TEST_F(SimpleApTest, WrongPassphrasesAskAgainUntilCancelShowsMessage4) {
    // The default passphrase fails (the access point has another one), then a typed one.
    StandinWorld other(kIfaces +
                       R"(, "networks": [{"ssid": "ZYMET_Printer", "passphrase": "changed1"}])");
    // Only one typed answer exists, so the second prompt returns false and the attempts end there.
    typed_ = {L"wrong111"};
    CSimpleAp dlg(services_, L"");
    Driver driver(dlg, JoinSteps(dlg, L"ZYMET_Printer"));
    EXPECT_EQ(dlg.DoModal(nullptr), IDOK);
    EXPECT_FALSE(record_.switched);
    // There are two prompts: the first is answered with wrong111 and the second is refused.
    EXPECT_EQ(dlg.Prompts(), 2);
    // Eleven equals JoinChecks' limit of eleven looks before an attempt counts as failed.
    EXPECT_EQ(dlg.ChecksMade(), 11);
    // The second prompt is prefilled with the passphrase typed at the first.
    EXPECT_EQ(initialPassphrases_, (std::vector<std::wstring>{L"", L"wrong111"}));
    ASSERT_EQ(messages_.shown.size(), 2u);
    EXPECT_EQ(messages_.shown[1].first, kMsgWarning);
    EXPECT_EQ(messages_.shown[1].second,
              L"Cannot communicate with the network interface of the printer.");
    // Two profiles are written, one with the default passphrase and one with the typed passphrase.
    EXPECT_EQ(Count(other.Log(), "WlanSetProfile"), 2);
}

TEST_F(SimpleApTest, FirstScanFailureShowsMessage5AndCloses) {
    StandinWorld world(kWorld + R"(, "enum_result": 1062)");
    CSimpleAp dlg(services_, L"");
    // No Driver is needed: the dialog reports the failure on its first scan and closes itself.
    EXPECT_EQ(dlg.DoModal(nullptr), IDCANCEL);
    ASSERT_EQ(messages_.shown.size(), 1u);
    EXPECT_EQ(messages_.shown[0].first, kMsgWarning);
    EXPECT_EQ(messages_.shown[0].second.rfind(L"Cannot search for wireless networks.", 0), 0u);
}

TEST_F(SimpleApTest, AScanThatNeverReportsEndsAtItsBoundOnTheClock) {
    StandinWorld world(kWorld + R"(, "scan": "none")");
    CSimpleAp dlg(services_, L"");
    int rows = -1;
    Driver driver(dlg, {{Idle(dlg), [&] {
                             rows = Rows(dlg);
                             Click(dlg, IDCANCEL);
                         }}});
    const uint64_t start = clock_.NowMs();
    EXPECT_EQ(dlg.DoModal(nullptr), IDCANCEL);
    // Once the scan gives up, the printers-only list still shows the two printer networks.
    EXPECT_EQ(rows, 2);
    // The dialog becomes idle only after at least the scan bound has passed on the scaled clock.
    EXPECT_GE(clock_.NowMs() - start, NetworkScan::kScanBoundMs);
}

// The access point joined, the printer behind it answers: the stand-in brings
// the virtual printer's network side up when the computer joins its network.
TEST_F(SimpleApTest, ThePrinterAnswersOnceItsAccessPointIsJoined) {
    test::VirtualPrinterOptions options;
    options.pipe = false;
    options.extraJson = R"("network": {"ip": "127.0.74.1", "mask": "255.0.0.0",
        "mac": "02:4B:51:74:00:01", "serial": "R80W0001", "snmp": false})";
    test::VirtualPrinter vp(options);
    ASSERT_TRUE(vp.Start()) << vp.error();
    ASSERT_EQ(vp.Control("net R80 silent on"), "ok");
    namespace ops = kq::netcfg::ops;
    ops::ZTSStartup();
    // These limits keep the probe made while the printer is silent short.
    ops::ZTSSetMaxTimeout(1);
    ops::ZTSSetMaxRetry(1);
    ZTS_NIC_INFO nic{};
    // A nonzero result means the silent printer gave no answer.
    EXPECT_NE(ops::ZTSGetNICInfo(inet_addr("127.0.74.1"), &nic), 0) << "silent before";

    const std::string control = vp.address() + ":" + std::to_string(vp.controlPort());
    StandinWorld world(kIfaces +
                       R"(, "networks": [{"ssid": "ZYMET_Printer", "passphrase": "90618273",
        "on_connect_control": ")" +
                       control + R"(", "on_connect_line": "net R80 silent off"}])");
    CSimpleAp dlg(services_, L"");
    Driver driver(dlg, JoinSteps(dlg, L"ZYMET_Printer"));
    EXPECT_EQ(dlg.DoModal(nullptr), IDOK);
    EXPECT_TRUE(record_.switched);
    EXPECT_NE(world.Log().find("on_connect net R80 silent off -> ok"), std::string::npos)
        << world.Log();
    // Zero means the printer's network interface now answers.
    EXPECT_EQ(ops::ZTSGetNICInfo(inet_addr("127.0.74.1"), &nic), 0);
    // This pairs with the ZTSStartup call above.
    ops::ZTSCleanup();
}

} // namespace
