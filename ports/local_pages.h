#pragma once
// The add-port pages of the local interfaces: serial (with its line
// parameters), parallel and USB, and Bluetooth with the maker's connector.
// The serial and parallel pages share CPortSettingsVPD, which locates and
// runs the port assignment tool.

#include <string>

#include "ports/port_page.h"
#include "ports/tool_paths.h"

namespace kq {

class CPortSettingsVPD : public CPortSettingsBase {
public:
    using CPortSettingsBase::CPortSettingsBase;

    const std::wstring& ToolPath() const noexcept { return toolPath_; }
    // Where the tool is looked for when the page starts (tests use their own places).
    void SetToolPlaces(ports::AssignmentToolPlaces places) { places_ = std::move(places); }

    // Runs the port assignment tool behind the wait dialog; the list is not refreshed.
    void OnPageButton() override;

protected:
    bool OnInitDialog() override;
    bool OnCommand(WORD id, WORD code, HWND control) override;

private:
    ports::AssignmentToolPlaces places_;
    std::wstring toolPath_;
};

// Serial page: device kind "SERIAL"; the line parameters of "Port_COM".
class CPortSettingsCOM : public CPortSettingsVPD {
public:
    CPortSettingsCOM();
    void GetPortDescriptor(PortDescriptor* out) override;
    bool Search() override;
    std::wstring GetTitle() override;

protected:
    bool OnInitDialog() override;

private:
    void FillParameter(int comboId, const wchar_t* key);
};

// Parallel page: device kind "LPT".
class CPortSettingsParallel : public CPortSettingsVPD {
public:
    CPortSettingsParallel();
    bool Search() override;
    std::wstring GetTitle() override;
};

// USB page: device kind "USB", every port shown as "USB-" and its name.
class CPortSettingsUSB : public CPortSettingsBase {
public:
    CPortSettingsUSB();
    bool Search() override;
    std::wstring GetTitle() override;
};

// Bluetooth page: device kind "BT"; the descriptor handed on is named "BT".
class CPortSettingsBluetooth : public CPortSettingsBase {
public:
    CPortSettingsBluetooth();
    void GetPortDescriptor(PortDescriptor* out) override;
    bool Search() override;
    std::wstring GetTitle() override;

    const std::wstring& ConnectorPath() const noexcept { return connector_; }
    // Runs the connector behind the wait dialog, has the dialog search again
    // and chooses the port the connector reports in its settings file.
    void OnPageButton() override;

protected:
    bool OnInitDialog() override;
    bool OnCommand(WORD id, WORD code, HWND control) override;

private:
    std::wstring connector_;
};

} // namespace kq
