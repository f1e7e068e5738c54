#pragma once
// The add-port page for printers on the local network (template 7014). It
// finds printer interfaces by the discovery broadcast of the network-settings
// protocol on every local IPv4 address, lists their addresses as the replies
// arrive (window messages on the GUI thread), and hands on a descriptor named
// "NET" with the address of its IP address control. From here the operator
// opens the IP-settings dialog, the simple-AP setup or the maker's network
// configuration tool.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ports/net_discovery.h"
#include "ports/port_page.h"

namespace kq {

class CPortSettingsNetwork : public CPortSettingsBase {
public:
    static constexpr UINT kMsgDiscovery = WM_USER + 3289;
    // The pause after the simple-AP setup before discovery starts again (a timer).
    static constexpr UINT_PTR kPauseTimer = 3289;
    static constexpr UINT kPauseMs = 1000;
    // Datagrams read per discovery message at most.
    static constexpr int kRepliesPerMessage = 64;
    static constexpr const char* kInitialAddress = "192.168.192.168";

    // Runs the simple-AP setup modally over `owner` with the caption given.
    using SimpleApRunner = std::function<void(HWND owner, const std::wstring& caption,
                                              const AddPortServices& services, IAppInfo* appInfo)>;

    CPortSettingsNetwork();
    ~CPortSettingsNetwork() override;

    void GetPortDescriptor(PortDescriptor* out) override;
    bool Search() override; // restarts discovery; always true
    bool HasPorts() override;
    std::wstring GetTitle() override;
    void OnPageButton() override; // the configuration tool

    // The simple-AP setup of the wireless-LAN subsystem; without one its button only restarts
    // discovery after the pause.
    void SetSimpleApRunner(SimpleApRunner runner) { simpleAp_ = std::move(runner); }
    const std::wstring& ToolPath() const noexcept { return toolPath_; }

    // For tests.
    std::vector<std::wstring> Listed() const;
    int Selected() const;
    std::wstring AddressText() const;
    std::size_t DiscoverySockets() const noexcept {
        return discovery_ ? discovery_->SocketCount() : 0;
    }
    bool Pausing() const noexcept { return pausing_; }

    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;

protected:
    bool OnInitDialog() override;
    bool OnCommand(WORD id, WORD code, HWND control) override;

private:
    void RestartDiscovery();
    void OnDiscoveryReply();
    void ListReply(const std::wstring& sender);
    void ListSelChange();
    void OpenIpSettings();
    void OpenSimpleAp();
    void OnPauseEnd();
    void ApplyButtonVisibility();

    std::unique_ptr<ports::NetDiscovery> discovery_;
    std::wstring toolPath_;
    SimpleApRunner simpleAp_;
    std::vector<std::wstring> rows_; // the list box's rows, in its order (it is not sorted)
    bool pausing_ = false;
};

} // namespace kq
