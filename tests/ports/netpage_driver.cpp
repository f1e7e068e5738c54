// netpage_driver [-s SCALE] COMMAND ...: the add-port dialog's network page on real windows,
// driven by messages, for the namespace tests (tests/ports/netns_network_page.sh) and the
// discovery benchmark. Each command creates the page in a window of its own, lets it discover,
// acts, and prints result lines:
//   list COUNT [ADDRESS]      waits until COUNT rows are listed (at most 20 s), then one more
//                             second; with ADDRESS typed first. "row A" per row, "selected I",
//                             "address A"
//   change FROM TO MODE PW... selects row FROM, opens the IP-settings dialog, sets the address
//                             (MODE fixed or auto), confirms, answers each password prompt with
//                             the next PW ("prompt N" with its mode), then waits until the page
//                             lists TO again: "message TEXT" per message box, "found TO"
//   link                      a TCP link opened before the page survives three discovery
//                             restarts and the page's end: "link ok"
//   bench COUNT               the time from the discovery request to the last of COUNT rows
//                             shown: "listed N", "last_row_ms X"
//   simpleap SSID ADDRESS     saves the computer's wireless connection (as the utility does at
//                             start-up), lists what answers ("row A"), presses the simple-AP
//                             button, joins SSID in the setup (confirmation answered yes), waits
//                             until the page lists ADDRESS ("found A"), then restores the
//                             connection as the utility does at exit: "switched 1",
//                             "restored R" (the connection's result code)
// The page is made by the add-port dialog's page table, with the buttons the utility has.
// SCALE runs the change procedures' waits that many times faster (the dialog's first reads run
// in real time). Exit code 0, or 1
// when a step did not happen in time.

#include <winsock2.h>
#include <windows.h>
#include <commctrl.h>

#include <memory>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/text.h"
#include "fw/app.h"
#include "kq/app_info.h"
#include "kq/message_box.h"
#include "kq/request_app.h"
#include "netcfg/dialog_support.h"
#include "netcfg/transport.h"
#include "ports/network_page.h"
#include "ports/page_table.h"
#include "ports/port_lists.h"
#include "res/resource.h"
#include "tests/poll_until.h"
#include "wlan/restore_record.h"
#include "wlan/wlan_client.h"

