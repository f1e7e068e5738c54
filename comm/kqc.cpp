/*
 * Implements the binding. The KQC constructor loads the library and resolves every required export
 * through the export-list macro; the CKQCEx constructor then resolves the optional exports, but
 * only when the base loaded. KQC's virtual operations forward to the direct calls, which check
 * IsLoaded. CKQCEx's callback operations check their own optional entry and answer kKqcNotLoaded
 * when it is missing. GetPrinterDriverName asks the Windows spooler rather than the library.
 */
#include "comm/kqc.h"

#include <winspool.h>

#include <cstring>
#include <vector>

#include "base/bounded.h"
#include "base/library.h"

namespace kq {

KQC::KQC(const wchar_t* libraryName) {
    module_.reset(LoadAppLibrary(libraryName));
    if (!module_) return;
    bool complete = true;
#define KQ_KQC_RESOLVE(name, params, args)                                                         \
    complete = ResolveExport(module_.get(), #name, entries_.name) && complete;
    KQ_KQCOMM_REQUIRED_EXPORTS(KQ_KQC_RESOLVE)
#undef KQ_KQC_RESOLVE
    if (!complete) {
        // An incomplete library behaves exactly as an absent one.
        module_.reset();
        // The entries are cleared along with the module, so no pointer into the released module is
        // kept.
        entries_ = {};
    }
}

KQC::~KQC() = default;

KQResult KQC::Read(void* buffer, uint32_t capacity, uint32_t* read, int32_t timeout) {
    return KQC_Read(buffer, capacity, read, timeout);
}
KQResult KQC::Write(const void* data, uint32_t count, uint32_t* written, int32_t timeout) {
    return KQC_Write(data, count, written, timeout);
}
KQResult KQC::Purge() {
    return KQC_Purge();
}
KQResult KQC::SetFlowCtrlForced(int32_t on) {
    return KQC_SetFlowCtrlForced(on);
}
KQResult KQC::RecoverySending() {
    return KQC_RecoverySending();
}
KQResult KQC::Open(int32_t mode) {
    return KQC_Open(mode);
}
KQResult KQC::Close() {
    return KQC_Close();
}
KQResult KQC::GetStatus(uint32_t* status) {
    return KQC_GetStatus(status);
}
KQResult KQC::Reset() {
    return KQC_Reset();
}
KQResult KQC::SetDisableOffOffline() {
    return KQC_SetDisableOffOffline();
}
KQResult KQC::SetResponseACK(int32_t value) {
    return KQC_SetResponseACK(value);
}

CKQCEx::CKQCEx(const wchar_t* libraryName) : KQC(libraryName) {
    if (!IsLoaded()) return;
// Optional exports do not affect IsLoaded; a missing one stays null, and its operation answers
// kKqcNotLoaded.
#define KQ_KQC_RESOLVE(name, params, args) ResolveExport(module_.get(), #name, optional_.name);
    KQ_KQCOMM_OPTIONAL_EXPORTS(KQ_KQC_RESOLVE)
#undef KQ_KQC_RESOLVE
}

CKQCEx::~CKQCEx() = default;

KQResult CKQCEx::RegistRawStatusCallBack(RawStatusCallback callback, void* context) {
    // A missing entry answers kKqcNotLoaded before a null callback is tested for kKqcNullCallback.
    if (!IsLoaded() || !optional_.KQC_RegistRawStatusCallBack) return kKqcNotLoaded;
    if (!callback) return kKqcNullCallback;
    return optional_.KQC_RegistRawStatusCallBack(callback, context);
}

KQResult CKQCEx::UnregistRawStatusCallback() {
    if (!IsLoaded() || !optional_.KQC_UnregistRawStatusCallback) return kKqcNotLoaded;
    return optional_.KQC_UnregistRawStatusCallback();
}

// Each override calls the KQC version by its qualified name, so the call goes to KQC's forwarding
// code rather than being dispatched virtually again.
KQResult CKQCEx::Read(void* buffer, uint32_t capacity, uint32_t* read, int32_t timeout) {
    return KQC::Read(buffer, capacity, read, timeout);
}
KQResult CKQCEx::Write(const void* data, uint32_t count, uint32_t* written, int32_t timeout) {
    return KQC::Write(data, count, written, timeout);
}
KQResult CKQCEx::Purge() {
    return KQC::Purge();
}
KQResult CKQCEx::SetFlowCtrlForced(int32_t on) {
    return KQC::SetFlowCtrlForced(on);
}
KQResult CKQCEx::RecoverySending() {
    return KQC::RecoverySending();
}

KQResult CKQCEx::RegistReciveDataCallBack(intptr_t a1, intptr_t a2, intptr_t a3, intptr_t a4,
                                          intptr_t a5) {
    if (!IsLoaded() || !optional_.KQC_RegistReciveDataCallBack) return kKqcNotLoaded;
    return optional_.KQC_RegistReciveDataCallBack(a1, a2, a3, a4, a5);
}

KQResult CKQCEx::UnregistReciveDataCallBack(intptr_t a1) {
    if (!IsLoaded() || !optional_.KQC_UnregistReciveDataCallBack) return kKqcNotLoaded;
    return optional_.KQC_UnregistReciveDataCallBack(a1);
}

bool CKQCEx::GetPrinterDriverName(const wchar_t* printerName, wchar_t* driverName) {
    // The output is cleared before the arguments are checked, so every false return leaves it
    // zeroed; the caller's buffer must hold kPortTextLen characters.
    if (driverName) std::memset(driverName, 0, kPortTextLen * sizeof(wchar_t));
    if (!printerName || !*printerName || !driverName) return false;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, READ_CONTROL | PRINTER_ACCESS_USE};
    HANDLE printer = nullptr;
    if (!::OpenPrinterW(const_cast<wchar_t*>(printerName), &printer, &defaults)) return false;
    DWORD needed = 0;
    ::GetPrinterW(printer, 2, nullptr, 0, &needed);
    // ok becomes true only when a driver name was copied; the printer handle is closed on every
    // path after OpenPrinterW succeeded.
    bool ok = false;
    // A size below one PRINTER_INFO_2W holds no usable record, so the read is skipped.
    if (needed >= sizeof(PRINTER_INFO_2W)) {
        std::vector<BYTE> info(needed);
        if (::GetPrinterW(printer, 2, info.data(), needed, &needed)) {
            const auto* record = reinterpret_cast<const PRINTER_INFO_2W*>(info.data());
            if (record->pDriverName) {
                CopyBounded<wchar_t>(driverName, kPortTextLen,
                                     std::wstring_view(record->pDriverName));
                ok = true;
            }
        }
    }
    ::ClosePrinter(printer);
    return ok;
}

} // namespace kq
