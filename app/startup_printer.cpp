// Start-up's printer choice and what is read from the chosen printer: the
// model match of direct-port mode, the product id and the capability flags.

#include "app/kqutil_app.h"

#include <cwchar>

#include "app/splash.h"
#include "base/trace.h"
#include "base/bounded.h"
#include "base/clock.h"
#include "base/library.h"
#include "base/text.h"
#include "base/win_handles.h"
#include "engines/device_info_wait.h"
#include "select/printer_select_dlg.h"

namespace kq {

namespace {

constexpr wchar_t kCannotCommunicate[] = L"Cannot communicate with the printer.";

// The buffer is one character longer than capacity and filled with zeros, so it stays terminated
// even when the engine writes all capacity characters. The result is cut at the first zero, and rc
// gets the engine's code, which callers test against 1.
std::string EngineText(IDeviceInfoManager& engine, const char* path, int32_t capacity,
                       int32_t* rc) {
    std::string buf(static_cast<size_t>(capacity) + 1, '\0');
    *rc = engine.GetValue(path, buf.data(), capacity);
    buf.resize(BoundedLength(buf.data(), static_cast<size_t>(capacity)));
    return buf;
}

// A phase's trace line with the library's answer: "T startup: port open 0x8000000B".
void TraceResult(const wchar_t* phase, KQResult result) {
    // "%08X" of a 32-bit value writes at most 8 digits, so " 0x", the digits and the terminator
    // use 12 of the 16 places.
    wchar_t code[16] = {};
    ::swprintf(code, 16, L" 0x%08X", static_cast<unsigned>(result));
    Trace(std::wstring(phase) + code);
}

} // namespace

// Text 3 of the printer-selection screen in the configured language, or the built-in English text
// when the table lacks it. The model text replaces %s.
std::wstring CKQUtilApp::PrinterSelectMessage3() {
    CLangResMgr lang;
    lang.SelectLanguage(std::wstring(FixedText(data_.langFolder)), data_.langId, 0x0409);
    lang.LoadScreen(L"PRT_SELECT_DLG");
    return ReplacePercentS(lang.TextOr(LangTable::ScreenMessages, 3, kCannotCommunicate),
                           ModelText());
}

// Order of choice: a command-line port name first, then direct-port mode with port text, then
// offline-file mode, and otherwise the dialog.
bool CKQUtilApp::ChoosePrinter(IPrinterSelectDialog& dlg) {
    const std::wstring& portName = cmdLine_.PortName();
    const int32_t mode = cmdLine_.GetStartMode();
    // A port name without "ZSDPRT" is refused. Only settings-file mode also sets the exit code.
    if (!portName.empty() && portName.find(L"ZSDPRT") == std::wstring::npos) {
        if (mode == kStartSettingsFile) exitCode_ = kExitBadPortName;
        return Refuse(PrinterSelectMessage3());
    }
    if (!portName.empty()) {
        // A known port is tested and opened without showing the dialog. Both results are only
        // traced, and true is returned whatever they are. An unknown port name falls back to the
        // dialog.
        if (const PortDescriptor* entry = dlg.FindPortEntry(portName)) {
            Trace(L"startup: port entry found");
            StartSplash();
            Trace(L"startup: splash");
            dlg.TestCommunication(entry);
            TraceResult(L"startup: communication test", dlg.CommTestResult());
            TraceResult(L"startup: port open", dlg.OpenPort(entry));
            return true;
        }
        return dlg.DoModal() == IDOK;
    }
    if (mode == kStartDirectPort && !cmdLine_.PortText().empty()) return ChooseDirectPort(dlg);
    if (mode == kStartOfflineFile) {
        std::wstring name = ModelText();
        wchar_t note[260] = {};
        uint32_t length = 260;
        // The printer name is the command line's note text when it is given, otherwise the model
        // text. CopyBounded cuts it to the field's size.
        if (cmdLine_.GetValue(kCmdNoteText, note, &length)) name = note;
        CopyBounded(dlg.Record().selected.port.printerName, std::wstring_view(name));
        return true;
    }
    Trace(L"CPrinterSelectDlg dlg.DoModal()");
    if (dlg.DoModal() != IDOK) return false;
    Trace(L"CPrinterSelectDlg dlg.DoModal() out");
    return true;
}

// The port comes from the command line's port text, marked fromPortText. A port-in-use answer from
// opening is checked before a failed communication test, and each refusal closes the splash first.
// The model is matched only when neither refusal applies.
bool CKQUtilApp::ChooseDirectPort(IPrinterSelectDialog& dlg) {
    PortDescriptor port{};
    port.fromTextA = -1;
    port.fromTextB = -1;
    port.fromPortText = 1;
    CopyBounded(port.devicePath, std::wstring_view(cmdLine_.PortText()));
    dlg.SetSelectedPort(&port);
    dlg.Record().selected.ifKind = kIfPortText;
    StartSplash();
    Trace(L"startup: splash");
    dlg.TestCommunication(&port);
    const KQResult tested = dlg.CommTestResult();
    TraceResult(L"startup: communication test", tested);
    const KQResult opened = dlg.OpenPort(&port);
    TraceResult(L"startup: port open", opened);
    if (opened == kKqcPortInUse) {
        CloseSplash();
        return Refuse(PortInUseText(langMgr_));
    }
    if (tested != 0) {
        CloseSplash();
        return Refuse(PrinterSelectMessage3());
    }
    MatchModelToPrinter();
    Trace(L"startup: model matched to the printer");
    return true;
}

// Uses the options' clock when one is set, such as a ScaledClock or VirtualClock in tests, and
// SystemClock otherwise.
Clock& CKQUtilApp::WaitClock() const {
    return options_.clock ? *options_.clock : SystemClock();
}

// A short wait: polls every 500 ms, with a 1000 ms limit.
DeviceInfoWaitRule CKQUtilApp::ModelMatchWaitRule() {
    DeviceInfoWaitRule rule;
    rule.pollMs = 500;
    rule.limitMs = 1000;
    rule.retry = DeviceInfoRetry::Any;
    rule.loadMode = 1;
    return rule;
}

// Example: type name "T1" and product name "P1". If P1's model file loads and its
// DeviceInfo/TypeName is "T1", P1 is chosen; otherwise T1 is. Without a type name, the product
// name alone is the candidate.
void CKQUtilApp::MatchModelToPrinter() {
    if (deviceInfo_ == nullptr) return;
    // Start-up goes on whatever the last answer was.
    WaitForDeviceInfo(*deviceInfo_, ModelMatchWaitRule(), WaitClock());

    std::string candidate;
    int32_t typeRc = 0;
    int32_t productRc = 0;
    const std::string typeName =
        EngineText(*deviceInfo_, "PrinterSpec/Product/TypeName", 260, &typeRc);
    if (typeRc == 1) {
        candidate = typeName;
        const std::string product =
            EngineText(*deviceInfo_, "PrinterSpec/Product/ProductName", 260, &productRc);
        // A product name equal to the type name is skipped. This trial LoadModel is replaced by
        // the final load below.
        if (productRc == 1 && product != typeName &&
            model_.LoadModel(Utf8ToWide(product).c_str())) {
            char modelType[256] = {};
            if (model_.GetValueByPath("DeviceInfo/TypeName", modelType, sizeof modelType, nullptr,
                                      0) &&
                typeName == modelType)
                candidate = product;
        }
    } else {
        const std::string product =
            EngineText(*deviceInfo_, "PrinterSpec/Product/ProductName", 260, &productRc);
        if (productRc == 1) candidate = product;
    }
    // A printer whose model has no file here keeps the installation's model
    // rather than leaving the utility without one.
    if (!candidate.empty() && !model_.LoadModel(Utf8ToWide(candidate).c_str()))
        model_.LoadModel(appInfo_.GetModelName());
    else if (candidate.empty())
        model_.LoadModel(appInfo_.GetModelName());
}

// The id stays 0 in offline-file mode or when communication failed. With a device-info engine,
// NormalID is read, and a value of 1 is replaced by NormalID36. Without the engine, the
// printer-info library's GetDeviceID supplies it, taken only when that call returns 1.
void CKQUtilApp::ReadProductId() {
    data_.productId = 0;
    if (cmdLine_.GetStartMode() == kStartOfflineFile || commStatus_ != 0) return;
    if (deviceInfo_ != nullptr) {
        if (!deviceInfo_->IsLoad()) return;
        int32_t id = 0;
        deviceInfo_->GetValueInt("PrinterSpec/Product/NormalID", &id);
        if (id == 1) deviceInfo_->GetValueInt("PrinterSpec/Product/NormalID36", &id);
        data_.productId = id;
        return;
    }
    using InitFn = intptr_t(__stdcall*)(IKQCommEx*);
    using FinalFn = int32_t(__stdcall*)(intptr_t*);
    using DeviceIdFn = int32_t(__stdcall*)(intptr_t, int32_t*);
    Module lib(LoadAppLibrary(options_.prtInfMgrLibrary.c_str()));
    if (!lib) return;
    auto init = LibraryExport<InitFn>(lib.get(), "Initialize");
    auto fin = LibraryExport<FinalFn>(lib.get(), "Finalize");
    auto deviceId = LibraryExport<DeviceIdFn>(lib.get(), "GetDeviceID");
    if (!init || !fin || !deviceId) return;
    // Finalize gets the handle by address even when Initialize returned 0.
    intptr_t handle = init(comm_ ? comm_->AsCommEx() : nullptr);
    if (handle != 0) {
        int32_t id = 0;
        if (deviceId(handle, &id) == 1) data_.productId = id;
    }
    fin(&handle);
}

// Every flag is reset first, so each call reflects only the current printer: arpSupport and
// featureA on, the rest off.
void CKQUtilApp::SetCapabilityFlags() {
    data_.arpSupport = 1;
    data_.featureA = 1;
    data_.autoStatus = 0;
    data_.btCommand49 = 0;
    data_.btCommand52 = 0;
    data_.btInterface = 0;
    data_.capability1 = data_.capability2 = data_.capability3 = 0;
    data_.capability4 = data_.capability5 = data_.capability6 = 0;

    CKQCEx& binding = connection_.Binding();
    if (commStatus_ == 0 && binding.IsLoaded()) {
        int32_t value = 0;
        // autoStatus needs good communication, a loaded binding, a query that returns 0, and a
        // nonzero answer.
        if (binding.KQC_IsSupported(6, &value) == 0 && value != 0) data_.autoStatus = 1;
    }

    void* m = nullptr;
    // If the device-info engine cannot be had, every Bluetooth flag stays 0.
    if (engines_.GetEngine(kEngineDeviceInfo, &m) != kEngineOk) return;
    auto* engine = static_cast<IDeviceInfoManager*>(m);
    bool bluetooth = false;
    if (engine->IsLoad()) {
        int32_t length = 0;
        // Bluetooth when a value exists at Interface/Bluetooth (the length query returns 1),
        // otherwise when the UIB text is exactly "Bluetooth" and was read successfully.
        if (engine->GetValueLength("PrinterSpec/Interface/Bluetooth", &length) == 1) {
            bluetooth = true;
        } else {
            int32_t rc = 0;
            bluetooth = EngineText(*engine, "PrinterSpec/Interface/UIB", 256, &rc) == "Bluetooth" &&
                        rc == 1;
        }
    }
    // The engine is released on every path after a successful GetEngine, and before the binding is
    // queried.
    engines_.ReleaseEngine(kEngineDeviceInfo);
    if (!bluetooth) return;
    data_.btInterface = 1;
    if (binding.IsLoaded()) {
        int32_t value = 0;
        binding.KQC_IsEnableCommand(1, 0x0E, 0x49, &value);
        data_.btCommand49 = value;
        // value is reset so that a call which leaves it unwritten stores 0, not the previous
        // answer.
        value = 0;
        binding.KQC_IsEnableCommand(1, 0x0E, 0x52, &value);
        data_.btCommand52 = value;
    }
}

} // namespace kq
