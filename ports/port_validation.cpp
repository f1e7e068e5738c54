/*
 * Decides, without windows, whether a port descriptor reaches a printer of a supported model.
 * ValidatePort first runs a communication test, then accepts the descriptor's own printer name if
 * the model store knows it, and only otherwise opens the port to read the name from the printer.
 * ReadPrinterName closes the port and unloads the device information after the read, so the next
 * validation starts from a closed port.
 */
#include "ports/port_validation.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "base/bounded.h"
#include "comm/connection_manager.h"
#include "kq/app_info.h"
#include "kq/engine_managers.h"
#include "kq/model_info_manager.h"

namespace kq::ports {

namespace {

// Reads the name over the port opened for it; empty when it could not be read.
std::wstring ReadPrinterName(const ValidationServices& s, PortDescriptor& port) {
    std::wstring name;
    KQC* comm = s.connection->GetComm();
    const bool opened = comm && OpenPortByRule(*comm, &port, ValidationOpenRule()).Opened();
    // The product name is asked only when the port opened; a failed read leaves the name empty,
    // which ValidatePort reports as NoPrinter.
    if (opened && !s.connection->GetProductName(name, true)) name.clear();
    // Closed whether or not the open succeeded.
    s.connection->ClosePort();
    // The information read belongs to a port that is closed again.
    void* engine = nullptr;
    if (s.engines && s.engines->GetEngine(kEngineDeviceInfo, &engine) == kEngineOk) {
        if (engine) static_cast<IDeviceInfoManager*>(engine)->Unload();
        s.engines->ReleaseEngine(kEngineDeviceInfo);
    }
    return name;
}

} // namespace

PortOpenRule ValidationOpenRule() {
    PortOpenRule rule;
    rule.close = PortClose::BeforeSelect;
    rule.select = PortSelect::StopOnFailure;
    rule.openMode = 1;
    rule.attempts = kOpenAttempts;
    rule.pauseMs = 0;
    rule.initialize = false;
    return rule;
}

DeviceInfoWaitRule ValidationNameWaitRule() {
    DeviceInfoWaitRule rule;
    rule.pollMs = 500;
    rule.limitMs = 10000;
    rule.retry = DeviceInfoRetry::Busy;
    return rule;
}

Validation ValidatePort(const ValidationServices& s, PortDescriptor& port) {
    if (!s.connection || s.connection->TestPort(&port, false) != kKqcOk)
        return Validation::NoPrinter;
    if (s.model) {
        // The application's model takes precedence for loading the model store; the descriptor's
        // printer name is used only when there is none.
        const wchar_t* model = s.appInfo ? s.appInfo->GetModelName() : nullptr;
        const std::wstring name =
            model ? std::wstring(model) : std::wstring(FixedText(port.printerName));
        s.model->LoadModel(name.c_str());
        const std::wstring listed(FixedText(port.printerName));
        if (s.model->IsModelAvailable(listed.c_str())) return Validation::Ok;
    }
    const std::wstring read = ReadPrinterName(s, port);
    if (read.empty()) return Validation::NoPrinter;
    if (!s.model || !s.model->IsModelAvailable(read.c_str())) return Validation::Unsupported;
    // The old name is cleared in full first, so no tail of a longer earlier name survives behind
    // the new one.
    std::fill(std::begin(port.printerName), std::end(port.printerName), L'\0');
    CopyBounded(port.printerName, std::wstring_view(read));
    return Validation::Ok;
}

} // namespace kq::ports
