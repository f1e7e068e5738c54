/*
 * Makes the serial, parallel and USB add-port pages. The serial and parallel pages inherit the
 * assignment-tool lookup and button from CPortSettingsVPD. The serial page also fills one combo
 * per line parameter from "Port_COM" and hides any combo whose list is empty. Its
 * GetPortDescriptor first lets the base fill the descriptor, then copies the chosen values into
 * it. Each Search resets or keeps the chosen index, lists the ports of one device kind and reports
 * whether any were found.
 */
#include "ports/local_pages.h"

#include "kq/app_info.h"
#include "lang/lang_res_mgr.h"
#include "ports/port_lists.h"
#include "res/resource.h"

namespace kq {

namespace {

constexpr const wchar_t* kAssignmentToolName = L"Port Assingment Tool"; // spelled so

// The serial line parameters: combo, key of its value list in "Port_COM", descriptor field.
struct SerialParameter {
    int combo;
    const wchar_t* key;
    int32_t PortDescriptor::*field; // null: shown, but written nowhere
};
// Table order is both the fill order at start and the write order in GetPortDescriptor; StopBit
// gets a combo but no descriptor field.
constexpr SerialParameter kSerialParameters[] = {
    {IDC_COM_BAUD, L"Baudrate", &PortDescriptor::baudRate},
    {IDC_COM_PARITY, L"Parity", &PortDescriptor::parity},
    {IDC_COM_DATABIT, L"DataBit", &PortDescriptor::dataBits},
    {IDC_COM_STOPBIT, L"StopBit", nullptr},
    {IDC_COM_FLOW, L"FlowControl", &PortDescriptor::flowControl},
};

// A parameter combo's label: the control whose id is ten lower.
constexpr int kLabelOffset = 10;

// Tests only the window's own WS_VISIBLE bit, so a combo that FillParameter hid counts as absent
// even while the whole page is hidden.
bool HasVisibleStyle(HWND w) {
    return w && (::GetWindowLongW(w, GWL_STYLE) & WS_VISIBLE) != 0;
}

} // namespace

// ---- CPortSettingsVPD ----------------------------------------------------------

bool CPortSettingsVPD::OnInitDialog() {
    CPortSettingsBase::OnInitDialog();
    // Uses the places set through SetToolPlaces before the dialog starts; an empty path disables
    // the tool button.
    toolPath_ = ports::FindAssignmentTool(places_);
    ::EnableWindow(Item(IDC_PORT_TOOL), !toolPath_.empty());
    return true;
}

bool CPortSettingsVPD::OnCommand(WORD id, WORD code, HWND control) {
    if (id == IDC_PORT_TOOL) {
        if (code == BN_CLICKED) OnPageButton();
        return true;
    }
    return CPortSettingsBase::OnCommand(id, code, control);
}

void CPortSettingsVPD::OnPageButton() {
    // Also guards calls that come from outside the button, which stays disabled when no tool was
    // found.
    if (toolPath_.empty()) return;
    RunToolWaiting(toolPath_, kAssignmentToolName);
}

// ---- CPortSettingsCOM ----------------------------------------------------------

CPortSettingsCOM::CPortSettingsCOM() : CPortSettingsVPD(IDD_PORT_SERIAL, IDC_COM_PORT) {}

bool CPortSettingsCOM::OnInitDialog() {
    // The base initialisation runs first, so the tool lookup is done before the parameter combos
    // are filled.
    CPortSettingsVPD::OnInitDialog();
    for (const SerialParameter& p : kSerialParameters)
        FillParameter(p.combo, p.key);
    return true;
}

void CPortSettingsCOM::FillParameter(int comboId, const wchar_t* key) {
    HWND combo = Item(comboId);
    ::SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    // Without AppInfo the list stays empty, so the combo and its label are hidden.
    wchar_t list[260] = {};
    if (AppInfo()) AppInfo()->GetValue(L"Port_COM", key, list, 260);
    const std::vector<ports::ParameterItem> items = ports::ParameterItems(list);
    // A hidden combo is skipped by GetPortDescriptor, so that descriptor field keeps what the base
    // wrote.
    if (items.empty()) {
        ::ShowWindow(combo, SW_HIDE);
        ::ShowWindow(Item(comboId - kLabelOffset), SW_HIDE);
        return;
    }
    wchar_t defaultText[260] = {};
    // The default is read from the key with "Default" appended, e.g. "BaudrateDefault".
    if (AppInfo())
        AppInfo()->GetValue(L"Port_COM", (std::wstring(key) + L"Default").c_str(), defaultText,
                            260);
    for (const ports::ParameterItem& item : items) {
        // The text is looked up by the label id and the item's value; without Lang the item is
        // added with empty text but still carries its value.
        const std::wstring text =
            Lang() ? Lang()->GetComboItemText(comboId - kLabelOffset, item.value) : std::wstring();
        const LRESULT at =
            ::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        // A negative result means the add failed, so no item data is set for it.
        if (at >= 0)
            ::SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(at),
                           static_cast<LPARAM>(item.value));
    }
    ::SendMessageW(combo, CB_SETCURSEL, ports::DefaultItem(items, defaultText), 0);
}

void CPortSettingsCOM::GetPortDescriptor(PortDescriptor* out) {
    CPortSettingsBase::GetPortDescriptor(out);
    // Nothing chosen: the descriptor stays zeroed.
    if (!out || chosen_ < 0 || static_cast<std::size_t>(chosen_) >= ports_.size()) return;
    // Each visible parameter with a field receives the item data (the numeric value) of its
    // selected entry, for example the value stored by FillParameter for the chosen baud rate.
    for (const SerialParameter& p : kSerialParameters) {
        HWND combo = Item(p.combo);
        if (!p.field || !HasVisibleStyle(combo)) continue;
        const LRESULT sel = ::SendMessageW(combo, CB_GETCURSEL, 0, 0);
        // With no selection, the field keeps the value the base wrote.
        if (sel < 0) continue;
        out->*p.field = static_cast<int32_t>(
            ::SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(sel), 0));
    }
}

bool CPortSettingsCOM::Search() {
    // The chosen index is cleared before the new enumeration, so an index into the old list cannot
    // outlive it.
    chosen_ = -1;
    EnumeratePorts(L"SERIAL");
    FillPortCombo(L"");
    return HasPorts();
}

std::wstring CPortSettingsCOM::GetTitle() {
    return ScreenString(1, L"Serial");
}

// ---- CPortSettingsParallel -----------------------------------------------------

CPortSettingsParallel::CPortSettingsParallel()
    : CPortSettingsVPD(IDD_PORT_PARALLEL, IDC_LPT_PORT) {}

bool CPortSettingsParallel::Search() {
    chosen_ = -1;
    EnumeratePorts(L"LPT");
    FillPortCombo(L"");
    return HasPorts();
}

std::wstring CPortSettingsParallel::GetTitle() {
    return ScreenString(2, L"Parallel");
}

// ---- CPortSettingsUSB ----------------------------------------------------------

CPortSettingsUSB::CPortSettingsUSB() : CPortSettingsBase(IDD_PORT_USB, IDC_USB_PORT) {}

bool CPortSettingsUSB::Search() {
    EnumeratePorts(L"USB");
    FillPortCombo(L"USB-");
    return HasPorts();
}

std::wstring CPortSettingsUSB::GetTitle() {
    // An empty screen string still gives the title "USB".
    std::wstring title = ScreenString(3, L"USB");
    return title.empty() ? L"USB" : title;
}

} // namespace kq
