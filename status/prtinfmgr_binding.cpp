#include "status/prtinfmgr_binding.h"

#include "base/library.h"

namespace kq {

namespace {

template <typename Fn> bool Resolve(HMODULE module, const char* name, Fn& out) {
    out = reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
    return out != nullptr;
}

} // namespace

PrtInfMgrBinding::~PrtInfMgrBinding() {
    Close();
}

int32_t PrtInfMgrBinding::Open(const std::wstring& library, IKQCommEx* comm) {
    Close();
    module_.reset(LoadAppLibrary(library.c_str()));
    if (!module_) return kUnbound;
    HMODULE m = module_.get();
    // In the library's order; all but GetPrinterInfo are required.
    const bool all = Resolve(m, "Initialize", initialize_) & Resolve(m, "Finalize", finalize_) &
                     Resolve(m, "RegisterCallback", registerCallback_) &
                     Resolve(m, "UnregisterCallback", unregisterCallback_) &
                     Resolve(m, "GetPrinterInformation", getPrinterInformation_) &
                     Resolve(m, "GetPrinterName", getPrinterName_) &
                     Resolve(m, "GetDeviceID", getDeviceId_);
    Resolve(m, "GetPrinterInfo", getPrinterInfo_);
    if (!all) {
        Close();
        return kUnbound;
    }
    instance_ = initialize_(comm);
    if (instance_ == 0) {
        Close();
        return kUnbound;
    }
    return 0;
}

void PrtInfMgrBinding::Close() {
    if (instance_ != 0 && finalize_) finalize_(&instance_);
    instance_ = 0;
    module_.reset();
    initialize_ = nullptr;
    finalize_ = nullptr;
    registerCallback_ = nullptr;
    unregisterCallback_ = nullptr;
    getPrinterInformation_ = nullptr;
    getPrinterName_ = nullptr;
    getDeviceId_ = nullptr;
    getPrinterInfo_ = nullptr;
}

int32_t PrtInfMgrBinding::GetPrinterInformation(PrinterInfoRecord* record) const {
    if (instance_ == 0 || !getPrinterInformation_) return kUnbound;
    return getPrinterInformation_(instance_, record, 0);
}

} // namespace kq
