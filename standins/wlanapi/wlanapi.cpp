// Stand-in for wlanapi.dll: the Native Wi-Fi calls the shell makes, played
// from a script (script.h). Every call is written to the script's log, each
// profile document written is kept beside it, and the handles and lists
// still held are counted (KqWlanOutstanding), so tests see leaks.

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <objbase.h>
#include <wlanapi.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/text.h"
#include "standins/wlanapi/script.h"

// Flags of an available network the MinGW header does not define (wlanapi.h of the SDK).
#ifndef WLAN_AVAILABLE_NETWORK_CONNECTED
#define WLAN_AVAILABLE_NETWORK_CONNECTED 0x00000001
#endif
#ifndef WLAN_AVAILABLE_NETWORK_HAS_PROFILE
#define WLAN_AVAILABLE_NETWORK_HAS_PROFILE 0x00000002
#endif

using kq::wlanstandin::Network;
using kq::wlanstandin::Script;

namespace {

// A profile document given to WlanSetProfile, reduced to what is compared later. The network list
// shows name for a network with this ssid that has no scripted profile, and WlanConnect joins by
// name, ssid and key.
struct Written {
    std::wstring name;
    std::string ssid;
    std::wstring key;
};

struct Registration {
    WLAN_NOTIFICATION_CALLBACK callback = nullptr;
    void* context = nullptr;
};

// All of it is guarded by lock. pending is an index into script.networks, -1 when no join waits,
// and readsLeft counts the list reads until that join happens. handles and memory hold what
// KqWlanOutstanding reports; nextHandle makes client handles 1, 2, 3 and so on, never reused.
struct State {
    std::mutex lock;
    std::wstring path;
    Script script;
    std::vector<Written> written;
    int profilesWritten = 0;
    int pending = -1; // network being joined
    uint32_t readsLeft = 0;
    int handles = 0;
    int memory = 0;
    uintptr_t nextHandle = 1;
};
// Every exported call goes through this one instance, so all client handles share one scripted
// world.
State& S() {
    static State* s = new State; // lives until the process ends (scan threads may outlive main)
    return *s;
}
// Held while a notification runs; unregistering takes it, so no callback runs afterwards.
std::recursive_mutex& CallbackLock() {
    static auto* m = new std::recursive_mutex;
    return *m;
}
// Maps each client handle to its callback. It is guarded by CallbackLock rather than the state
// lock, so a notification thread never needs the state lock.
std::map<HANDLE, Registration>& Registrations() {
    static auto* r = new std::map<HANDLE, Registration>;
    return *r;
}

// Opens, appends and closes for each line. Callers hold the state lock, which keeps the lines of
// this process whole and in order. An empty log path means nothing is written.
void Log(const std::string& line) {
    const std::wstring& file = S().script.log;
    if (file.empty()) return;
    HANDLE h = ::CreateFileW(file.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return;
    const std::string text = line + "\n";
    DWORD n = 0;
    ::WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &n, nullptr);
    ::CloseHandle(h);
}

std::string Hex(std::string_view bytes) {
    std::string out;
    char b[4];
    for (unsigned char c : bytes) {
        std::snprintf(b, sizeof b, "%02X", c);
        out += b;
    }
    return out;
}

std::string GuidText(const GUID& g) {
    wchar_t t[40] = {};
    ::StringFromGUID2(g, t, 40);
    return kq::WideToUtf8(t);
}

// Reads the script KQ_WLAN_SCRIPT names when it is another than before; the
// world starts afresh with it. Called with the lock held.
void Reload() {
    wchar_t path[MAX_PATH] = {};
    ::GetEnvironmentVariableW(L"KQ_WLAN_SCRIPT", path, MAX_PATH);
    // An unchanged path keeps the world, with its joins and written profiles, across handles; an
    // unset variable gives an empty path. handles and memory are not reset, so the outstanding
    // counts carry over a reload.
    if (S().path == path) return;
    S().path = path;
    S().script = Script{};
    S().written.clear();
    S().profilesWritten = 0;
    S().pending = -1;
    std::string error;
    // A failed load leaves the fresh default Script, an empty world with no log, since LoadScript
    // assigns to it only on success.
    if (path[0] && !kq::wlanstandin::LoadScript(path, S().script, error))
        std::fprintf(stderr, "wlanapi stand-in: %s\n", error.c_str());
}

// A network's iface is a position in script.interfaces; a null or unknown GUID gives -1.
int InterfaceIndex(const GUID* g) {
    const auto& ifs = S().script.interfaces;
    for (std::size_t i = 0; g && i < ifs.size(); ++i)
        if (::IsEqualGUID(ifs[i], *g)) return static_cast<int>(i);
    return -1;
}

// Zeroed, so every field of a list entry that is not set below is 0. Each success is counted until
// WlanFreeMemory gives it back.
void* Allocate(std::size_t size) {
    void* p = ::HeapAlloc(::GetProcessHeap(), HEAP_ZERO_MEMORY, size);
    if (p) ++S().memory;
    return p;
}

// Decodes the five named XML entities and &#x hex references. Other entities are dropped, and an &
// with no ; after it ends the text. For example, "a&amp;b&#x41;" gives "a&bA".
std::wstring Unescape(std::wstring_view t) {
    std::wstring out;
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i] != L'&') {
            out += t[i];
            continue;
        }
        const std::size_t end = t.find(L';', i);
        if (end == std::wstring_view::npos) break;
        const std::wstring e(t.substr(i + 1, end - i - 1));
        if (e == L"amp")
            out += L'&';
        else if (e == L"lt")
            out += L'<';
        else if (e == L"gt")
            out += L'>';
        else if (e == L"quot")
            out += L'"';
        else if (e == L"apos")
            out += L'\'';
        else if (e.size() > 2 && e[0] == L'#' && e[1] == L'x')
            out += static_cast<wchar_t>(std::wcstoul(e.c_str() + 2, nullptr, 16));
        i = end;
    }
    return out;
}

