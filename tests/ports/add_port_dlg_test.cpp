// The add-port dialog on real windows: its pages over the stand-in
// KQComm.dll and a virtual printer with local ports, the proof of the chosen
// port off the GUI thread, and the outside tools behind the wait dialog.
#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "base/bounded.h"
#include "fw/gui_util.h"
#include "fw/task.h"
#include "ports/add_port_dlg.h"
#include "ports/local_pages.h"
#include "res/resource.h"
#include "tests/ports/ports_fixture.h"

namespace {

using kq::CAddPortDlg;
using kq::PortDescriptor;
namespace fs = std::filesystem;

// Collects a combo box's item texts in list order, asking CB_GETCOUNT for the count and
// CB_GETLBTEXT for each text; an empty combo gives an empty vector, and so does a CB_ERR count of
// -1, since the loop then never runs.
std::vector<std::wstring> ComboItems(HWND combo) {
    std::vector<std::wstring> items;
    const int n = static_cast<int>(::SendMessageW(combo, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        wchar_t text[300] = {};
        ::SendMessageW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
        items.push_back(text);
    }
    return items;
}

// CB_GETCURSEL gives the zero-based index of the selected item, or CB_ERR (-1) when nothing is
// selected.
int Selection(HWND combo) {
    return static_cast<int>(::SendMessageW(combo, CB_GETCURSEL, 0, 0));
}

// Reads only the window's own WS_VISIBLE style bit, not whether its parents are visible as
// IsWindowVisible would, so a page's child controls count as shown even while the page is hidden.
bool Shown(HWND w) {
    return (::GetWindowLongW(w, GWL_STYLE) & WS_VISIBLE) != 0;
}

std::wstring Text(HWND w) {
    return fw::Window::GetText(w);
}

// Indexed by page number: page p's button is expected to read kTitles[p], and every case below
// writes its pages as these indices.
const wchar_t* kTitles[] = {L"Serial", L"Parallel", L"USB", L"Network", L"Bluetooth"};

// Each test opens its dialogs through Open(); dlg_ owns the current one, and opening another
// replaces it.
class AddPortDlgTest : public kq::test::PortsFixture {
protected:
    // The dialog was handed the fixture's services_, so it is destroyed before PortsFixture tears
    // them down.
    void TearDown() override {
        dlg_.reset();
        PortsFixture::TearDown();
    }
    // Builds a modeless dialog with no parent; caption and services must be set before Create,
    // because the first test reads the caption straight after.
    CAddPortDlg& Open() {
        // Assigning here destroys any dialog from an earlier Open in the same test, which is why
        // the tests call DestroyWindow on the old one first.
        dlg_ = std::make_unique<CAddPortDlg>();
        dlg_->SetCaption(L"Add Port (from the button)");
        dlg_->SetServices(services_);
        // EXPECT rather than ASSERT: ASSERT_* can only be used in functions returning void, so a
        // failed Create is reported and the unusable dialog is still returned.
        EXPECT_TRUE(dlg_->Create(nullptr));
        return *dlg_;
    }
    // Sends the BN_CLICKED notification a real click would send, with the button's handle in
    // lParam; SendMessageW returns only after the dialog has handled it.
    void Click(int id) {
        ::SendMessageW(dlg_->hwnd(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                       reinterpret_cast<LPARAM>(dlg_->Item(id)));
    }
    // The proof started by OK or Communication Test has ended.
    bool ProofEnded() {
        // Waits up to 30000 ms for Validating() to turn false, which covers both a proof that
        // ended in a message and one that closed the dialog.
        return kqtest::PumpUntil([&] { return !dlg_->Validating(); }, 30000);
    }
    // The page numbers the buttons show, in button order.
    std::vector<std::wstring> ButtonTitles() {
        // Walks the five page-button IDs in order, which assumes IDC_ADDPORT_PAGE1..PAGE5 are
        // consecutive; hidden buttons are skipped, so only offered pages appear.
        std::vector<std::wstring> titles;
        for (int id = IDC_ADDPORT_PAGE1; id <= IDC_ADDPORT_PAGE5; ++id)
            if (Shown(dlg_->Item(id))) titles.push_back(Text(dlg_->Item(id)));
        return titles;
    }
    std::unique_ptr<CAddPortDlg> dlg_;
};

// Each case writes a [Port] section, opens the dialog and checks which buttons are offered, in
// which order, and which page starts current.
TEST_F(AddPortDlgTest, PortListAndDefaultPortChooseTheButtons) {
    // The network page joins the table with network discovery; until then it offers no button.
    const bool network = CAddPortDlg().Page(kq::ports::kPageNetwork) != nullptr;
    // Maps expected page numbers to button titles, dropping the network page when the dialog has
    // none; for example {0, 3} becomes {"Serial"} without it and {"Serial", "Network"} with it.
    auto titles = [&](std::vector<int> pages) {
        std::vector<std::wstring> out;
        for (int p : pages)
            if (p != kq::ports::kPageNetwork || network) out.push_back(kTitles[p]);
        return out;
    };
    // port is the text after the [Port] header; pages is the expected button order; current is the
    // title of the page that should start shown, or null when no page is offered.
    struct Case {
        const char* name;
        const wchar_t* port;
        std::vector<int> pages;
        const wchar_t* current;
    } cases[] = {
        {"no PortList", L"", {1, 2, 3, 4}, L"Parallel"},
        {"serial and network, network preferred",
         L"PortList=0,3\r\nDefaultPort=3\r\n",
         {0, 3},
         network ? L"Network" : L"Serial"},
        {"the default elsewhere in the list",
         L"PortList=2,0,4\r\nDefaultPort=4\r\n",
         {2, 0, 4},
         L"Bluetooth"},
        {"no number, empty items and repeats",
         L"PortList=x,2,,1,2\r\nDefaultPort=abc\r\n",
         {2, 1},
         L"USB"},
        {"default not offered", L"PortList=4,1\r\nDefaultPort=0\r\n", {4, 1}, L"Bluetooth"},
        {"nothing offered", L"PortList=9\r\nDefaultPort=9\r\n", {}, nullptr},
    };
    // Each case gets a fresh dialog over freshly written application information, destroyed again
    // at the end of the iteration.
    for (const Case& c : cases) {
        WriteAppInfo(std::wstring(L"[Port]\r\n") + c.port);
        CAddPortDlg& dlg = Open();
        EXPECT_EQ(Text(dlg.hwnd()), L"Add Port (from the button)");
        EXPECT_EQ(ButtonTitles(), titles(c.pages)) << c.name;
        // OfferedCount must match the number of visible buttons, which the index checks below rely
        // on.
        EXPECT_EQ(dlg.OfferedCount(), static_cast<int>(titles(c.pages).size())) << c.name;
        if (c.current) {
            // ASSERT so that a -1 index never reaches the button-ID and OfferedPage arithmetic
            // below.
            ASSERT_GE(dlg.CurrentIndex(), 0) << c.name;
            // Offered index i sits on button IDC_ADDPORT_PAGE1 + i, so the index counts offered
            // pages, not page numbers: with PortList=2,0,4 and DefaultPort=4 the index is 2, the
            // third button, "Bluetooth".
            EXPECT_EQ(Text(dlg.Item(IDC_ADDPORT_PAGE1 + dlg.CurrentIndex())), c.current) << c.name;
            EXPECT_TRUE(::IsDlgButtonChecked(dlg.hwnd(), IDC_ADDPORT_PAGE1 + dlg.CurrentIndex()));
            EXPECT_TRUE(Shown(dlg.OfferedPage(dlg.CurrentIndex())->hwnd())) << c.name;
        } else {
            EXPECT_EQ(dlg.CurrentIndex(), -1) << c.name;
        }
        // No printer is there: nothing to prove, so neither Communication Test nor OK; but the
        // network page has an address from the start (192.168.192.168), so both are on.
        const bool networkShown = c.current && std::wstring(c.current) == L"Network";
        EXPECT_EQ(::IsWindowEnabled(dlg.Item(IDOK)) != FALSE, networkShown) << c.name;
        EXPECT_EQ(::IsWindowEnabled(dlg.Item(IDC_ADDPORT_TEST)) != FALSE, networkShown) << c.name;
        EXPECT_TRUE(::IsWindowEnabled(dlg.Item(IDCANCEL))) << c.name;
        // sink_ collects the message texts the dialog reports; showing a page must add none, even
        // when it finds no port.
        EXPECT_TRUE(sink_.texts.empty()) << c.name << ": a page shown is searched silently";
        dlg.DestroyWindow();
    }
    // Captions come from the language file.
    WriteAppInfo(L"[Port]\r\nPortList=2\r\n");
    // Only page 2 is offered, so the USB page exists and its label can be read.
    CAddPortDlg& dlg = Open();
    EXPECT_EQ(Text(dlg.Item(IDC_ADDPORT_TEST)), L"Communication Test");
    EXPECT_EQ(Text(dlg.Item(IDC_ADDPORT_MESSAGE)),
              L"Select the interface of the printer, then select its port.");
    EXPECT_EQ(Text(dlg.Page(kq::ports::kPageUsb)->Item(IDC_PORT_LABEL)), L"Port");
}

// With a printer running, each offered page lists its ports, selects the first, and hands it on in
// a descriptor.
TEST_F(AddPortDlgTest, EachPageListsItsPortsAndChoosesTheFirst) {
    ASSERT_TRUE(StartPrinter());
    // Network (3) is left out, so offered index 1 is parallel, the page DefaultPort=1 names.
    WriteAppInfo(L"[Port]\r\nPortList=0,1,2,4\r\nDefaultPort=1\r\n");
    CAddPortDlg& dlg = Open();
    ASSERT_EQ(dlg.CurrentIndex(), 1); // parallel, as DefaultPort says
    // items is the combo's text, which need not match the port name: the USB port is listed as
    // "USB-USB1" but handed on as "USB1". device is the short name the fixture's prefix turns into
    // a full device path.
    struct Case {
        int page;
        std::vector<std::wstring> items;
        const wchar_t* listed; // the interface name the library reports
        const wchar_t* handed; // the interface name of the descriptor handed on
        const wchar_t* port;
        const char* device;
    } cases[] = {
        {kq::ports::kPageSerial, {L"SERIAL1", L"SERIAL2"}, L"COM", L"COM", L"SERIAL1", "SERIAL1"},
        {kq::ports::kPageParallel, {L"LPT1"}, L"LPT", L"LPT", L"LPT1", "LPT1"},
        {kq::ports::kPageUsb, {L"USB-USB1"}, L"USB", L"USB", L"USB1", "USB1"},
        // Reported as a serial port, handed on as Bluetooth.
        {kq::ports::kPageBluetooth, {L"BT1"}, L"COM", L"BT", L"BT1", "BT1"},
    };
    for (const Case& c : cases) {
        // ShowPage takes a page number, not an offered index.
        ASSERT_TRUE(dlg.ShowPage(c.page)) << c.page;
        kq::CPortSettingsBase* page = dlg.Page(c.page);
        EXPECT_TRUE(Shown(page->hwnd()));
        EXPECT_EQ(ComboItems(page->Combo()), c.items) << c.page;
        EXPECT_EQ(Selection(page->Combo()), 0) << c.page;
        EXPECT_EQ(page->Chosen(), 0) << c.page;
        // ASSERT before Ports()[0] is read, so an empty list stops the test instead of indexing
        // past the end.
        ASSERT_EQ(page->Ports().size(), c.items.size());
        EXPECT_EQ(kq::FixedText(page->Ports()[0].interfaceName), c.listed) << c.page;
        // Value-initialised so that any field the page leaves alone reads as zero.
        PortDescriptor d{};
        page->GetPortDescriptor(&d);
        EXPECT_EQ(kq::FixedText(d.interfaceName), c.handed) << c.page;
        EXPECT_EQ(kq::FixedText(d.portName), c.port) << c.page;
        // The device path is compared as UTF-8 against the prefixed device name the fixture gave
        // the printer.
        EXPECT_EQ(kq::WideToUtf8(kq::FixedText(d.devicePath)), prefix_.Device(c.device)) << c.page;
        EXPECT_TRUE(::IsWindowEnabled(dlg.Item(IDOK))) << c.page;
        EXPECT_TRUE(::IsWindowEnabled(dlg.Item(IDC_ADDPORT_TEST))) << c.page;
        // Only the current page is shown.
        for (int i = 0; i < dlg.OfferedCount(); ++i)
            EXPECT_EQ(Shown(dlg.OfferedPage(i)->hwnd()), dlg.OfferedPage(i) == page);
    }
    // Visiting all four pages produced no message.
    EXPECT_TRUE(sink_.texts.empty());

    // The second serial port chosen in the combo is the one handed on.
    kq::CPortSettingsBase* serial = dlg.Page(kq::ports::kPageSerial);
    ASSERT_TRUE(dlg.ShowPage(kq::ports::kPageSerial));
    ::SendMessageW(serial->Combo(), CB_SETCURSEL, 1, 0);
    ::SendMessageW(serial->hwnd(), WM_COMMAND, MAKEWPARAM(IDC_COM_PORT, CBN_SELCHANGE),
                   reinterpret_cast<LPARAM>(serial->Combo()));
    // CB_SETCURSEL alone sends no CBN_SELCHANGE, so the test sends that notification itself; the
    // descriptor then follows the page's new choice.
    PortDescriptor d{};
    serial->GetPortDescriptor(&d);
    EXPECT_EQ(kq::FixedText(d.portName), L"SERIAL2");

    // A port that appears is listed when the page is shown again, and by Search, once each.
    EXPECT_EQ(printer_->Control("port add " + prefix_.Device("SERIAL3")), "ok");
    EXPECT_EQ(ComboItems(serial->Combo()).size(), 2u);
    // Switching to another page and back makes the serial page list its ports anew.
    ASSERT_TRUE(dlg.ShowPage(kq::ports::kPageUsb));
    ASSERT_TRUE(dlg.ShowPage(kq::ports::kPageSerial));
    EXPECT_EQ(ComboItems(serial->Combo()),
              (std::vector<std::wstring>{L"SERIAL1", L"SERIAL2", L"SERIAL3"}));
    // After re-listing, the choice is back on the first item, not on the SERIAL2 chosen before.
    EXPECT_EQ(serial->Chosen(), 0);
    // Two searches in a row still leave three items: a port already listed is not added twice.
    Click(IDC_ADDPORT_SEARCH);
    Click(IDC_ADDPORT_SEARCH);
    EXPECT_EQ(ComboItems(serial->Combo()).size(), 3u);
    EXPECT_TRUE(sink_.texts.empty());
}

// With no printer started yet, the parallel page has no port until Search finds one.
TEST_F(AddPortDlgTest, SearchThatFindsNoPortSaysSo) {
    WriteAppInfo(L"[Port]\r\nPortList=1\r\n");
    CAddPortDlg& dlg = Open();
    kq::CPortSettingsBase* page = dlg.Page(kq::ports::kPageParallel);
    EXPECT_TRUE(ComboItems(page->Combo()).empty());
    PortDescriptor d;
    // Filled with a non-zero byte pattern, so that a zero read back proves the page wrote it.
    std::memset(&d, 0x5A, sizeof d);
    page->GetPortDescriptor(&d);
    EXPECT_EQ(d.interfaceName[0], L'\0');
    EXPECT_EQ(d.origin, 0) << "nothing chosen: a zeroed descriptor";
    // Enter in the empty combo proves nothing.
    ::PostMessageW(page->Combo(), WM_KEYDOWN, VK_RETURN, 0);
    // Handles the posted key message before the check, so it is known that Enter did not start a
    // proof.
    kqtest::PumpPending();
    EXPECT_FALSE(dlg.Validating());
    EXPECT_TRUE(sink_.texts.empty());
    // A search that finds nothing reports exactly one message and leaves OK disabled.
    Click(IDC_ADDPORT_SEARCH);
    ASSERT_EQ(sink_.texts.size(), 1u);
    EXPECT_EQ(sink_.texts[0], L"No port was found.");
    EXPECT_FALSE(::IsWindowEnabled(dlg.Item(IDOK)));

    // Once the printer runs, the same search lists LPT1, enables OK and adds no further message,
    // so the count stays at one.
    ASSERT_TRUE(StartPrinter());
    Click(IDC_ADDPORT_SEARCH);
    EXPECT_EQ(sink_.texts.size(), 1u);
    EXPECT_EQ(ComboItems(page->Combo()), std::vector<std::wstring>{L"LPT1"});
    EXPECT_TRUE(::IsWindowEnabled(dlg.Item(IDOK)));
}

// Value lists and defaults come from the [Port_COM] section: "eight" is no number and is dropped,
// and FlowControlDefault=9 names no listed value.
TEST_F(AddPortDlgTest, SerialLineParametersFromTheApplicationInformation) {
    ASSERT_TRUE(StartPrinter());
    WriteAppInfo(L"[Port]\r\nPortList=0\r\n[Port_COM]\r\nBaudrate=9600,19200,38400\r\n"
                 L"BaudrateDefault=19200\r\nParity=0,2\r\nParityDefault=2\r\nDataBit=7,eight,8\r\n"
                 L"DataBitDefault=8\r\nFlowControl=0,2\r\nFlowControlDefault=9\r\n");
    CAddPortDlg& dlg = Open();
    kq::CPortSettingsBase* page = dlg.Page(kq::ports::kPageSerial);
    // combo is a parameter's combo ID; items are its expected texts; selected is the expected
    // index of its default.
    struct Param {
        int combo;
        std::vector<std::wstring> items;
        int selected;
    } params[] = {
        {IDC_COM_BAUD, {L"9600", L"19200", L"38400"}, 1},
        {IDC_COM_PARITY, {L"None", L"Even"}, 1},
        {IDC_COM_DATABIT, {L"7 bits", L"8 bits"}, 1},
        {IDC_COM_FLOW, {L"None", L"RTS/CTS"}, 0}, // a default that is no item: the first
    };
    for (const Param& p : params) {
        EXPECT_TRUE(Shown(page->Item(p.combo))) << p.combo;
        // Each parameter's label is taken to have its combo's ID minus 10.
        EXPECT_TRUE(Shown(page->Item(p.combo - 10))) << p.combo;
        EXPECT_EQ(ComboItems(page->Item(p.combo)), p.items) << p.combo;
        EXPECT_EQ(Selection(page->Item(p.combo)), p.selected) << p.combo;
    }
    // No value list: the parameter and its label are hidden.
    EXPECT_FALSE(Shown(page->Item(IDC_COM_STOPBIT)));
    EXPECT_FALSE(Shown(page->Item(IDC_COM_STOPBIT_LABEL)));

    // The descriptor carries values, not combo indices: parity 2 is "Even", and flow control falls
    // back to the first value, 0.
    PortDescriptor d{};
    page->GetPortDescriptor(&d);
    EXPECT_EQ(kq::FixedText(d.portName), L"SERIAL1");
    EXPECT_EQ(d.baudRate, 19200);
    EXPECT_EQ(d.parity, 2);
    EXPECT_EQ(d.dataBits, 8);
    EXPECT_EQ(d.flowControl, 0);
    ::SendMessageW(page->Item(IDC_COM_BAUD), CB_SETCURSEL, 2, 0);
    // No CBN_SELCHANGE is sent here, yet the test expects the new baud rate, so the line
    // parameters are read from their combos when the descriptor is filled.
    page->GetPortDescriptor(&d);
    EXPECT_EQ(d.baudRate, 38400);
    dlg.DestroyWindow();

    // Without any list only the port combo is shown, and the library's values stay.
    WriteAppInfo(L"[Port]\r\nPortList=0\r\n");
    CAddPortDlg& bare = Open();
    page = bare.Page(kq::ports::kPageSerial);
    for (int id : {IDC_COM_BAUD, IDC_COM_PARITY, IDC_COM_DATABIT, IDC_COM_STOPBIT, IDC_COM_FLOW}) {
        EXPECT_FALSE(Shown(page->Item(id))) << id;
        EXPECT_FALSE(Shown(page->Item(id - 10))) << id;
    }
    EXPECT_TRUE(Shown(page->Combo()));
    // d still holds the first dialog's values, so a byte-for-byte match with Ports()[0] shows
    // every byte was overwritten from the library's entry.
    page->GetPortDescriptor(&d);
    EXPECT_EQ(std::memcmp(&d, &page->Ports()[0], sizeof d), 0);
}

// Communication Test proves the port, reports one success message and leaves the dialog open and
// enabled.
TEST_F(AddPortDlgTest, CommunicationTestReportsSuccessAndKeepsTheDialog) {
    ASSERT_TRUE(StartPrinter());
    WriteAppInfo(L"[Port]\r\nPortList=2\r\n");
    CAddPortDlg& dlg = Open();
    Click(IDC_ADDPORT_TEST);
    ASSERT_TRUE(ProofEnded());
    ASSERT_EQ(sink_.texts.size(), 1u);
    EXPECT_EQ(sink_.texts[0], L"Communication with the printer succeeded.");
    ASSERT_NE(dlg.hwnd(), nullptr);
    EXPECT_TRUE(::IsWindowEnabled(dlg.hwnd()));
    // The proof also fills Result with the name the printer gave.
    EXPECT_EQ(kq::FixedText(dlg.Result().printerName), L"KQ-R80");
    // The port was closed again: the printer takes the next client once it has seen the close.
    kq::test::PrinterClient other;
    // Another client can open the same pipe only after the dialog has closed its port; the printer
    // notices the close in its own time, hence the wait of up to 3000 ms.
    EXPECT_TRUE(kqtest::PumpUntil([&] { return other.OpenPipe(prefix_.PipePath(L"USB1")); }, 3000));
}

TEST_F(AddPortDlgTest, AFailedProofShowsItsMessageWhileTheDialogStaysPainted) {
    ASSERT_TRUE(StartPrinter());
    WriteAppInfo(L"[Port]\r\nPortList=0\r\n");
    CAddPortDlg& dlg = Open();
    // "refuse on" makes the proof fail only after its own timeout, leaving time to watch the
    // dialog while the proof runs.
    EXPECT_EQ(printer_->Control("refuse on"), "ok"); // the port opens, the printer never answers
    Click(IDOK);
    // OK returned at once: the proof runs elsewhere, the dialog takes no input meanwhile...
    EXPECT_TRUE(dlg.Validating());
    EXPECT_FALSE(::IsWindowEnabled(dlg.hwnd()));
    // ...and the GUI thread keeps serving its windows.
    bool served = false;
    // The task runs only if the GUI thread keeps dispatching messages while the proof is under
    // way.
    ASSERT_TRUE(fw::PostTask(dlg.hwnd(), [&] { served = true; }));
    EXPECT_TRUE(kqtest::PumpUntil([&] { return served; }, 1000));
    EXPECT_TRUE(dlg.Validating()) << "the communication test takes its time";
    ::InvalidateRect(dlg.hwnd(), nullptr, TRUE);
    // Repainting the disabled dialog still succeeds: UpdateWindow returns non-zero.
    EXPECT_TRUE(::UpdateWindow(dlg.hwnd()));

    ASSERT_TRUE(ProofEnded());
    ASSERT_EQ(sink_.texts.size(), 1u);
    EXPECT_EQ(sink_.texts[0], L"Cannot communicate with the printer.");
    ASSERT_NE(dlg.hwnd(), nullptr) << "the dialog stays open";
    EXPECT_TRUE(::IsWindowEnabled(dlg.hwnd()));
    // A failed proof leaves Result empty and registers no port.
    EXPECT_EQ(dlg.Result().interfaceName[0], L'\0');
    EXPECT_TRUE(Registered().empty());
}

TEST_F(AddPortDlgTest, APrinterThatDoesNotTellItsNameIsNotAccepted) {
    kq::ScaledClock fast(1000); // the name read's ten seconds pass in a moment
    // Set before StartPrinter and Open, so that the printer and the dialog both run on the scaled
    // clock.
    clock_ = &fast;
    ASSERT_TRUE(StartPrinter());
    WriteAppInfo(L"[Port]\r\nPortList=0\r\n");
    CAddPortDlg& dlg = Open();
    // Real-time requests are answered (the communication test passes), nothing else.
    EXPECT_EQ(printer_->Control("busy on"), "ok");
    Click(IDOK);
    ASSERT_TRUE(ProofEnded());
    ASSERT_EQ(sink_.texts.size(), 1u);
    EXPECT_EQ(sink_.texts[0], L"Cannot communicate with the printer.");
    ASSERT_NE(dlg.hwnd(), nullptr);
    // The port was closed and the device information left unloaded.
    kq::test::PrinterClient other;
    // Opening the pipe succeeds only once the failed proof has closed the port.
    EXPECT_TRUE(
        kqtest::PumpUntil([&] { return other.OpenPipe(prefix_.PipePath(L"SERIAL1")); }, 3000));
    void* engine = nullptr;
    // The device-info engine is fetched only to check its state, then released, keeping GetEngine
    // and ReleaseEngine paired.
    ASSERT_EQ(engines_->GetEngine(kq::kEngineDeviceInfo, &engine), kq::kEngineOk);
    EXPECT_FALSE(static_cast<kq::IDeviceInfoManager*>(engine)->IsLoad());
    engines_->ReleaseEngine(kq::kEngineDeviceInfo);
}

// While the printer reports itself busy the proof keeps asking; once busy is cleared the printer
// gives its name and OK ends the dialog.
TEST_F(AddPortDlgTest, ABusyPrinterIsAskedAgainUntilItTellsItsName) {
    ASSERT_TRUE(StartPrinter());
    WriteAppInfo(L"[Port]\r\nPortList=1\r\n");
    CAddPortDlg& dlg = Open();
    EXPECT_EQ(printer_->Control("busy on"), "ok");
    // The printer finishes its work once the proof has reached it and been told it is busy.
    std::thread ready([this] {
        // Waits until the printer reports a client, that is, until the proof has opened the port
        // and been answered busy.
        kq::test::PollUntil([this] { return printer_->Control("clients") != "ok 0"; });
        printer_->Control("busy off");
    });
    // Clicked after the thread has started; the thread clears busy only once the proof has
    // connected.
    Click(IDOK);
    const bool ended = ProofEnded();
    // Joined before any ASSERT can return from the test, because destroying a still-joinable
    // std::thread calls std::terminate.
    ready.join();
    ASSERT_TRUE(ended);
    EXPECT_TRUE(sink_.texts.empty());
    // A successful OK destroys the dialog window but keeps the object, so Result can still be
    // read.
    EXPECT_EQ(dlg.hwnd(), nullptr) << "OK ended the dialog";
    EXPECT_EQ(kq::FixedText(dlg.Result().portName), L"LPT1");
    EXPECT_EQ(kq::FixedText(dlg.Result().printerName), L"KQ-R80");
}

TEST_F(AddPortDlgTest, AModelThisInstallationLacksIsRefused) {
    // The printer answers with a model name this installation does not list.
    ASSERT_TRUE(StartPrinter({}, "KQ-R99"));
    WriteAppInfo(L"[Port]\r\nPortList=0\r\n");
    CAddPortDlg& dlg = Open();
    Click(IDOK);
    ASSERT_TRUE(ProofEnded());
    ASSERT_EQ(sink_.texts.size(), 1u);
    EXPECT_EQ(sink_.texts[0],
              L"The printer on this port is not a model that this utility supports.");
    // The refusal keeps the dialog open and leaves Result empty.
    EXPECT_NE(dlg.hwnd(), nullptr);
    EXPECT_EQ(dlg.Result().portName[0], L'\0');
}

TEST_F(AddPortDlgTest, EnterInThePortComboIsOk) {
    ASSERT_TRUE(StartPrinter());
    WriteAppInfo(L"[Port]\r\nPortList=2\r\n");
    CAddPortDlg& dlg = Open();
    HWND combo = dlg.Page(kq::ports::kPageUsb)->Combo();
    ::PostMessageW(combo, WM_KEYDOWN, VK_RETURN, 0);
    // Posted rather than sent, so the key goes through the message loop; the wait accepts a dialog
    // already gone, because the proof may end before the first check.
    EXPECT_TRUE(kqtest::PumpUntil([&] { return dlg.Validating() || !dlg.hwnd(); }, 5000));
    ASSERT_TRUE(ProofEnded());
    EXPECT_EQ(dlg.hwnd(), nullptr);
    EXPECT_EQ(kq::FixedText(dlg.Result().interfaceName), L"USB");
    EXPECT_EQ(kq::FixedText(dlg.Result().portName), L"USB1");
    EXPECT_EQ(kq::FixedText(dlg.Result().printerName), L"KQ-R80");
}

// Finds a top-level window of this thread by its title.
HWND WindowTitled(const std::wstring& title) {
    // Carries the title in and the found window out through the LPARAM; the lambda captures
    // nothing, so it converts to the plain callback EnumThreadWindows needs.
    struct Search {
        const std::wstring* title;
        HWND found;
    } s{&title, nullptr};
    ::EnumThreadWindows(
        ::GetCurrentThreadId(),
        [](HWND w, LPARAM p) -> BOOL {
            auto* s = reinterpret_cast<Search*>(p);
            if (fw::Window::GetText(w) != *s->title) return TRUE;
            s->found = w;
            // Returning FALSE stops at the first match; with no match found stays null.
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&s));
    return s.found;
}

// The tool button is enabled only when App Paths names the tool; clicking it runs the tool behind
// a wait dialog until the tool ends.
TEST_F(AddPortDlgTest, TheAssignmentToolRunsBehindTheWaitDialog) {
    const std::wstring key = kq::ports::kAppPathsKey;
    ::RegDeleteKeyW(HKEY_LOCAL_MACHINE, key.c_str());
    WriteAppInfo(L"[Port]\r\nPortList=0,1\r\n");
    CAddPortDlg& without = Open();
    for (int number : {kq::ports::kPageSerial, kq::ports::kPageParallel}) {
        // On failure, the message shows the tool path the page found.
        auto* page = static_cast<kq::CPortSettingsVPD*>(without.Page(number));
        EXPECT_FALSE(::IsWindowEnabled(page->Item(IDC_PORT_TOOL)))
            << kq::WideToUtf8(page->ToolPath());
    }
    without.DestroyWindow();

    // Installed the maker's way: App Paths names the tool's folder.
    kqtest::TempFolder tools{L"zymca"};
    ASSERT_TRUE(::CopyFileW(kq::test::BinFile(L"ZymCa.exe").c_str(),
                            tools.File(L"ZymCa.exe").c_str(), FALSE));
    HKEY k = nullptr;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                nullptr, &k, nullptr),
              ERROR_SUCCESS);
    // The key's Path value names the folder the tool was copied to; the page finds the executable
    // there.
    kq::test::SetText(k, L"Path", tools.Path());
    ::RegCloseKey(k);
    // The test reads this log back to see when the tool started and ended; the two environment
    // variables are cleared again at the end of the test.
    const std::wstring log = tools.File(L"run.log");
    ::SetEnvironmentVariableW(L"ZYMCA_LOG", log.c_str());
    ::SetEnvironmentVariableW(L"ZYMCA_RUN_MS", L"400");

    CAddPortDlg& dlg = Open();
    auto* parallel = static_cast<kq::CPortSettingsVPD*>(dlg.Page(kq::ports::kPageParallel));
    // The path comes from the folder in the App Paths key joined with the executable's name.
    EXPECT_EQ(parallel->ToolPath(), tools.File(L"ZymCa.exe"));
    ASSERT_TRUE(::IsWindowEnabled(parallel->Item(IDC_PORT_TOOL)));
    std::wstring message;
    // The script's one step waits for a window with the wait dialog's title and copies its message
    // text while the dialog is up; script.finished() below shows the step ran.
    kq::test::ModalScript script(
        {{[&] { return WindowTitled(L"Port Assingment Tool") != nullptr; },
          [&] {
              message =
                  Text(::GetDlgItem(WindowTitled(L"Port Assingment Tool"), IDC_WAITE_MESSAGE));
          }}},
        {});
    ::SendMessageW(parallel->hwnd(), WM_COMMAND, MAKEWPARAM(IDC_PORT_TOOL, BN_CLICKED),
                   reinterpret_cast<LPARAM>(parallel->Item(IDC_PORT_TOOL)));
    // Back here only once the tool has ended.
    std::ifstream in(fs::path(log), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // The log must hold both a start and an end line, so the click returned only after the tool
    // had run to its end.
    EXPECT_NE(text.str().find("start ["), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("\r\nend\r\n"), std::string::npos) << text.str();
    EXPECT_TRUE(script.finished()) << "the wait dialog was up while the tool ran";
    EXPECT_EQ(message, L"Port Assingment Tool is running.\r\nClose it to return to this window.");
    // Once the tool has ended, the wait dialog is gone.
    EXPECT_EQ(WindowTitled(L"Port Assingment Tool"), nullptr);
    EXPECT_TRUE(sink_.texts.empty());

    ::SetEnvironmentVariableW(L"ZYMCA_LOG", nullptr);
    ::SetEnvironmentVariableW(L"ZYMCA_RUN_MS", nullptr);
    ::RegDeleteKeyW(HKEY_LOCAL_MACHINE, key.c_str());
}

// The Bluetooth page's connector button needs an installed connector; after the connector runs,
// the page lists its ports anew and chooses the one the connector names.
TEST_F(AddPortDlgTest, TheBluetoothConnectorsPortIsChosenAndHandedOnAsBT) {
    // Removed first, so the first dialog sees no connector and disables its button.
    kq::test::RemoveConnector();
    // The printer is started with two Bluetooth device ports, BT1 and BT2.
    ASSERT_TRUE(StartPrinter({prefix_.Device("BT1"), prefix_.Device("BT2")}));
    WriteAppInfo(L"[Port]\r\nPortList=4\r\n");
    CAddPortDlg& without = Open();
    auto* bt = static_cast<kq::CPortSettingsBluetooth*>(without.Page(kq::ports::kPageBluetooth));
    EXPECT_FALSE(::IsWindowEnabled(bt->Item(IDC_BT_CONNECTER)));
    without.DestroyWindow();

    // A non-empty result is taken here as a successful install.
    ASSERT_FALSE(kq::test::InstallConnector().empty());
    CAddPortDlg& dlg = Open();
    bt = static_cast<kq::CPortSettingsBluetooth*>(dlg.Page(kq::ports::kPageBluetooth));
    ASSERT_TRUE(::IsWindowEnabled(bt->Item(IDC_BT_CONNECTER)));
    EXPECT_EQ(ComboItems(bt->Combo()), (std::vector<std::wstring>{L"BT1", L"BT2"}));
    // Sends the button's click synchronously, so each run's effect on the combo can be checked
    // right after it returns.
    auto runConnector = [&] {
        ::SendMessageW(bt->hwnd(), WM_COMMAND, MAKEWPARAM(IDC_BT_CONNECTER, BN_CLICKED),
                       reinterpret_cast<LPARAM>(bt->Item(IDC_BT_CONNECTER)));
    };

    // A connector that could not pair anything: its old value differs in letter case only.
    kq::test::WriteConnectorSettings(*printer_, L"NoSuchPrinter");
    ::WritePrivateProfileStringW(L"Setting", L"VirtualComPort", L"bt2",
                                 kq::ports::BluetoothConnectorSettingsFile().c_str());
    ::SendMessageW(bt->Combo(), CB_SETCURSEL, 1, 0);
    // The connector names "bt2", which matches no listed port exactly, so the refreshed list
    // selects its first item.
    runConnector();
    EXPECT_EQ(ComboItems(bt->Combo()), (std::vector<std::wstring>{L"BT1", L"BT2"}));
    EXPECT_EQ(Selection(bt->Combo()), 0) << "listed anew; bt2 is not BT2";
    EXPECT_EQ(bt->Chosen(), 0);

    // Paired: the connector made BT3 and names it; the refreshed list chooses it.
    kq::test::WriteConnectorSettings(*printer_, L"R80");
    // This run adds BT3 and names it, so the refreshed list holds three ports and selects the
    // third.
    runConnector();
    EXPECT_EQ(ComboItems(bt->Combo()), (std::vector<std::wstring>{L"BT1", L"BT2", L"BT3"}));
    EXPECT_EQ(Selection(bt->Combo()), 2);
    EXPECT_EQ(bt->Chosen(), 2);
    EXPECT_TRUE(sink_.texts.empty());

    // OK proves the chosen BT3 and, on success, ends the dialog.
    Click(IDOK);
    ASSERT_TRUE(ProofEnded());
    EXPECT_TRUE(sink_.texts.empty());
    EXPECT_EQ(dlg.hwnd(), nullptr);
    EXPECT_EQ(kq::FixedText(dlg.Result().interfaceName), L"BT");
    EXPECT_EQ(kq::FixedText(dlg.Result().portName), L"BT3");
    EXPECT_EQ(kq::FixedText(dlg.Result().printerName), L"KQ-R80");
    // Leaves no connector installed for the tests that follow.
    kq::test::RemoveConnector();
}

} // namespace
