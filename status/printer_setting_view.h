#pragma once
// The printer information view: identifies the connected printer (product
// name, manufacturer, firmware version, serial number, language, the name
// stored in the printer), checks that it is the model of this installation,
// stores the result in the printer information block (kq/plugin_data.h,
// block 0x10001) and reads every setting screen's settings from the printer.
//
// It is a hidden form view in the content pane, owned by the status strip
// through its controller: the strip runs the read at connect, after a
// recovery and on request (LoadPrinterAllSetting). The read runs on the
// form-view framework's worker behind the communication dialog (animation
// kind 2); what it must show (a printer of another model, no product name, a
// screen that could not read) is shown on the GUI thread after the worker.
//
// The identity comes from the device information engine when the model has
// the device-information group (its texts are UTF-8), else from
// PrtInfMgrDLL.dll (its texts are in the OEM code page).

#include <windows.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/clock.h"
#include "kq/app_data.h"
#include "kq/engine_managers.h"
#include "kq/printer_info.h"
#include "status/prtinfmgr_binding.h"
#include "views/common_form_view.h"
#include "views/form_view_ctrl.h"
#include "views/panes.h"

namespace kq {

class KQC;
class IConnectionManager;

// Result codes of the read besides the framework's (views/form_rules.h).
inline constexpr int32_t kInfoNotRead = -6001; // another model, or no product name
inline constexpr int32_t kInfoNoLibrary = -24; // PrtInfMgrDLL.dll missing or incomplete

// The external tools' port-connector flag of the selected port: 1 when the
// command emulator takes the port. Runs on the read's worker, which already
// keeps the window painted behind the communication dialog.
using PortConnectorFlagFn = std::function<int32_t(AppData& record)>;

struct PrinterSettingOptions {
    std::wstring library = kPrtInfMgrLibrary; // PrtInfMgrDLL.dll by plain name
    PortConnectorFlagFn portConnector;        // empty: extools::PortConnectorFlag
};

// What the last fill found out (UTF-16, at most 180 characters each).
struct PrinterIdentity {
    std::wstring productName;
    std::wstring manufacturer;
    std::wstring firmwareVersion;
    std::wstring serialNumber;
    std::wstring language;
    std::wstring modelNameSetting;
    int32_t portConnector = 0;
    int32_t supported = 0;
};

class CPrinterSettingView : public CCommonFormView {
public:
    static constexpr int kMaxText = 180;

    explicit CPrinterSettingView(PrinterSettingOptions options = {});
    ~CPrinterSettingView() override;

    // The framework's start, then PrtInfMgrDLL.dll: loaded, bound and
    // initialised with the record's communication interface (-24 when it
    // cannot be).
    void OnInitialUpdate() override;

    // The binding whose KQC_IsSupported(3) the fill asks (null: 0).
    void SetBinding(KQC* comm) noexcept { comm_ = comm; }

    // Reads the identity and every marked setting item behind the
    // communication dialog: 1, or the fill's result; -6001 after the message
    // of a printer of another model or without a product name; -25, -64 and
    // -24 from the framework. `owner` owns the dialog (the main frame).
    int32_t ReadAll(const std::vector<PrinterSettingsReader>& items);

    int32_t LibraryState() const noexcept { return libraryState_; }
    // The message the last read showed: -1 none, 0 another model, 1 no
    // product name, 2 a screen could not read its settings.
    int LastError() const noexcept { return error_; }
    bool DataValid() const noexcept { return dataValid_; }
    PrinterIdentity Identity() const;

private:
    static int ReadThread(void* parameter);
    int32_t ReadProcedure();
    int32_t Fill(const std::wstring& productName);
    int32_t Fail(int error);
    void Progress(int percent);
    void HoldEngines();
    void ReleaseEngines();
    bool DeviceInfoGroup() const;
    std::wstring ModelName() const;

    PrinterSettingOptions options_;
    PrtInfMgrBinding library_;
    int32_t libraryState_ = kInfoNoLibrary;
    KQC* comm_ = nullptr;
    IEngineManager* engines_ = nullptr;
    IDeviceInfoManager* deviceInfo_ = nullptr;
    void* customize_ = nullptr;
    void* realtime_ = nullptr;
    bool readOnce_ = false;
    bool dataValid_ = false;
    // One read's state, set on the GUI thread before the worker starts and
    // read back after it ended.
    std::vector<PrinterSettingsReader> items_;
    IConnectionManager* connection_ = nullptr;
    int error_ = -1;
    mutable std::mutex identityLock_;
    PrinterIdentity identity_;
};

// The controller that owns the view (the form-view framework's ownership);
// its header template names the printer information block, so the view's
// own block is block 0x10001.
class CPrinterSettingViewCtrl : public CFormViewCtrl {
public:
    explicit CPrinterSettingViewCtrl(PrinterSettingOptions options = {});
    CPrinterSettingView* View() const noexcept { return view_; }
    // The setting items handed over at connect, read by the next Read.
    void SetItems(std::vector<PrinterSettingsReader> items) { items_ = std::move(items); }
    const std::vector<PrinterSettingsReader>& Items() const noexcept { return items_; }
    // The view's read with the items; -25 before initialisation.
    int32_t Read();

private:
    CPrinterSettingView* view_ = nullptr;
    std::vector<PrinterSettingsReader> items_;
};

} // namespace kq
