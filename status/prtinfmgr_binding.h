#pragma once
// The binding to PrtInfMgrDLL.dll, the printer information library: loaded
// by plain name from the executable's or the system folder (base/library.h),
// its entry points resolved by name (seven required, GetPrinterInfo
// optional), one instance made with Initialize and finalised when the
// binding goes. A missing library, a missing required entry point or an
// instance of 0 leaves it unbound: every call then answers -24.

#include <string>

#include "base/win_handles.h"
#include "kq/printer_info.h"

namespace kq {

class PrtInfMgrBinding {
public:
    static constexpr int32_t kUnbound = -24;

    PrtInfMgrBinding() = default;
    ~PrtInfMgrBinding();
    PrtInfMgrBinding(const PrtInfMgrBinding&) = delete;
    PrtInfMgrBinding& operator=(const PrtInfMgrBinding&) = delete;

    // Loads `library`, resolves the entry points and makes the instance with
    // the communication interface: 0, or -24.
    int32_t Open(const std::wstring& library, IKQCommEx* comm);
    // Finalize, then frees the library.
    void Close();
    bool Ready() const noexcept { return instance_ != 0; }
    // GetPrinterInformation(instance, record, 0): 1 filled; -24 unbound.
    int32_t GetPrinterInformation(PrinterInfoRecord* record) const;

private:
    Module module_;
    PrinterInfoHandle instance_ = 0;
    PrtInfInitializeFn initialize_ = nullptr;
    PrtInfFinalizeFn finalize_ = nullptr;
    PrtInfRegisterCallbackFn registerCallback_ = nullptr;
    PrtInfUnregisterCallbackFn unregisterCallback_ = nullptr;
    PrtInfGetPrinterInformationFn getPrinterInformation_ = nullptr;
    PrtInfGetPrinterNameFn getPrinterName_ = nullptr;
    PrtInfGetDeviceIDFn getDeviceId_ = nullptr;
    PrtInfGetPrinterInfoFn getPrinterInfo_ = nullptr; // optional
};

} // namespace kq