namespace {

using namespace kq;

kq::Clock* g_scaled = nullptr; // the change's clock, installed once the dialog has read

class Messages : public IMessageBox {
public:
    int Show(HWND, uint32_t, const wchar_t* text, const wchar_t*) override {
        last = text ? text : L"";
        std::printf("message %s\n", WideToUtf8(last).c_str());
        std::fflush(stdout);
        return IDYES;
    }
    std::wstring last;
};

class Services : public IRequestApp {
public:
    explicit Services(IMessageBox* m) : messages_(m) {}
    int32_t GetService(uint32_t type, void** out) override {
        if (out) *out = type == kServiceMessageBox ? messages_ : nullptr;
        return 0;
    }
    int32_t Reserved(intptr_t, intptr_t) override { return 0; }

private:
    IMessageBox* messages_;
};

// "Port_Network"/"SimpleAP" is 1: both the simple-AP and the IP-settings buttons.
class Info : public IAppInfo {
public:
    const wchar_t* GetUtilityName() override { return L"KQUtility"; }
    const wchar_t* GetUtilityVersion() override { return L"1.0"; }
    const wchar_t* GetModelName() override { return L"KQ-R80"; }
    const wchar_t* GetAutoSaveTLGFile() override { return L""; }
    const wchar_t* GetPath(uint32_t) override { return nullptr; }
    bool GetValue(const wchar_t* section, const wchar_t* key, wchar_t* buffer,
                  uint32_t size) override {
        if (!section || !key || !buffer || !size) return false;
        buffer[0] = 0;
        if (std::wstring(section) == L"Port_Network" && std::wstring(key) == L"SimpleAP" &&
            size > 1)
            wcscpy(buffer, L"1");
        return true;
    }
    const wchar_t* GetDriverName() override { return L""; }
};

// Runs until `done` holds or `ms` pass, the thread's messages dispatched meanwhile.
bool PumpUntil(const std::function<bool()>& done, DWORD ms) {
    return kq::test::PollUntil(done, ms, [] { fw::WaitPumping(nullptr, 10); });
}

// A top-level window of this thread holding a control with this id, other than `not`.
HWND FindDialogWith(int id, HWND not_ = nullptr) {
    struct Find {
        int id;
        HWND not_;
        HWND found = nullptr;
    } f{id, not_};
    ::EnumThreadWindows(
        ::GetCurrentThreadId(),
        [](HWND w, LPARAM lp) -> BOOL {
            auto* f = reinterpret_cast<Find*>(lp);
            if (w != f->not_ && ::IsWindowVisible(w) && ::GetDlgItem(w, f->id)) {
                f->found = w;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&f));
    return f.found;
}

void Click(HWND dialog, int id) {
    ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
}

std::size_t Rows(CPortSettingsNetwork& page) {
    return static_cast<std::size_t>(
        ::SendMessageW(::GetDlgItem(page.hwnd(), IDC_NET_LIST), LB_GETCOUNT, 0, 0));
}

bool Contains(const std::vector<std::wstring>& rows, const std::wstring& text) {
    for (const auto& r : rows)
        if (r == text) return true;
    return false;
}

class Driver {
public:
    Driver()
        : services_(&messages_), made_(ports::MakePortPage(ports::kPageNetwork)),
          page_(static_cast<CPortSettingsNetwork&>(*made_)) {
        INITCOMMONCONTROLSEX icc{sizeof icc,
                                 ICC_INTERNET_CLASSES | ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
        ::InitCommonControlsEx(&icc);
        host_ = ::CreateWindowExW(0, L"STATIC", L"netpage", WS_OVERLAPPEDWINDOW, 0, 0, 500, 300,
                                  nullptr, nullptr, nullptr, nullptr);
        page_.SetAppInfo(&info_);
        page_.SetServices({&services_, &messages_, &wlan_});
    }
    ~Driver() {
        if (page_.hwnd()) ::DestroyWindow(page_.hwnd());
        ::DestroyWindow(host_);
    }
    bool Start() { return page_.CreatePage(host_, 0, 0); }
    CPortSettingsNetwork& page() { return page_; }
    WlanRestoreRecord& wlan() { return wlan_; }

    bool WaitRows(std::size_t count, DWORD ms) {
        return PumpUntil([&] { return Rows(page_) >= count; }, ms);
    }
    void PrintRows() {
        for (const auto& r : page_.Listed())
            std::printf("row %s\n", WideToUtf8(r).c_str());
        std::printf("selected %d\naddress %s\n", page_.Selected(),
                    WideToUtf8(page_.AddressText()).c_str());
        std::fflush(stdout);
    }

private:
public:
    Messages messages_;

private:
    Services services_;
    Info info_;
    HWND host_ = nullptr;
    WlanRestoreRecord wlan_;
    std::unique_ptr<CPortSettingsBase> made_;
    CPortSettingsNetwork& page_;
};

int List(Driver& d, std::size_t count, const char* typed) {
    if (typed) {
        netcfg::dlg::SetIpControl(::GetDlgItem(d.page().hwnd(), IDC_NET_IP), typed);
        d.page().Search();
    }
    const bool all = d.WaitRows(count, 20000);
    PumpUntil([] { return false; }, 1000); // late or short replies would show now
    d.PrintRows();
    return all ? 0 : 1;
}

int Change(Driver& d, const std::string& from, const std::string& to, bool automatic,
           std::vector<std::string> passwords) {
    auto& page = d.page();
    const std::wstring wfrom = Utf8ToWide(from), wto = Utf8ToWide(to);
    if (!PumpUntil([&] { return Contains(page.Listed(), wfrom); }, 20000)) {
        std::printf("not listed %s\n", from.c_str());
        return 1;
    }
    const auto rows = page.Listed();
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i] == wfrom) {
            ::SendMessageW(::GetDlgItem(page.hwnd(), IDC_NET_LIST), LB_SETCURSEL, i, 0);
            ::SendMessageW(page.hwnd(), WM_COMMAND, MAKEWPARAM(IDC_NET_LIST, LBN_SELCHANGE),
                           reinterpret_cast<LPARAM>(::GetDlgItem(page.hwnd(), IDC_NET_LIST)));
        }
    // The dialog runs modally inside the click; the rest happens from a timer in its loop.
    bool ipDone = false, failed = false;
    std::size_t next = 0;
    int stage = 0;
    HWND ipDialog = nullptr;
    const ULONGLONG deadline = ::GetTickCount64() + 120000;
    struct Ctx {
        std::function<void()> tick;
    } ctx;
    ctx.tick = [&] {
        if (::GetTickCount64() > deadline && !failed) {
            failed = true;
            std::printf("timeout at stage %d\n", stage);
            if (HWND pw = FindDialogWith(IDC_PW_EDIT)) Click(pw, IDCANCEL);
        }
        if (stage == 0) {
            ipDialog = FindDialogWith(IDC_IP_PROGRESS);
            if (!ipDialog) return;
            // The first reads ran in real time (one second per reply, as the dialog sets it);
            // the change runs in scaled time.
            if (g_scaled) netcfg::SetClock(g_scaled);
            if (automatic) {
                ::CheckDlgButton(ipDialog, IDC_IP_DHCP, BST_CHECKED);
                Click(ipDialog, IDC_IP_DHCP);
            } else {
                netcfg::dlg::SetIpControl(::GetDlgItem(ipDialog, IDC_IP_ADDRESS), to);
            }
            Click(ipDialog, IDOK);
            stage = 1;
            return;
        }
        if (HWND pw = FindDialogWith(IDC_PW_EDIT, ipDialog)) {
            const bool wrong = ::IsWindowVisible(::GetDlgItem(pw, IDC_PW_TEXT5));
            std::printf("prompt %d\n", wrong ? 2 : 1);
            std::fflush(stdout);
            if (next >= passwords.size()) {
                Click(pw, IDCANCEL);
            } else {
                ::SetDlgItemTextW(pw, IDC_PW_EDIT, Utf8ToWide(passwords[next++]).c_str());
                Click(pw, IDOK);
            }
            // Not found again before the prompt has gone.
            ::ShowWindow(pw, SW_HIDE);
        }
    };
    static Ctx* current = nullptr;
    current = &ctx;
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 30, [](HWND, UINT, UINT_PTR, DWORD) {
        if (current) current->tick();
    });
    ::SendMessageW(page.hwnd(), WM_COMMAND, MAKEWPARAM(IDC_NET_IP_SETTINGS, BN_CLICKED),
                   reinterpret_cast<LPARAM>(::GetDlgItem(page.hwnd(), IDC_NET_IP_SETTINGS)));
    ipDone = true;
    ::KillTimer(nullptr, timer);
    current = nullptr;
    if (!ipDone || failed) return 1;
    if (d.messages_.last.find(L"could not") != std::wstring::npos) {
        std::printf("not changed\n");
        return 3;
    }
    // The page searched again on return: the printer answers from where it went.
    if (!PumpUntil([&] { return Contains(page.Listed(), wto); }, 20000)) {
        d.PrintRows();
        return 1;
    }
    std::printf("found %s\n", to.c_str());
    d.PrintRows();
    return 0;
}

