/*
 * Wraps the Native Wi-Fi calls so that each operation opens its own client, lists the interfaces
 * and then reads or writes per interface, with the handle and list wrappers closing and freeing
 * them on return. NetworkScan scans the interfaces one at a time. Start registers for ACM
 * notifications and scans the first interface. The notification thread clears pending_ when that
 * scan completes or fails. Poll, driven by the owner's timer, reads the interface once pending_ is
 * clear or the deadline has passed, moves to the next, and Finish unregisters and closes at the
 * end. ConnectNetwork either reconnects by a stored profile or writes a new WPA2 profile through
 * ConnectWithProfile, and SaveConnection and RestoreConnection use it around the restore record.
 */
#include "wlan/wlan_client.h"

#include <objbase.h>

#include <cstdio>
#include <cstring>

#include "base/library.h"
#include "base/trace.h"
#include "wlan/wlan_rules.h"

namespace kq::wlan {

namespace {

PrintSink& Sink() {
    // A function-local static, so the sink exists on first use; it stays empty until SetPrintSink
    // gives it a callable.
    static PrintSink sink;
    return sink;
}

std::wstring Format(const wchar_t* format, unsigned value) {
    wchar_t text[128];
    std::swprintf(text, 128, format, value);
    return text;
}

std::string_view SsidBytes(const DOT11_SSID& ssid) {
    // Clamps the reported length so the view is never longer than kMaxSsidBytes; the view points
    // into the platform's list and is valid only while that list is held.
    const ULONG n = ssid.uSSIDLength > kMaxSsidBytes ? kMaxSsidBytes : ssid.uSSIDLength;
    return {reinterpret_cast<const char*>(ssid.ucSSID), n};
}

// The Native Wi-Fi library is imported to be loaded on its first call, and a system may lack it
// (a server without the wireless components). Every use begins with opening a client, which
// first makes sure the library is there: without it there is no client, as when the wireless
// service is not running, and the utility runs without its wireless functions instead of not
// starting at all.
bool LibraryPresent() {
    // Evaluated once per process as a local static; later calls reuse the answer, and a failed
    // load is not tried again.
    static const bool present = LoadAppLibrary(L"wlanapi.dll") != nullptr;
    return present;
}

// Opens the client (version 2) and lists its interfaces; false when either fails.
bool OpenWithInterfaces(Client& client, WlanMemory<WLAN_INTERFACE_INFO_LIST>& interfaces) {
    if (!LibraryPresent()) return false;
    DWORD negotiated = 0;
    // The negotiated version lands in a local and is not otherwise used.
    if (::WlanOpenHandle(2, nullptr, &negotiated, client.put()) != ERROR_SUCCESS) return false;
    PWLAN_INTERFACE_INFO_LIST list = nullptr;
    if (::WlanEnumInterfaces(client.get(), nullptr, &list) != ERROR_SUCCESS) return false;
    interfaces.reset(list);
    return true;
}

// The interface's available networks; null when they cannot be read.
WlanMemory<WLAN_AVAILABLE_NETWORK_LIST> Networks(HANDLE client, const GUID& iface) {
    PWLAN_AVAILABLE_NETWORK_LIST list = nullptr;
    if (::WlanGetAvailableNetworkList(client, &iface, 0, nullptr, &list) != ERROR_SUCCESS)
        return nullptr;
    return WlanMemory<WLAN_AVAILABLE_NETWORK_LIST>(list);
}

// The diagnostic line of errors 5, 6 and 87; none for others.
void PrintError(DWORD error, bool withPermission) {
    // Access denied is printed only when withPermission is set (the connect call); a denied
    // profile write prints nothing.
    if (error == ERROR_ACCESS_DENIED && withPermission) Print(L"NO PERMISSION TO CONNECT\n");
    if (error == ERROR_INVALID_HANDLE) Print(L"INVALID HANDLE\n");
    if (error == ERROR_INVALID_PARAMETER) Print(L"INVALID PARAMETERS\n");
}

} // namespace

void SetPrintSink(PrintSink sink) {
    // Moving an empty function in makes Print fall back to the trace.
    Sink() = std::move(sink);
}

void Print(std::wstring_view line) {
    if (Sink()) {
        Sink()(line);
        return;
    }
    // The default path prefixes "wlan: " and drops trailing newlines, so "INVALID HANDLE\n" is
    // traced as "wlan: INVALID HANDLE".
    std::wstring text(L"wlan: ");
    text += line;
    while (!text.empty() && text.back() == L'\n')
        text.pop_back();
    Trace(text);
}

std::wstring InterfaceText(const GUID& guid) {
    // 40 units hold a braced GUID of 38 characters plus its terminator; the zero fill gives an
    // empty text if the call writes nothing.
    wchar_t text[40] = {};
    ::StringFromGUID2(guid, text, 40);
    return text;
}

// --- the scan -----------------------------------------------------------------

NetworkScan::~NetworkScan() {
    Cancel();
}

bool NetworkScan::Start(bool printersOnly, uint64_t nowMs) {
    // Cancelling first means that restarting a running scan unregisters and closes the old client
    // before the fields are reset.
    Cancel();
    printersOnly_ = printersOnly;
    rows_.clear();
    result_ = kScanOk;
    current_ = 0;
    // finished_ is cleared before opening so that, on failure, Finish runs its cleanup and sets it
    // again; a failed Start leaves Result at -1 and Poll returning true at once.
    finished_ = false;
    if (!OpenWithInterfaces(client_, interfaces_) ||
        ::WlanRegisterNotification(client_.get(), WLAN_NOTIFICATION_SOURCE_ACM, TRUE,
                                   &NetworkScan::OnNotification, this, nullptr,
                                   nullptr) != ERROR_SUCCESS) {
        result_ = kScanFailed;
        Finish();
        return false;
    }
    // Recorded so that Finish knows to unregister; with zero interfaces the scan ends at once with
    // result 0 and no rows.
    registered_ = true;
    if (interfaces_->dwNumberOfItems == 0)
        Finish();
    else
        StartInterface(nowMs);
    return true;
}

void NetworkScan::StartInterface(uint64_t nowMs) {
    const WLAN_INTERFACE_INFO& info = interfaces_->InterfaceInfo[current_];
    Print(InterfaceText(info.InterfaceGuid) + L"\n");
    // Each interface gets its own bound counted from its start; e.g. started at 5000 ms, Poll
    // stops waiting at 15000.
    deadline_ = nowMs + kScanBoundMs;
    // Set before WlanScan, so a completion that the notification thread reports straight away
    // finds the index and clears it.
    pending_.store(static_cast<int>(current_));
    if (::WlanScan(client_.get(), &info.InterfaceGuid, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS) {
        result_ = kScanFailed; // its list may still be read
        // Clearing the wait lets the next Poll read this interface at once instead of waiting out
        // the bound.
        pending_.store(-1);
    }
}

bool NetworkScan::Poll(uint64_t nowMs) {
    if (finished_) return true;
    // While a scan is awaited, polls before the deadline return false; at or after it the wait is
    // dropped and the interface is read as if it had reported.
    if (pending_.load() >= 0) {
        if (nowMs < deadline_) return false;
        Print(L"scan did not report within its bound\n");
        pending_.store(-1);
    }
    ReadInterface();
    // current_ advances after each read; e.g. with two interfaces, the Poll that finds interface 0
    // done reads it and starts 1, and the next Poll that finds 1 done reads it and finishes.
    if (++current_ < interfaces_->dwNumberOfItems) {
        StartInterface(nowMs);
        return false;
    }
    Finish();
    return true;
}

void NetworkScan::ReadInterface() {
    const GUID& guid = interfaces_->InterfaceInfo[current_].InterfaceGuid;
    auto list = Networks(client_.get(), guid);
    // An unreadable list marks the whole scan failed, but the rows already collected stay and the
    // remaining interfaces are still scanned.
    if (!list) {
        result_ = kScanFailed;
        return;
    }
    const std::wstring iface = InterfaceText(guid);
    for (DWORD i = 0; i < list->dwNumberOfItems; ++i) {
        const WLAN_AVAILABLE_NETWORK& n = list->Network[i];
        const std::string_view ssid = SsidBytes(n.dot11Ssid);
        const int level = SignalLevel(n.wlanSignalQuality);
        const bool connected = (n.dwFlags & WLAN_AVAILABLE_NETWORK_CONNECTED) != 0;
        const bool hasProfile = (n.dwFlags & WLAN_AVAILABLE_NETWORK_HAS_PROFILE) != 0;
        // Every network is printed, including those filtered out below.
        std::wstring line = Format(L" [%u]: ", i) + Format(L"%d ", static_cast<unsigned>(level));
        line += L"[" + WidenSsid(ssid) + L"]";
        if (connected) line += L" - Connected";
        if (hasProfile) line += L" - Has profile";
        Print(line + L"\n");

        NetworkRow row;
        row.ssid = WidenSsid(ssid);
        bool listed = false;
        // A linear search keeps the first row per SSID across all interfaces, so an access point
        // seen by two adapters appears once, with the first adapter's level and interface.
        for (const auto& r : rows_)
            listed = listed || r.ssid == row.ssid;
        if (listed || (printersOnly_ && !IsPrinterAccessPoint(ssid))) continue;
        row.level = level;
        row.connected = connected;
        row.profile = n.strProfileName;
        row.iface = iface;
        rows_.push_back(std::move(row));
    }
}

void NetworkScan::Finish() {
    // Clearing pending_ first makes a late notification return early.
    pending_.store(-1);
    if (registered_) {
        // Unregistering waits for a callback in progress, so none runs on a gone object.
        ::WlanRegisterNotification(client_.get(), WLAN_NOTIFICATION_SOURCE_NONE, TRUE, nullptr,
                                   nullptr, nullptr, nullptr);
        registered_ = false;
    }
    // Freed only after unregistering, because the callback reads interfaces_.
    interfaces_.reset();
    client_.reset();
    finished_ = true;
}

void NetworkScan::Cancel() {
    // Does nothing on a finished or never-started scan, since finished_ starts true.
    if (!finished_) Finish();
}

VOID WINAPI NetworkScan::OnNotification(PWLAN_NOTIFICATION_DATA data, PVOID context) {
    auto* self = static_cast<NetworkScan*>(context);
    if (!data || !self || data->NotificationSource != WLAN_NOTIFICATION_SOURCE_ACM) return;
    if (data->NotificationCode != wlan_notification_acm_scan_complete &&
        data->NotificationCode != wlan_notification_acm_scan_fail)
        return;
    // The index is loaded once and used both to pick the interface and as the expected value of
    // the exchange, so a notification for an older interface leaves a newer wait in place.
    int index = self->pending_.load();
    // The interface list does not change while a scan is awaited.
    if (index < 0 || !self->interfaces_ ||
        std::memcmp(&self->interfaces_->InterfaceInfo[index].InterfaceGuid, &data->InterfaceGuid,
                    sizeof(GUID)) != 0)
        return;
    // Complete, or failed with any reason (0 included): the wait is over.
    self->pending_.compare_exchange_strong(index, -1);
}

int ScanAndList(bool printersOnly, std::vector<NetworkRow>& rows, Clock& clock) {
    NetworkScan scan;
    // Start's result is not checked: a failed Start leaves the scan finished, so the first Poll
    // returns true and -1 is returned.
    scan.Start(printersOnly, clock.NowMs());
    while (!scan.Poll(clock.NowMs()))
        clock.SleepMs(static_cast<uint32_t>(NetworkScan::kPollMs));
    // The rows are copied out before the scan is destroyed at return.
    rows = scan.Rows();
    return scan.Result();
}

// --- the connected network and connections ------------------------------------

bool FindConnectedNetwork(ConnectedNetwork& out) {
    // Returns the first network, in interface order and then list order, that is flagged both
    // connected and with a profile; a connected network without a profile is skipped, as are
    // interfaces whose lists cannot be read.
    Client client;
    WlanMemory<WLAN_INTERFACE_INFO_LIST> interfaces;
    if (!OpenWithInterfaces(client, interfaces)) return false;
    for (DWORD i = 0; i < interfaces->dwNumberOfItems; ++i) {
        const GUID& guid = interfaces->InterfaceInfo[i].InterfaceGuid;
        auto list = Networks(client.get(), guid);
        if (!list) continue;
        for (DWORD k = 0; k < list->dwNumberOfItems; ++k) {
            const WLAN_AVAILABLE_NETWORK& n = list->Network[k];
            const DWORD both =
                WLAN_AVAILABLE_NETWORK_CONNECTED | WLAN_AVAILABLE_NETWORK_HAS_PROFILE;
            if ((n.dwFlags & both) != both) continue;
            out.ssid = WidenSsid(SsidBytes(n.dot11Ssid));
            out.profile = n.strProfileName;
            out.iface = InterfaceText(guid);
            return true;
        }
    }
    return false;
}

bool ConnectWithProfile(HANDLE client, const GUID& iface, std::string_view ssid,
                        std::wstring_view passphrase) {
    // An SSID longer than the record holds is refused before the copy.
    if (ssid.size() > kMaxSsidBytes) return false;
    DOT11_SSID record{};
    record.uSSIDLength = static_cast<ULONG>(ssid.size());
    std::memcpy(record.ucSSID, ssid.data(), ssid.size());

    const auto xml = BuildProfileXml(ssid, passphrase);
    // With the length already checked, BuildProfileXml returns nothing only when the text reaches
    // kProfileCapacity, hence the message.
    if (!xml) {
        Print(L"PROFILE TOO LONG\n");
        return false;
    }
    DWORD reason = 0;
    // TRUE overwrites any existing profile of the same name; the reason code is collected but not
    // printed.
    DWORD error =
        ::WlanSetProfile(client, &iface, 0, xml->c_str(), nullptr, TRUE, nullptr, &reason);
    if (error != ERROR_SUCCESS) {
        PrintError(error, false);
        return false;
    }
    // The same name that BuildProfileXml writes, so WlanConnect finds the profile just stored.
    const std::wstring name = ProfileName(ssid);
    WLAN_CONNECTION_PARAMETERS params{};
    params.wlanConnectionMode = wlan_connection_mode_profile;
    params.strProfile = name.c_str();
    params.pDot11Ssid = &record;
    params.pDesiredBssidList = nullptr;
    params.dot11BssType = dot11_BSS_type_infrastructure;
    params.dwFlags = 0;
    error = ::WlanConnect(client, &iface, &params, nullptr);
    // Success means the request was accepted; whether the connection succeeded is left to
    // FindConnectedNetwork.
    if (error == ERROR_SUCCESS) return true;
    PrintError(error, true);
    return false;
}

int ConnectNetwork(std::wstring_view ssid, std::wstring_view profile, std::wstring_view iface,
                   const std::wstring* passphrase) {
    Client client;
    WlanMemory<WLAN_INTERFACE_INFO_LIST> interfaces;
    if (!OpenWithInterfaces(client, interfaces)) return kConnectNoClient;
    for (DWORD i = 0; i < interfaces->dwNumberOfItems; ++i) {
        const GUID& guid = interfaces->InterfaceInfo[i].InterfaceGuid;
        // Matched by substring of the braced GUID text, so an empty iface matches every interface.
        if (InterfaceText(guid).find(iface) == std::wstring::npos) continue;
        // A typed passphrase always writes a new profile, even when a profile name is given.
        if (!profile.empty() && !passphrase) {
            // Back to a known network: by its stored profile.
            DWORD error = ::WlanDisconnect(client.get(), &guid, nullptr);
            if (error != ERROR_SUCCESS) {
                Print(Format(L"WlanDisconnect failed error: %u\n", error));
                return kConnectNoDisconnect;
            }
            const std::wstring name(profile);
            WLAN_CONNECTION_PARAMETERS params{};
            params.wlanConnectionMode = wlan_connection_mode_profile;
            params.strProfile = name.c_str();
            params.dot11BssType = dot11_BSS_type_infrastructure;
            params.dwFlags = WLAN_CONNECTION_HIDDEN_NETWORK;
            error = ::WlanConnect(client.get(), &guid, &params, nullptr);
            if (error != ERROR_SUCCESS) Print(Format(L"WlanConnect failed error: %u\n", error));
            // A failed connect is only printed and the loop goes on, whereas a failed disconnect
            // returns at once.
            continue;
        }
        // A printer's access point, or a passphrase the operator typed: a new profile.
        const auto bytes = NarrowSsid(ssid);
        // NarrowSsid fails for text longer than kMaxSsidBytes units or holding a unit above 0xFF.
        if (!bytes) {
            Print(L"INVALID PARAMETERS\n");
            continue;
        }
        std::wstring chosen;
        if (passphrase) {
            chosen = *passphrase;
        } else {
            // The default passphrase bytes are widened one to one; it is empty when the SSID
            // matches neither printer rule.
            for (char c : DefaultPassphrase(*bytes))
                chosen += static_cast<wchar_t>(static_cast<unsigned char>(c));
        }
        ConnectWithProfile(client.get(), guid, *bytes, chosen);
    }
    return kConnectDone;
}

bool SaveConnection(WlanRestoreRecord& record) {
    ConnectedNetwork now;
    // saved reflects this lookup each time; a failed lookup clears it and leaves the texts
    // unchanged.
    record.saved = FindConnectedNetwork(now);
    if (record.saved) {
        record.texts[kSavedSsid] = now.ssid;
        record.texts[kSavedProfile] = now.profile;
        record.texts[kSavedInterface] = now.iface;
    }
    return record.saved;
}

int RestoreConnection(const WlanRestoreRecord& record) {
    // Restoring passes no passphrase, so with a saved profile text ConnectNetwork takes its
    // reconnect branch.
    if (!record.saved || !record.switched) return kConnectDone;
    return ConnectNetwork(record.texts[kSavedSsid], record.texts[kSavedProfile],
                          record.texts[kSavedInterface]);
}

} // namespace kq::wlan
