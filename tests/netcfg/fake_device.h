#pragma once
// A small network-settings device on loopback for the tests: answers the protocol from its own
// address (127.0.x.y, port 3289) on a thread, using the packet codec. Faults are switched on
// through `hook`, which sees every request first.

#include <winsock2.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "netcfg/packet.h"

namespace kq::netcfg::test {

std::uint32_t Ip(const char* dotted); // network order

struct DeviceState {
    NicInfo nic;
    bool extended = true;
    std::uint8_t scheme = 2; // probe answer: 0 none, 1 or 2
    std::string password;
    IpSettings ip;
    std::string location = "Shop floor", admin = "Ops";
    DnsNames dnsNames;
    DnsServers dnsServers;
    WlanChannel channel;
    WlanMode mode;
    WepKeys keys;
    WlanStatus wlanStatus;
    std::string serial = "SN-0042";
    Asb asb;
    BufferSizes buffers{4096, 2048};
    std::uint32_t connection = 0;
    Info02 info02;
    Bytes info03 = Bytes(170, 0x33);
    std::uint16_t ipSetResult = kResultOk;
    std::uint16_t wlanSetResult = kResultOk;
    Bytes lastPasswordField; // of the last closing with store
    bool loggedIn = false;
};

class FakeDevice {
public:
    // Returns the replies to send instead of the normal answer, or nothing for the normal one.
    using Hook = std::function<std::optional<std::vector<Bytes>>(const Header&, const Bytes&)>;

    // A port of its own: any free one, held exclusively, so that only this
    // process's requests reach the device (the transport is pointed at it).
    static constexpr std::uint16_t kOwnPort = 0;

    // `port` kPort shares the protocol's port on loopback with other programs.
    explicit FakeDevice(const char* address, std::uint16_t port = kPort);
    ~FakeDevice();

    std::uint32_t Address() const { return address_; }
    std::uint16_t Port() const { return port_; }
    bool Ok() const { return socket_ != INVALID_SOCKET; }

    // Under the lock: the device's state, the hook, and what it received.
    template <typename F> auto With(F&& f) {
        std::lock_guard<std::mutex> lock(mutex_);
        return f(state_);
    }
    void SetHook(Hook hook);
    std::vector<std::string> Received(); // "Q00000010", "S00000100:f0000a", "I00000010"
    std::vector<Bytes> Packets();        // the raw requests
    void Silent(bool on) { silent_ = on; }
    // Sends a 0x2000 reply to the last request every few milliseconds.
    void Flood(bool on) { flood_ = on; }
    // Datagrams sent so far.
    std::size_t Sent() const { return sent_; }

private:
    void Run();
    std::vector<Bytes> Answer(const Header& h, const Bytes& packet);

    std::uint32_t address_;
    std::uint16_t port_ = 0;
    SOCKET socket_ = INVALID_SOCKET;
    std::mutex mutex_;
    DeviceState state_;
    Hook hook_;
    std::vector<std::string> received_;
    std::vector<Bytes> packets_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> silent_{false};
    std::atomic<bool> flood_{false};
    std::atomic<std::size_t> sent_{0};
    std::thread thread_;
};

// Starts and stops Windows Sockets for a test.
struct Winsock {
    Winsock() {
        WSADATA d;
        ::WSAStartup(MAKEWORD(2, 2), &d);
    }
    ~Winsock() { ::WSACleanup(); }
};

} // namespace kq::netcfg::test
