#pragma once
// The binding to the communication library KQComm.dll: loads it by plain
// name from the executable's folder or the system folder (base/library.h),
// resolves its exports by name and forwards each operation unchanged.
// A missing library, or one that lacks any required export, leaves the
// binding unloaded and every operation answers kKqcNotLoaded.
//
// Slot order of the virtual operations is a binary contract (engines and
// plug-ins get the IKQCommEx view): never reorder or insert declarations.

#include <cstdint>

#include "base/win_handles.h"
#include "kq/kqcomm.h"
#include "kq/kqcomm_exports.h"

namespace kq {

inline constexpr const wchar_t* kKqCommLibrary = L"KQComm.dll";

// Entry points resolved by name, in table order.
struct KqcEntries {
#define KQ_KQC_ENTRY(name, params, args) PFN_##name name = nullptr;
    KQ_KQCOMM_REQUIRED_EXPORTS(KQ_KQC_ENTRY)
#undef KQ_KQC_ENTRY
};

struct KqcOptionalEntries {
#define KQ_KQC_ENTRY(name, params, args) PFN_##name name = nullptr;
    KQ_KQCOMM_OPTIONAL_EXPORTS(KQ_KQC_ENTRY)
#undef KQ_KQC_ENTRY
};

class KQC : public IKQComm {
public:
    // libraryName is the plain file name; tests pass other builds of the library.
    explicit KQC(const wchar_t* libraryName = kKqCommLibrary);
    ~KQC() override; // 0

    KQC(const KQC&) = delete;
    KQC& operator=(const KQC&) = delete;

    KQResult Read(void* buffer, uint32_t capacity, uint32_t* read, int32_t timeout) override; // 1
    KQResult Write(const void* data, uint32_t count, uint32_t* written,
                   int32_t timeout) override;        // 2
    KQResult Purge() override;                       // 3
    KQResult SetFlowCtrlForced(int32_t on) override; // 4
    KQResult RecoverySending() override;             // 5
    virtual KQResult Open(int32_t mode);             // 6
    virtual KQResult Close();                        // 7
    virtual KQResult GetStatus(uint32_t* status);    // 8
    virtual KQResult Reset();                        // 9
    virtual KQResult SetDisableOffOffline();         // 10
    virtual KQResult SetResponseACK(int32_t value);  // 11

    bool IsLoaded() const noexcept { return module_.valid(); }
    HMODULE ModuleHandle() const noexcept { return module_.get(); }

    // Direct calls of every required export, each checking that the library is loaded.
#define KQ_KQC_DIRECT(name, params, args)                                                          \
    KQResult name params const {                                                                   \
        return IsLoaded() ? entries_.name args : kKqcNotLoaded;                                    \
    }
    KQ_KQCOMM_REQUIRED_EXPORTS(KQ_KQC_DIRECT)
#undef KQ_KQC_DIRECT

protected:
    Module module_;
    KqcEntries entries_;
};

class CKQCEx : public KQC, public IKQCommEx {
public:
    explicit CKQCEx(const wchar_t* libraryName = kKqCommLibrary);
    ~CKQCEx() override;

    // Declared first so that they take slots 12 and 13 after KQC's.
    virtual KQResult RegistRawStatusCallBack(RawStatusCallback callback, void* context); // 12
    virtual KQResult UnregistRawStatusCallback();                                        // 13

    // Both bases declare slots 1 to 5; one forwarding operation serves both views.
    KQResult Read(void* buffer, uint32_t capacity, uint32_t* read, int32_t timeout) override;
    KQResult Write(const void* data, uint32_t count, uint32_t* written, int32_t timeout) override;
    KQResult Purge() override;
    KQResult SetFlowCtrlForced(int32_t on) override;
    KQResult RecoverySending() override;

    KQResult RegistReciveDataCallBack(intptr_t a1, intptr_t a2, intptr_t a3, intptr_t a4,
                                      intptr_t a5) override;
    KQResult UnregistReciveDataCallBack(intptr_t a1) override;
    bool GetPrinterDriverName(const wchar_t* printerName, wchar_t* driverName) override;

    // The view handed to other modules.
    IKQCommEx* AsCommEx() noexcept { return this; }

    bool HasOptional() const noexcept { return optional_.KQC_RegistRawStatusCallBack != nullptr; }

private:
    KqcOptionalEntries optional_;
};

} // namespace kq