// Selects `ssid` in the simple-AP setup once its first scan is over, and presses OK.
void JoinInSetup(const std::wstring& ssid, bool& pressed) {
    HWND setup = FindDialogWith(IDC_AP_LIST);
    if (!setup || pressed) return;
    HWND list = ::GetDlgItem(setup, IDC_AP_LIST);
    // The list is disabled while the setup scans.
    if (!::IsWindowEnabled(list)) return;
    const int rows = ListView_GetItemCount(list);
    for (int i = 0; i < rows; ++i) {
        wchar_t text[64] = {};
        ListView_GetItemText(list, i, 0, text, 64);
        if (ssid != text) continue;
        ListView_SetItemState(list, i, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        ::SendMessageW(::GetDlgItem(setup, IDOK), BM_CLICK, 0, 0);
        pressed = true;
        return;
    }
}

int SimpleAp(Driver& d, const std::string& ssid, const std::string& address) {
    auto& page = d.page();
    PumpUntil([] { return false; }, 1500); // whatever answers before the setup
    d.PrintRows();
    const std::wstring wssid = Utf8ToWide(ssid), waddress = Utf8ToWide(address);
    bool pressed = false;
    static std::function<void()> tick;
    tick = [&] { JoinInSetup(wssid, pressed); };
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 30, [](HWND, UINT, UINT_PTR, DWORD) { tick(); });
    // The setup runs modally inside the click.
    ::SendMessageW(page.hwnd(), WM_COMMAND, MAKEWPARAM(IDC_NET_SIMPLE_AP, BN_CLICKED),
                   reinterpret_cast<LPARAM>(::GetDlgItem(page.hwnd(), IDC_NET_SIMPLE_AP)));
    ::KillTimer(nullptr, timer);
    tick = nullptr;
    std::printf("switched %d\n", d.wlan().switched ? 1 : 0);
    std::fflush(stdout);
    // After the pause the page searches again: the printer answers on its access point.
    const bool found = PumpUntil([&] { return Contains(page.Listed(), waddress); }, 20000);
    if (found) std::printf("found %s\n", address.c_str());
    d.PrintRows();
    // Exit: as the utility does, back to the network the computer was on.
    if (d.wlan().switched && d.wlan().saved)
        std::printf("restored %d\n", wlan::RestoreConnection(d.wlan()));
    return found && pressed ? 0 : 1;
}

