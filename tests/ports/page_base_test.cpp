// The page base as a page of another kind sees it: a page without a port
// combo (as the network page is: an address field and a discovery list) put
// into the real add-port dialog, and a page whose communication library is
// missing.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <memory>

#include "base/bounded.h"
#include "fw/gui_util.h"
#include "ports/add_port_dlg.h"
#include "ports/local_pages.h"
#include "res/resource.h"
#include "tests/ports/ports_fixture.h"

namespace {

using kq::CAddPortDlg;
using kq::PortDescriptor;

// A page of its own kind: no port combo; it has a port once an address is
// typed, asks the dialog to search from its own button, and hands on a
// descriptor it makes itself.
class AddressPage : public kq::CPortSettingsBase {
public:
    AddressPage() : CPortSettingsBase(IDD_PORT_NETWORK, 0) {}

    void GetPortDescriptor(PortDescriptor* out) override {
        std::memset(out, 0, sizeof *out);
        if (address.empty()) return;
        kq::CopyBounded(out->interfaceName, L"NET");
        kq::CopyBounded(out->portName, std::wstring_view(address));
        kq::CopyBounded(out->devicePath, std::wstring_view(device));
    }
    bool Search() override {
        ++searches;
        return HasPorts();
    }
    bool HasPorts() override { return !address.empty(); }
    std::wstring GetTitle() override { return ScreenString(4, L"Network"); }
    void SetServices(const kq::AddPortServices& s) override {
        CPortSettingsBase::SetServices(s);
        services = s;
    }
    void SetAppInfo(kq::IAppInfo* info) override {
        CPortSettingsBase::SetAppInfo(info);
        appInfo = info;
    }
    void OnPageButton() override {
        ::SendMessageW(::GetParent(hwnd()), kq::ports::kMsgPageSearch, 0, 0);
    }

