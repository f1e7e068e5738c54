/*
 * Loads the printer information library, resolves its entry points and makes one instance with
 * Initialize. Close undoes all of it and runs at the start of Open, on every failure and in the
 * destructor, so a binding either holds a live instance or nothing.
 */
#include "status/prtinfmgr_binding.h"

#include "base/library.h"

namespace kq {

PrtInfMgrBinding::~PrtInfMgrBinding() {
    Close();
}

int32_t PrtInfMgrBinding::Open(const std::wstring& library, IKQCommEx* comm) {
    Close();
    module_.reset(LoadAppLibrary(library.c_str()));
    if (!module_) return kUnbound;
    HMODULE m = module_.get();
    // In the library's order; all but GetPrinterInfo are required.
    const bool all = ResolveExport(m, "Initialize", initialize_) &
                     ResolveExport(m, "Finalize", finalize_) &
                     ResolveExport(m, "RegisterCallback", registerCallback_) &
                     ResolveExport(m, "UnregisterCallback", unregisterCallback_) &
                     ResolveExport(m, "GetPrinterInformation", getPrinterInformation_) &
                     ResolveExport(m, "GetPrinterName", getPrinterName_) &
                     ResolveExport(m, "GetDeviceID", getDeviceId_);
    ResolveExport(m, "GetPrinterInfo", getPrinterInfo_);
    if (!all) {
        Close();
        return kUnbound;
    }
    // An instance of 0 counts as failure, which is what Ready tests.
    instance_ = initialize_(comm);
    if (instance_ == 0) {
        Close();
        return kUnbound;
    }
    return 0;
}

void PrtInfMgrBinding::Close() {
    // Finalize gets the instance's address and runs only for a live instance.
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