int Link(Driver& d) {
    // The link belongs to a Windows Sockets start of its own, as the communication library's.
    WSADATA data;
    if (::WSAStartup(MAKEWORD(2, 2), &data) != 0) return 1;
    SOCKET listener = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = ::htonl(INADDR_LOOPBACK);
    int len = sizeof a;
    ::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(listener, 1);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
    SOCKET client = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (::connect(client, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return 1;
    SOCKET server = ::accept(listener, nullptr, nullptr);
    if (!d.Start()) return 1;
    for (int i = 0; i < 3; ++i) {
        d.page().Search();
        PumpUntil([] { return false; }, 200);
    }
    ::DestroyWindow(d.page().hwnd());
    const char ping[] = "ping";
    char got[8] = {};
    const bool ok = ::send(client, ping, 4, 0) == 4 && ::recv(server, got, 4, 0) == 4 &&
                    std::string(got) == "ping";
    std::printf(ok ? "link ok\n" : "link broken (error %d)\n", ::WSAGetLastError());
    return ok ? 0 : 1;
}

int Bench(Driver& d, std::size_t count) {
    LARGE_INTEGER start, freq, last{};
    ::QueryPerformanceFrequency(&freq);
    ::QueryPerformanceCounter(&start);
    d.page().Search();
    std::size_t seen = 0;
    PumpUntil(
        [&] {
            const std::size_t n = Rows(d.page());
            if (n > seen) {
                seen = n;
                ::QueryPerformanceCounter(&last);
            }
            return n >= count;
        },
        20000);
    PumpUntil([] { return false; }, 500);
    std::printf("listed %zu\nlast_row_ms %.1f\n", d.page().Listed().size(),
                seen ? double(last.QuadPart - start.QuadPart) * 1000.0 / double(freq.QuadPart)
                     : -1.0);
    return d.page().Listed().size() >= count ? 0 : 1;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> a;
    for (int i = 1; i < argc; ++i)
        a.push_back(kq::WideToUtf8(argv[i]));
    std::uint32_t scale = 1;
    if (a.size() >= 2 && a[0] == "-s") {
        scale = static_cast<std::uint32_t>(std::atoi(a[1].c_str()));
        a.erase(a.begin(), a.begin() + 2);
    }
    kq::ScaledClock clock(scale > 0 ? scale : 1);
    if (scale > 1) g_scaled = &clock;
    if (a.empty()) return 2;
    Driver d;
    if (a[0] == "link") return Link(d);
    // At start-up, as the utility: the network to go back to.
    if (a[0] == "simpleap") kq::wlan::SaveConnection(d.wlan());
    if (!d.Start()) {
        std::printf("no page\n");
        return 1;
    }
    int r = 2;
    if (a[0] == "list" && a.size() >= 2)
        r = List(d, std::strtoul(a[1].c_str(), nullptr, 10), a.size() > 2 ? a[2].c_str() : nullptr);
    else if (a[0] == "change" && a.size() >= 4)
        r = Change(d, a[1], a[2], a[3] == "auto", std::vector<std::string>(a.begin() + 4, a.end()));
    else if (a[0] == "simpleap" && a.size() == 3)
        r = SimpleAp(d, a[1], a[2]);
    else if (a[0] == "bench" && a.size() == 2)
        r = Bench(d, std::strtoul(a[1].c_str(), nullptr, 10));
    std::fflush(stdout);
    kq::netcfg::SetClock(nullptr);
    return r;
}
