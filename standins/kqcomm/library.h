#pragma once
// The state of the stand-in library: the selected port, the open link, the
// registered callbacks and the small settings the shell hands over. One
// instance per process; every export goes through it.

#include <windows.h>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "kq/kqcomm_exports.h"
#include "standins/kqcomm/link.h"
#include "standins/kqcomm/port_address.h"

namespace kq::kqcomm {

// Result codes of the stand-in besides those of kq/kqcomm.h.
inline constexpr KQResult kBadArgument = static_cast<KQResult>(0x80000001u);
inline constexpr KQResult kNoPortSelected = static_cast<KQResult>(0x80000003u);
inline constexpr KQResult kNotOpen = static_cast<KQResult>(0x80000004u);
inline constexpr KQResult kPortNotFound = static_cast<KQResult>(0x80000005u);
inline constexpr KQResult kTimeout = static_cast<KQResult>(0x80000006u);
inline constexpr KQResult kLinkLost = static_cast<KQResult>(0x80000007u);
inline constexpr KQResult kNoAnswer = static_cast<KQResult>(0x80000008u);
inline constexpr KQResult kRegistryError = static_cast<KQResult>(0x80000009u);
inline constexpr KQResult kNotSupported = static_cast<KQResult>(0x8000000Fu);

inline constexpr DWORD kConnectTimeoutMs = 2000;
inline constexpr DWORD kAnswerTimeoutMs = 2000;
inline constexpr DWORD kDefaultIoTimeoutMs = 5000;
// A lost link is tried again this often until the printer answers, the port
// is closed or opened anew, or the library is terminated.
inline constexpr DWORD kReconnectPollMs = 500;

// The TCP port of a network port given by its address alone (KQCOMM_TCP_PORT overrides).
uint16_t DefaultTcpPort();
// Fills the device path of a descriptor that has none, from its interface and port name.
bool CompleteDevicePath(PortDescriptor& port);
// The address a descriptor's bytes go to.
std::optional<PortAddress> AddressOf(const PortDescriptor& port);

class Library {
public:
    static Library& Instance();

    KQResult SetPort(const PortDescriptor* port);
    KQResult GetPort(PortDescriptor* port);
    KQResult Open(int32_t mode);
    KQResult Close();
    KQResult Read(void* buffer, uint32_t capacity, uint32_t* read, int32_t timeout);
    KQResult Write(const void* data, uint32_t count, uint32_t* written, int32_t timeout);
    KQResult GetStatus(uint32_t* status);
    KQResult Initialize();
    KQResult Purge();
    KQResult Reset();
    KQResult CommunicationTest(const PortDescriptor* port);
    KQResult Terminate();
    KQResult ReopenPort();
    KQResult CurrentPort(PortDescriptor& out);

    KQResult RegisterStatusProc(StatusProc proc, void* context);
    KQResult RegisterBatStatusProc(BatteryStatusProc proc, void* context);
    KQResult RegisterRawStatus(RawStatusCallback callback, void* context);

    KQResult SetFlowCtrlForced(int32_t on);
    int32_t flowCtrlForced = 0;
    int32_t responseAck = 0;
    int32_t modelType = 0;
    int32_t caller = 0;
    int32_t portConnector = 0;

private:
    Library() = default;
    // The events of the link of one generation: a loss of the link that is
    // still the open one starts the reconnection.
    LinkEvents Events(uint64_t generation);
    void Deliver(int kind, uint32_t value);
    // The open port's link broke on its own: report it, then try to connect
    // again in the background (StartReconnect).
    void LinkLost(uint64_t generation);
    void StartReconnect(uint64_t generation);
    // Ends the background reconnection (Open, Close, Terminate), without the lock.
    void StopReconnect();
    static DWORD WINAPI ReconnectMain(void* param);
    void Reconnect(uint64_t generation, HANDLE stop);
    // Notes the automatic status switch that a write carries (the command alone).
    void NoteAutoStatus(const void* data, uint32_t count);
    // Waits until no callback runs on another thread, so that an unregistered
    // callback's context may be freed as soon as the unregistration returns.
    void WaitCallbacksIdle(std::unique_lock<std::mutex>& lock);
    static KQResult AskStatus(Link& link);

    std::mutex mutex_;
    std::condition_variable idle_;
    int inCallback_ = 0;
    DWORD callbackThread_ = 0;
    bool selected_ = false;
    PortDescriptor port_{};
    std::shared_ptr<Link> link_; // shared: a read in progress keeps it alive past Close
    // Counts every change of the open link (open, close, reconnection), so a
    // late loss report or reconnection of an older link changes nothing.
    uint64_t generation_ = 0;
    // The host switched automatic status on over this port: a reconnection
    // switches it on again on the new connection (the printer keeps it per
    // connection).
    bool autoStatus_ = false;
    kq::Handle reconnect_;     // the reconnection thread, while one runs
    kq::Handle reconnectStop_; // set to end it
    uint32_t lastStatus_ = 0;
    StatusProc statusProc_ = nullptr;
    void* statusContext_ = nullptr;
    BatteryStatusProc batProc_ = nullptr;
    void* batContext_ = nullptr;
    RawStatusCallback raw_ = nullptr;
    void* rawContext_ = nullptr;
};

} // namespace kq::kqcomm