    std::wstring address; // as typed
    std::wstring device;  // where it leads
    int searches = 0;
    kq::AddPortServices services;
    kq::IAppInfo* appInfo = nullptr;

protected:
    bool OnCommand(WORD id, WORD code, HWND control) override {
        if (id == IDC_NET_IP_SETTINGS) {
            if (code == BN_CLICKED) OnPageButton();
            return true;
        }
        return CPortSettingsBase::OnCommand(id, code, control);
    }
};

class PageBaseTest : public kq::test::PortsFixture {
protected:
    void TearDown() override {
        dlg_.reset();
        PortsFixture::TearDown();
    }
    // The program's pages, with `page` in place of the network page.
    CAddPortDlg& Open(AddressPage*& page) {
        page = nullptr;
        dlg_ = std::make_unique<CAddPortDlg>([&page](int number) {
            if (number != kq::ports::kPageNetwork) return kq::ports::MakePortPage(number);
            auto made = std::make_unique<AddressPage>();
            page = made.get();
            return std::unique_ptr<kq::CPortSettingsBase>(std::move(made));
        });
        dlg_->SetServices(services_);
        EXPECT_TRUE(dlg_->Create(nullptr));
        return *dlg_;
    }
    void Click(HWND owner, int id) {
        ::SendMessageW(owner, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                       reinterpret_cast<LPARAM>(::GetDlgItem(owner, id)));
    }
    // WS_VISIBLE of its own: the dialog itself is never shown in these tests.
    static bool Shown(HWND w) { return (::GetWindowLongW(w, GWL_STYLE) & WS_VISIBLE) != 0; }
    bool Enabled(int id) { return ::IsWindowEnabled(dlg_->Item(id)) != FALSE; }
    std::unique_ptr<CAddPortDlg> dlg_;
};

TEST_F(PageBaseTest, APageWithoutAPortComboPlugsIntoTheDialog) {
    ASSERT_TRUE(StartPrinter());
    int wlanRecord = 0;
    services_.wlanRestore = &wlanRecord;
    WriteAppInfo(L"[Port]\r\nPortList=2,3\r\nDefaultPort=3\r\n");
    AddressPage* page = nullptr;
    CAddPortDlg& dlg = Open(page);
    ASSERT_NE(page, nullptr);

    // Offered in list order under its own title, shown first, handed what the creator gave.
    EXPECT_EQ(dlg.OfferedCount(), 2);
    EXPECT_EQ(fw::Window::GetText(dlg.Item(IDC_ADDPORT_PAGE2)), L"Network");
    EXPECT_EQ(dlg.OfferedPage(dlg.CurrentIndex()), page);
    EXPECT_EQ(::GetParent(page->hwnd()), dlg.hwnd());
    EXPECT_TRUE(Shown(page->hwnd()));
    EXPECT_EQ(page->services.requestApp, services_.requestApp);
    EXPECT_EQ(page->services.messageBox, services_.messageBox);
    EXPECT_EQ(page->services.wlanRestore, &wlanRecord);
    EXPECT_EQ(page->appInfo, static_cast<kq::IAppInfo*>(&appInfo_));
    // Its captions came from the language file like every page's.
    EXPECT_EQ(fw::Window::GetText(page->Item(IDC_NET_IP_LABEL)), L"IP address");
    // The base's combo work leaves a page without a combo alone.
    EXPECT_EQ(page->Combo(), nullptr);
    EXPECT_EQ(page->OnPortSelChange(), 0);
    page->FillPortCombo(L"x");
    EXPECT_EQ(page->Chosen(), -1);

    // Shown means searched; nothing typed yet: nothing to prove.
    EXPECT_EQ(page->searches, 1);
    EXPECT_FALSE(Enabled(IDOK));
    EXPECT_FALSE(Enabled(IDC_ADDPORT_TEST));

    // The page's own button has the dialog search (and say when nothing is there)...
    Click(page->hwnd(), IDC_NET_IP_SETTINGS);
    EXPECT_EQ(page->searches, 2);
    ASSERT_EQ(sink_.texts.size(), 1u);
    EXPECT_EQ(sink_.texts[0], L"No port was found.");
    // ...and once it has a port, OK and Communication Test follow.
    page->address = L"printer-7";
    page->device = kq::Utf8ToWide(prefix_.Device("USB1"));
    Click(page->hwnd(), IDC_NET_IP_SETTINGS);
    EXPECT_EQ(page->searches, 3);
    EXPECT_EQ(sink_.texts.size(), 1u);
    EXPECT_TRUE(Enabled(IDOK));
    EXPECT_TRUE(Enabled(IDC_ADDPORT_TEST));

    // Another page and back: searched again.
    ASSERT_TRUE(dlg.ShowPage(kq::ports::kPageUsb));
    EXPECT_FALSE(Shown(page->hwnd()));
    ASSERT_TRUE(dlg.ShowPage(kq::ports::kPageNetwork));
    EXPECT_EQ(page->searches, 4);

    // OK proves the page's own descriptor and hands it on.
    Click(dlg.hwnd(), IDOK);
    ASSERT_TRUE(kqtest::PumpUntil([&] { return !dlg.Validating(); }, 30000));
    EXPECT_EQ(sink_.texts.size(), 1u);
    EXPECT_EQ(dlg.hwnd(), nullptr) << "OK ended the dialog";
    EXPECT_EQ(kq::FixedText(dlg.Result().interfaceName), L"NET");
    EXPECT_EQ(kq::FixedText(dlg.Result().portName), L"printer-7");
    EXPECT_EQ(kq::FixedText(dlg.Result().printerName), L"KQ-R80");
}

TEST_F(PageBaseTest, APageWithoutItsLibraryListsNothing) {
    kq::CConnectionManager missing(L"NoSuchKQComm.dll");
    ASSERT_FALSE(missing.Binding().IsLoaded());
    app_.services[kq::kServiceConnection] = static_cast<kq::IConnectionManager*>(&missing);
    ASSERT_TRUE(StartPrinter()); // ports are there; the library to list them is not
    WriteAppInfo(L"[Port]\r\nPortList=2\r\n");
    AddressPage* unused = nullptr;
    CAddPortDlg& dlg = Open(unused);
    auto* usb = dlg.Page(kq::ports::kPageUsb);
    EXPECT_EQ(usb->EnumeratePorts(L"USB"), kq::kKqcNotLoaded);
    EXPECT_FALSE(usb->Search());
    EXPECT_EQ(::SendMessageW(usb->Combo(), CB_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(usb->Chosen(), -1);
    PortDescriptor d;
    std::memset(&d, 0x5A, sizeof d);
    usb->GetPortDescriptor(&d);
    const PortDescriptor zero{};
    EXPECT_EQ(std::memcmp(&d, &zero, sizeof d), 0);
    EXPECT_FALSE(Enabled(IDOK));
    Click(dlg.hwnd(), IDC_ADDPORT_SEARCH);
    ASSERT_EQ(sink_.texts.size(), 1u);
    EXPECT_EQ(sink_.texts[0], L"No port was found.");
    dlg_.reset(); // its pages point at the missing library's binding
    app_.services[kq::kServiceConnection] = static_cast<kq::IConnectionManager*>(&manager_);
}

} // namespace
