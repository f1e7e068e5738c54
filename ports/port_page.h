#pragma once
// The pages of the add-port dialog: one child dialog per kind of printer
// interface. IPortSettings is how the dialog drives a page; CPortSettingsBase
// holds what every page shares: the port list filled through the
// communication library's device enumeration, the port combo, the chosen
// port and the default of every operation. The serial, parallel, USB and
// Bluetooth pages are in local_pages.h; the network page plugs in the same way
// (page_table.cpp).

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "fw/dialog.h"
#include "kq/kqcomm.h"
#include "kq/port_descriptor.h"
#include "views/ex_combo_box.h"

class CLangResMgr;

namespace kq {

class IAppInfo;
class IMessageBox;
class IRequestApp;
class KQC;

// Slot order as declared; the add-port dialog drives the pages only through it.
class IPortSettings {
public:
    virtual ~IPortSettings() = default;                      // 0
    virtual void GetPortDescriptor(PortDescriptor* out) = 0; // 1: the chosen port (5828 bytes)
    virtual void Show(bool show) = 0;                        // 2
    virtual bool Search() = 0;                               // 3: true when a port is listed
    virtual bool HasPorts() = 0;                             // 4
    virtual void SetAppInfo(IAppInfo* appInfo) = 0;          // 5
};

// What the creator of the add-port dialog hands it, passed on to every page;
// only the network page uses it (the IP-settings and simple-AP dialogs).
struct AddPortServices {
    IRequestApp* requestApp = nullptr;
    IMessageBox* messageBox = nullptr;
    void* wlanRestore = nullptr; // the application's wireless-LAN restore record
};

namespace ports {

// Private messages a page sends the add-port dialog (its parent).
inline constexpr UINT kMsgPageDefault = WM_USER + 450; // Enter in a page: the dialog's OK
inline constexpr UINT kMsgPageSearch = WM_USER + 451;  // run the dialog's Search (sent, waited for)

// First capacity of a page's device enumeration.
inline constexpr uint32_t kPageFirstCapacity = 32;

} // namespace ports

class CPortSettingsBase : public fw::Dialog, public IPortSettings {
public:
    // comboId: the page's port combo; 0 for a page without one (the network page).
    CPortSettingsBase(UINT templateId, int comboId);
    ~CPortSettingsBase() override;

    // IPortSettings, with the base's behaviour.
    void GetPortDescriptor(PortDescriptor* out) override; // zeroed unless a listed port is chosen
    void Show(bool show) override;
    bool Search() override; // chosen -1, the combo refilled, whether a port is listed
    bool HasPorts() override { return !ports_.empty(); }
    void SetAppInfo(IAppInfo* appInfo) override { appInfo_ = appInfo; }

    // Set by the add-port dialog before CreatePage.
    void SetComm(KQC* comm) noexcept { comm_ = comm; }
    void SetLangMgr(const CLangResMgr* lang) noexcept { lang_ = lang; }
    // The creator's services; the base keeps them, the network page uses them.
    virtual void SetServices(const AddPortServices& services) { services_ = services; }

    // Creates the page window as a child of `parent` at (x, y) of its client
    // area, keeping the template's size; hidden until Show.
    virtual bool CreatePage(HWND parent, int x, int y);
    // The caption of the page's selector button; empty in the base.
    virtual std::wstring GetTitle();
    // The chosen port follows the combo's selection; the selection (0 for an empty combo).
    virtual int OnPortSelChange();
    // The combo lists `prefix` + port name of every listed port; item 0 is chosen.
    virtual void FillPortCombo(const std::wstring& prefix);
    // The page's extra button (tool, connector, ...); nothing in the base.
    virtual void OnPageButton() {}

    // Fills the port list through KQC_EnumDevPort with the device kind; the
    // library's answer, kKqcNotLoaded without a loaded library. The list is
    // emptied first and filled only on 0.
    KQResult EnumeratePorts(const wchar_t* kind);

    // For tests and the dialog.
    const std::vector<PortDescriptor>& Ports() const noexcept { return ports_; }
    int Chosen() const noexcept { return chosen_; }
    int ComboId() const noexcept { return comboId_; }
    HWND Combo() const noexcept { return comboId_ ? Item(comboId_) : nullptr; }

    // Keys go to the dialog that holds the page, so Tab and Enter work across it.
    bool PreTranslateMessage(MSG* msg) override;

protected:
    bool OnInitDialog() override;
    // The platform's default-button action inside the page: the dialog's OK.
    void OnOK() override;
    // Escape inside the page: the dialog's Cancel (the page itself never ends).
    void OnCancel() override;
    bool OnCommand(WORD id, WORD code, HWND control) override;

    // A screen string of the add-port dialog's screen, or the fallback.
    std::wstring ScreenString(int id, std::wstring_view fallback) const;
    const CLangResMgr* Lang() const noexcept { return lang_; }
    IAppInfo* AppInfo() const noexcept { return appInfo_; }
    const AddPortServices& Services() const noexcept { return services_; }
    // Runs an outside tool behind the wait dialog; the texts are screen
    // strings 100 and 101 with the tool's name put in for "%s".
    void RunToolWaiting(const std::wstring& tool, const wchar_t* toolName);

    std::vector<PortDescriptor> ports_;
    int chosen_ = -1;

private:
    const int comboId_;
    KQC* comm_ = nullptr;
    const CLangResMgr* lang_ = nullptr;
    IAppInfo* appInfo_ = nullptr;
    AddPortServices services_;
    CExComboBox combo_;
};

} // namespace kq