// The content of the first <tag> at or after `from`.
std::wstring Element(const std::wstring& xml, const std::wstring& tag, std::size_t from = 0) {
    // Only a bare tag without attributes matches. The closing tag is searched for from the opening
    // one on, and a missing closing tag gives an empty text.
    const std::wstring open = L"<" + tag + L">", close = L"</" + tag + L">";
    const std::size_t a = xml.find(open, from);
    if (a == std::wstring::npos) return {};
    const std::size_t b = xml.find(close, a);
    return b == std::wstring::npos ? std::wstring()
                                   : xml.substr(a + open.size(), b - a - open.size());
}

// Splits control at its last colon into an IPv4 address and a port. It sends line with a newline
// over TCP and reads one reply line byte by byte, until a newline or the end of the stream. The
// state lock is taken only for the log at the end, so callers must not hold it, since that mutex
// is not recursive.
void SendControlLine(const std::string& control, const std::string& line) {
    const std::size_t colon = control.rfind(':');
    if (colon == std::string::npos) return;
    WSADATA wsa;
    if (::WSAStartup(MAKEWORD(2, 2), &wsa) != 0) return;
    SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<u_short>(std::stoi(control.substr(colon + 1))));
    ::inet_pton(AF_INET, control.substr(0, colon).c_str(), &a.sin_addr);
    std::string reply;
    if (s != INVALID_SOCKET && ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
        const std::string text = line + "\n";
        ::send(s, text.data(), static_cast<int>(text.size()), 0);
        char c;
        while (::recv(s, &c, 1, 0) == 1 && c != '\n')
            reply += c;
    }
    if (s != INVALID_SOCKET) ::closesocket(s);
    ::WSACleanup();
    std::lock_guard<std::mutex> g(S().lock);
    Log("on_connect " + line + " -> " + reply);
}

// The joined network becomes the connected one of its interface.
void Join(int index, std::vector<Network*>& joined) {
    auto& nets = S().script.networks;
    // Every other network on the same interface stops being connected first, so at most one
    // network per interface is connected.
    for (auto& n : nets)
        if (n.iface == nets[index].iface) n.connected = false;
    nets[index].connected = true;
    Log("joined " + Hex(nets[index].ssid));
    // The pointer is kept so the control line can be sent once the state lock has been released.
    joined.push_back(&nets[index]);
}

void RunOnConnect(const std::vector<Network*>& joined) {
    for (const Network* n : joined)
        if (!n->onConnectControl.empty()) SendControlLine(n->onConnectControl, n->onConnectLine);
}

// Runs on its own detached thread. The delay passes without any lock, then the registration is
// looked up under CallbackLock, so a client that closed or unregistered in the meantime gets no
// call. Only a scan failure carries data, the reason, which points into this stack frame and is
// valid only during the callback.
void Notify(HANDLE client, GUID iface, DWORD code, DWORD reason, uint32_t delayMs) {
    ::Sleep(delayMs);
    std::lock_guard<std::recursive_mutex> g(CallbackLock());
    auto it = Registrations().find(client);
    if (it == Registrations().end() || !it->second.callback) return;
    WLAN_NOTIFICATION_DATA data{};
    data.NotificationSource = WLAN_NOTIFICATION_SOURCE_ACM;
    data.NotificationCode = code;
    data.InterfaceGuid = iface;
    data.dwDataSize = code == wlan_notification_acm_scan_fail ? sizeof reason : 0;
    data.pData = code == wlan_notification_acm_scan_fail ? &reason : nullptr;
    it->second.callback(&data, it->second.context);
}

} // namespace

