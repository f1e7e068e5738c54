#pragma once
// The layer over the platform's Native Wi-Fi interface (wlanapi): list the
// wireless networks in range, find the one the computer is connected to,
// connect (writing a WPA2-personal profile first) or go back to a stored
// profile. Every operation opens and closes its own client handle and frees
// every list it was given, on every path. No window: the simple-AP setup
// shows the results.
//
// Diagnostic lines go to the print sink (the debugger trace unless a caller
// sets another): a GUI process has no console.

#include <windows.h>
#include <wlanapi.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.h"
#include "base/unique_handle.h"
#include "wlan/restore_record.h"

// Flags of an available network the MinGW header does not define (wlanapi.h of the SDK).
#ifndef WLAN_AVAILABLE_NETWORK_CONNECTED
#define WLAN_AVAILABLE_NETWORK_CONNECTED 0x00000001
#endif
#ifndef WLAN_AVAILABLE_NETWORK_HAS_PROFILE
#define WLAN_AVAILABLE_NETWORK_HAS_PROFILE 0x00000002
#endif

namespace kq::wlan {

namespace traits {
struct Client {
    using Type = HANDLE;
    static Type invalid() noexcept { return nullptr; }
    static void close(Type h) noexcept { ::WlanCloseHandle(h, nullptr); }
};
struct FreeMemory {
    void operator()(void* p) const noexcept {
        if (p) ::WlanFreeMemory(p);
    }
};
} // namespace traits
using Client = UniqueHandle<traits::Client>;
template <typename T> using WlanMemory = std::unique_ptr<T, traits::FreeMemory>;

// Where the diagnostic lines go ("WlanConnect failed error: 5\n", ...). An
// empty sink restores the default, the debugger trace. GUI thread only.
using PrintSink = std::function<void(std::wstring_view line)>;
void SetPrintSink(PrintSink sink);
void Print(std::wstring_view line);

// The interface identifier text: the GUID with braces, as StringFromGUID2 writes it.
std::wstring InterfaceText(const GUID& guid);

// One access point as the simple-AP list shows it.
struct NetworkRow {
    std::wstring ssid; // column 0: each SSID byte one unit
    int level = 0;     // picture index: the signal level 0..3
    bool connected = false;
    std::wstring profile; // column 2: the profile name, empty when none
    std::wstring iface;   // column 3: interface identifier text
};
inline constexpr const wchar_t* kConnectedText = L"Connected"; // column 1

// Results of ScanAndList / NetworkScan.
inline constexpr int kScanOk = 0;
inline constexpr int kScanFailed = -1;

// A scan of every wireless interface, one after the other, driven by the
// caller's timer: Start, then Poll every kPollMs until it reports finished.
// The platform's notification thread ends each interface's wait (scan
// complete, or scan failed with any reason); an interface whose scan never
// reports is read anyway after kScanBoundMs. The object must stay where it
// is while it runs (the notification callback holds its address).
class NetworkScan {
public:
    static constexpr uint64_t kPollMs = 100;
    static constexpr uint64_t kScanBoundMs = 10000;

    NetworkScan() = default;
    ~NetworkScan();
    NetworkScan(const NetworkScan&) = delete;
    NetworkScan& operator=(const NetworkScan&) = delete;

    // False (result -1, already finished) when the client cannot be opened,
    // the interfaces cannot be listed or notifications cannot be registered.
    bool Start(bool printersOnly, uint64_t nowMs);
    // True once every interface has been read; the client is closed and the
    // lists are freed by then.
    bool Poll(uint64_t nowMs);
    bool Finished() const { return finished_; }
    int Result() const { return result_; }
    const std::vector<NetworkRow>& Rows() const { return rows_; }
    // Ends a scan in progress (the dialog closes): unregisters and closes.
    void Cancel();

private:
    static VOID WINAPI OnNotification(PWLAN_NOTIFICATION_DATA data, PVOID context);
    void StartInterface(uint64_t nowMs);
    void ReadInterface();
    void Finish();

    Client client_;
    WlanMemory<WLAN_INTERFACE_INFO_LIST> interfaces_;
    bool registered_ = false;
    bool printersOnly_ = true;
    bool finished_ = true;
    int result_ = kScanOk;
    DWORD current_ = 0;
    uint64_t deadline_ = 0;
    // Index of the interface whose scan is awaited, -1 when none; cleared by
    // the notification thread.
    std::atomic<int> pending_{-1};
    std::vector<NetworkRow> rows_;
};

// The scan run to its end on the calling thread, sleeping on `clock` between
// polls: for callers without a window. 0, or -1 as NetworkScan.
int ScanAndList(bool printersOnly, std::vector<NetworkRow>& rows, Clock& clock);

// The network the computer is connected to (connected and with a profile).
struct ConnectedNetwork {
    std::wstring ssid;
    std::wstring profile;
    std::wstring iface;
};
bool FindConnectedNetwork(ConnectedNetwork& out);

// Results of ConnectNetwork.
inline constexpr int kConnectDone = 0;          // requests made; FindConnectedNetwork tells
inline constexpr int kConnectNoClient = 1;      // client or interface list not available
inline constexpr int kConnectNoDisconnect = -1; // disconnecting before a reconnect failed

// For every interface whose identifier text contains `iface`: with a profile
// name and no passphrase, disconnect and reconnect by that profile; otherwise
// write a new profile for the SSID with the passphrase given, or else the
// default one of the printers' access points, and connect with it.
int ConnectNetwork(std::wstring_view ssid, std::wstring_view profile, std::wstring_view iface,
                   const std::wstring* passphrase = nullptr);
// Writes the profile for `ssid` (bytes) and asks for the connection. True
// when the request was accepted.
bool ConnectWithProfile(HANDLE client, const GUID& iface, std::string_view ssid,
                        std::wstring_view passphrase);

// Start-up: the connected network into the record; the saved flag is the result.
bool SaveConnection(WlanRestoreRecord& record);
// Exit: when the record is both saved and switched, back to the saved
// network (ConnectNetwork's result); 0 without doing anything otherwise.
int RestoreConnection(const WlanRestoreRecord& record);

} // namespace kq::wlan
