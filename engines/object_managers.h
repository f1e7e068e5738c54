/*
 * Pairs each engine-object interface with a manager built on CManagerBase. The engine's Initialize
 * yields an object that is kept as the instance handle, and the manager's operations call that
 * object. Each class inherits the library, callback and unloading logic, plus the ban on copying,
 * and adds only LoadEngine with a fixed file name and its operation overrides. The operations
 * themselves are defined in object_managers.cpp through the KQ_CALL macros.
 */
#pragma once
// Managers of the engine-object engines (types 6 to 11): Initialize returns
// an object, and each operation forwards its arguments unchanged to one fixed
// operation of it.

#include "engines/manager_base.h"

namespace kq {

// Shared part: the instance handle seen as the engine's object.
template <typename Engine> class CObjectManager : public CManagerBase {
protected:
    // Reads instance_ on every call. After UnloadEngine or a failed load the handle is 0, which
    // gives the null object that every forwarding call tests for.
    Engine* Object() const { return reinterpret_cast<Engine*>(instance_); }
};

// Inherits both the manager interface and CManagerBase. Each shared virtual, LoadEngine and the
// callbacks, needs one override here that serves both bases.
class CCutPaperCtrlManager : public ICutPaperCtrlManager,
                             public CObjectManager<ICutPaperCtrlEngine> {
public:
    // Overrides both the interface's LoadEngine and the CManagerBase virtual of the same
    // signature. So even through a CManagerBase reference, the second argument is a folder, not a
    // full library path.
    int32_t LoadEngine(IKQCommEx* comm, const std::wstring& folder) override;
    // Expands to the single RegisterCallback/UnregisterCallback pair that satisfies both bases.
    KQ_MANAGER_CALLBACKS
    int32_t Op3(A) override;
    int32_t Op4(A) override;
    int32_t Op5(A, A) override;
    int32_t Op6(A) override;
    int32_t Op7() override;
    int32_t Op8(A) override;
    int32_t Op9() override;
    int32_t Op10() override;
    int32_t Op11() override;
    int32_t Op12() override;
    int32_t Op13(A) override;
    int32_t Op14(A) override;
    int32_t Op15() override;
    void Op16(A) override;
};

class CRealTimeCmdManager : public IRealTimeCmdManager, public CObjectManager<IRealTimeCmdEngine> {
public:
    int32_t LoadEngine(IKQCommEx* comm, const std::wstring& folder) override;
    KQ_MANAGER_CALLBACKS
    int32_t Op3(A) override;
    int32_t Op4(A) override;
    int32_t Op5(A, A, A) override;
    int32_t Op6(A, A, A) override;
    int32_t Op7(A, A) override;
};

class CPrinterStatusManager : public IPrinterStatusManager,
                              public CObjectManager<IPrinterStatusEngine> {
public:
    int32_t LoadEngine(IKQCommEx* comm, const std::wstring& folder) override;
    KQ_MANAGER_CALLBACKS
    int32_t Op3(A, A) override;
    int32_t Op4(A, A) override;
};

class CReceiptEnhanceManager : public IReceiptEnhanceManager,
                               public CObjectManager<IReceiptEnhanceEngine> {
public:
    int32_t LoadEngine(IKQCommEx* comm, const std::wstring& folder) override;
    KQ_MANAGER_CALLBACKS
    int32_t Op3(A) override;
    int32_t Op4(A) override;
    int32_t Op5(A) override;
    int32_t Op6(A, A) override;
    int32_t Op7(A, A) override;
    int32_t Op8(A, A, A, A, A) override;
};

// Its interface does not derive from IManagerBase; the callbacks are reached
// through the CManagerBase part only.
class CPrinterTestManager : public IPrinterTestManager, public CObjectManager<IPrinterTestEngine> {
public:
    using A = EngineArg;
    // A is named here for the declarations below, and no KQ_MANAGER_CALLBACKS appears in this
    // class.
    int32_t LoadEngine(IKQCommEx* comm, const std::wstring& folder) override;
    void Op1() override;
    int32_t Op2(A) override;
    void Op3(A, A) override;
    void Op4(A, A) override;
    int32_t Op5(A, A, A) override;
    int32_t Op6(A) override;
    int32_t Op7(A, A) override;
    int32_t Op8() override;
    int32_t Op9(A) override;
    int32_t Op10(A, A) override;
    int32_t Op11(A, A) override;
    int32_t Op12(A) override;
    int32_t Op13(A, A) override;
    int32_t Op14(A) override;
};

class CPeripheralEquipmentManager : public IPeripheralEquipmentManager,
                                    public CObjectManager<IPeripheralEquipmentEngine> {
public:
    int32_t LoadEngine(IKQCommEx* comm, const std::wstring& folder) override;
    KQ_MANAGER_CALLBACKS
    int32_t Op3(A, A) override;
    int32_t Op4(A) override;
    int32_t Op5(A) override;
    int32_t Op6(A, A, A, A, A, A) override;
};

} // namespace kq