extern "C" {

DWORD WINAPI WlanOpenHandle(DWORD, PVOID, PDWORD negotiated, PHANDLE client) {
    std::lock_guard<std::mutex> g(S().lock);
    // Only opening a handle reloads the script, so a changed KQ_WLAN_SCRIPT takes effect at the
    // next open.
    Reload();
    Log("WlanOpenHandle");
    // A scripted failure returns before a handle is made, so nothing is counted.
    if (S().script.openResult) return S().script.openResult;
    if (negotiated) *negotiated = 2;
    *client = reinterpret_cast<HANDLE>(S().nextHandle++);
    ++S().handles;
    return ERROR_SUCCESS;
}

DWORD WINAPI WlanCloseHandle(HANDLE client, PVOID) {
    {
        // The registration is removed first, under CallbackLock, so a scan notification still on
        // its way finds nothing and no callback runs after the close.
        std::lock_guard<std::recursive_mutex> c(CallbackLock());
        Registrations().erase(client);
    }
    std::lock_guard<std::mutex> g(S().lock);
    Log("WlanCloseHandle");
    --S().handles;
    return ERROR_SUCCESS;
}

VOID WINAPI WlanFreeMemory(PVOID memory) {
    // Null is ignored and not counted, matching Allocate, which counts only successes.
    if (!memory) return;
    std::lock_guard<std::mutex> g(S().lock);
    ::HeapFree(::GetProcessHeap(), 0, memory);
    --S().memory;
}

DWORD WINAPI WlanEnumInterfaces(HANDLE, PVOID, PWLAN_INTERFACE_INFO_LIST* out) {
    std::lock_guard<std::mutex> g(S().lock);
    if (S().script.enumResult) return S().script.enumResult;
    const auto& ifs = S().script.interfaces;
    // There is room for at least one entry, so an empty list still gets a non-empty allocation
    // while dwNumberOfItems stays 0. Two interfaces give the header plus two entries.
    const std::size_t size = offsetof(WLAN_INTERFACE_INFO_LIST, InterfaceInfo) +
                             (ifs.empty() ? 1 : ifs.size()) * sizeof(WLAN_INTERFACE_INFO);
    auto* list = static_cast<PWLAN_INTERFACE_INFO_LIST>(Allocate(size));
    list->dwNumberOfItems = static_cast<DWORD>(ifs.size());
    for (std::size_t i = 0; i < ifs.size(); ++i) {
        list->InterfaceInfo[i].InterfaceGuid = ifs[i];
        std::swprintf(list->InterfaceInfo[i].strInterfaceDescription, 256, L"Stand-in adapter %u",
                      static_cast<unsigned>(i));
        list->InterfaceInfo[i].isState = wlan_interface_state_connected;
    }
    *out = list;
    return ERROR_SUCCESS;
}

DWORD WINAPI WlanGetAvailableNetworkList(HANDLE, const GUID* iface, DWORD, PVOID,
                                         PWLAN_AVAILABLE_NETWORK_LIST* out) {
    std::vector<Network*> joined;
    {
        std::lock_guard<std::mutex> g(S().lock);
        Script& s = S().script;
        if (s.listResult) return s.listResult;
        const int index = InterfaceIndex(iface);
        if (index < 0) return ERROR_INVALID_PARAMETER;
        // Each list read counts down a pending join. With connectAfterReads 2, the first read
        // after WlanConnect leaves 1 and the second read joins; that same read already shows the
        // network as connected.
        if (S().pending >= 0 && S().readsLeft > 0 && --S().readsLeft == 0) {
            Join(S().pending, joined);
            S().pending = -1;
        }
        std::vector<const Network*> seen;
        for (const auto& n : s.networks)
            if (n.iface == index) seen.push_back(&n);
        const std::size_t size = offsetof(WLAN_AVAILABLE_NETWORK_LIST, Network) +
                                 (seen.empty() ? 1 : seen.size()) * sizeof(WLAN_AVAILABLE_NETWORK);
        auto* list = static_cast<PWLAN_AVAILABLE_NETWORK_LIST>(Allocate(size));
        list->dwNumberOfItems = static_cast<DWORD>(seen.size());
        for (std::size_t i = 0; i < seen.size(); ++i) {
            const Network& n = *seen[i];
            WLAN_AVAILABLE_NETWORK& e = list->Network[i];
            e.dot11Ssid.uSSIDLength = static_cast<ULONG>(n.ssid.size() > 32 ? 32 : n.ssid.size());
            std::memcpy(e.dot11Ssid.ucSSID, n.ssid.data(), e.dot11Ssid.uSSIDLength);
            e.dot11BssType = dot11_BSS_type_infrastructure;
            e.bNetworkConnectable = TRUE;
            e.wlanSignalQuality = n.quality;
            std::wstring profile = kq::Utf8ToWide(n.profile);
            // A scripted profile name wins; otherwise the first written profile with the same SSID
            // bytes gives its name.
            for (const auto& w : S().written)
                if (profile.empty() && w.ssid == n.ssid) profile = w.name;
            lstrcpynW(e.strProfileName, profile.c_str(), WLAN_MAX_NAME_LENGTH);
            if (!profile.empty()) e.dwFlags |= WLAN_AVAILABLE_NETWORK_HAS_PROFILE;
            if (n.connected) e.dwFlags |= WLAN_AVAILABLE_NETWORK_CONNECTED;
        }
        *out = list;
    }
    RunOnConnect(joined);
    return ERROR_SUCCESS;
}

DWORD WINAPI WlanRegisterNotification(HANDLE client, DWORD source, BOOL,
                                      WLAN_NOTIFICATION_CALLBACK callback, PVOID context, PVOID,
                                      PDWORD previous) {
    // The locks are taken in this order: CallbackLock, then the state lock. Nowhere in this file
    // is CallbackLock taken while the state lock is held.
    std::lock_guard<std::recursive_mutex> c(CallbackLock());
    if (previous) *previous = Registrations().count(client) ? WLAN_NOTIFICATION_SOURCE_ACM : 0;
    // Source NONE removes the client's callback. Any other source stores it, replacing an earlier
    // one, and a later call reports it as ACM.
    if (source == WLAN_NOTIFICATION_SOURCE_NONE)
        Registrations().erase(client);
    else
        Registrations()[client] = {callback, context};
    std::lock_guard<std::mutex> g(S().lock);
    Log(source == WLAN_NOTIFICATION_SOURCE_NONE ? "WlanRegisterNotification none"
                                                : "WlanRegisterNotification acm");
    return ERROR_SUCCESS;
}

DWORD WINAPI WlanScan(HANDLE client, const GUID* iface, const PDOT11_SSID, const PWLAN_RAW_DATA,
                      PVOID) {
    std::lock_guard<std::mutex> g(S().lock);
    const Script& s = S().script;
    Log("WlanScan " + (iface ? GuidText(*iface) : std::string("-")));
    if (s.scanResult) return s.scanResult;
    // "none" and a null interface succeed with no notification. "complete" sends scan_complete;
    // any other scan value sends scan_fail, with the reason set only for "fail" and 0 otherwise.
    if (s.scan == "none" || !iface) return ERROR_SUCCESS;
    const DWORD code = s.scan == "complete" ? wlan_notification_acm_scan_complete
                                            : wlan_notification_acm_scan_fail;
    const DWORD reason = s.scan == "fail" ? 0x00038004 : 0; // a failure with a reason, or with 0
    // The thread gets its own copy of the interface GUID and the delay, and delivers after
    // WlanScan has returned and released the state lock.
    std::thread(Notify, client, *iface, code, reason, s.scanDelayMs).detach();
    return ERROR_SUCCESS;
}

DWORD WINAPI WlanSetProfile(HANDLE, const GUID* iface, DWORD flags, LPCWSTR xml, LPCWSTR, BOOL,
                            PVOID, DWORD* reason) {
    std::lock_guard<std::mutex> g(S().lock);
    // Every call is numbered and logged, failing ones too. The document is saved to the log path
    // plus .profileN.xml before the scripted result is checked, so tests can inspect documents
    // whose writes were refused.
    const int n = ++S().profilesWritten;
    Log("WlanSetProfile " + std::to_string(n) + " flags=" + std::to_string(flags) +
        " iface=" + (iface ? GuidText(*iface) : "-"));
    if (!S().script.log.empty() && xml) {
        const std::wstring file = S().script.log + L".profile" + std::to_wstring(n) + L".xml";
        HANDLE h = ::CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
        const std::string text = kq::WideToUtf8(xml);
        DWORD written = 0;
        if (h != INVALID_HANDLE_VALUE) {
            ::WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
            ::CloseHandle(h);
        }
    }
    if (reason) *reason = 0;
    if (S().script.setProfileResult) return S().script.setProfileResult;
    if (!xml) return ERROR_INVALID_PARAMETER;
    const std::wstring doc(xml);
    Written w;
    // The first <name> is the profile name; the SSID comes from the <hex> after <SSID>, or else
    // from the <name> after it. Without an <SSID> element, ssidAt is npos and both searches find
    // nothing, so the SSID is empty.
    w.name = Unescape(Element(doc, L"name"));
    const std::size_t ssidAt = doc.find(L"<SSID>");
    const std::wstring hex = Element(doc, L"hex", ssidAt);
    if (!hex.empty()) {
        for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
            w.ssid += static_cast<char>(std::wcstoul(hex.substr(i, 2).c_str(), nullptr, 16));
    } else {
        for (wchar_t c : Unescape(Element(doc, L"name", ssidAt)))
            w.ssid += static_cast<char>(c);
    }
    w.key = Unescape(Element(doc, L"keyMaterial"));
    // A profile written again under the same name replaces the old one and moves to the end of the
    // list.
    std::erase_if(S().written, [&](const Written& o) { return o.name == w.name; });
    S().written.push_back(w);
    return ERROR_SUCCESS;
}

DWORD WINAPI WlanConnect(HANDLE, const GUID* iface, const PWLAN_CONNECTION_PARAMETERS p, PVOID) {
    std::vector<Network*> joined;
    {
        std::lock_guard<std::mutex> g(S().lock);
        Script& s = S().script;
        const std::string profile = p && p->strProfile ? kq::WideToUtf8(p->strProfile) : "";
        std::string ssid = "-";
        if (p && p->pDot11Ssid)
            ssid = Hex({reinterpret_cast<const char*>(p->pDot11Ssid->ucSSID),
                        p->pDot11Ssid->uSSIDLength > 32 ? 32 : p->pDot11Ssid->uSSIDLength});
        Log("WlanConnect profile=" + profile + " ssid=" + ssid +
            " flags=" + std::to_string(p ? p->dwFlags : 0));
        if (s.connectResult) return s.connectResult;
        const int index = InterfaceIndex(iface);
        if (!p || index < 0) return ERROR_INVALID_PARAMETER;
        int target = -1;
        // The scripted stored profiles come first. The search stops at the first network on the
        // interface whose profile name matches, and joins it unless storedProfileJoins is false.
        for (std::size_t i = 0; i < s.networks.size() && target < 0; ++i)
            if (s.networks[i].iface == index && !s.networks[i].profile.empty() &&
                s.networks[i].profile == profile) {
                if (s.networks[i].storedProfileJoins)
                    target = static_cast<int>(i);
                else
                    Log("stored profile refused");
                break;
            }
        // Then the written profiles of that name are tried, but only while no target has been
        // found. A network on the interface with the same SSID bytes is joined when its passphrase
        // is empty or equals the written key.
        for (const auto& w : S().written) {
            if (target >= 0 || kq::WideToUtf8(w.name) != profile) continue;
            for (std::size_t i = 0; i < s.networks.size() && target < 0; ++i) {
                const Network& n = s.networks[i];
                if (n.iface != index || n.ssid != w.ssid) continue;
                if (n.passphrase.empty() || kq::Utf8ToWide(n.passphrase) == w.key)
                    target = static_cast<int>(i);
                else
                    Log("passphrase refused");
            }
        }
        // The interface leaves its network even when no target matches, and the call still
        // succeeds, so a refused join shows as disconnected.
        for (auto& n : s.networks)
            if (n.iface == index) n.connected = false; // the interface leaves its network
        // A connectAfterReads of 0 joins at once; otherwise the join waits for list reads, and a
        // later WlanConnect replaces a join that is still pending.
        if (target >= 0 && s.connectAfterReads == 0)
            Join(target, joined);
        else if (target >= 0) {
            S().pending = target;
            S().readsLeft = s.connectAfterReads;
        }
    }
    RunOnConnect(joined);
    return ERROR_SUCCESS;
}

DWORD WINAPI WlanDisconnect(HANDLE, const GUID* iface, PVOID) {
    std::lock_guard<std::mutex> g(S().lock);
    Log("WlanDisconnect " + (iface ? GuidText(*iface) : std::string("-")));
    if (S().script.disconnectResult) return S().script.disconnectResult;
    const int index = InterfaceIndex(iface);
    for (auto& n : S().script.networks)
        if (n.iface == index) n.connected = false;
    return ERROR_SUCCESS;
}

// Handles opened and lists handed out that were not given back yet.
__declspec(dllexport) void KqWlanOutstanding(int* handles, int* memory) {
    std::lock_guard<std::mutex> g(S().lock);
    if (handles) *handles = S().handles;
    if (memory) *memory = S().memory;
}

} // extern "C"
