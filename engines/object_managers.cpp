/*
 * Implements the engine-object managers. Each LoadEngine gives LoadNamedEngine its engine's fixed
 * library name. Each operation passes its arguments unchanged to one operation of the object that
 * Initialize returned, and returns that result as is. None of these classes keeps state of its
 * own: the library and instance handle live in CManagerBase.
 */
#include "engines/object_managers.h"

namespace kq {

// Calls one operation of the engine object; -5002 (or nothing) without one.
#define KQ_CALL(expr) return Object() ? Object()->expr : kEngineNotLoaded
// A void operation has no result that could report a missing engine, so without an object the call
// does nothing at all.
#define KQ_CALL_VOID(expr)                                                                         \
    if (Object()) Object()->expr

// For folder L"C:\\kq" this loads L"C:\\kq\\CutPaperCtrlEngine.dll" and returns 1 or
// kEngineNotLoaded (-5002). A library that is already loaded is unloaded first, through
// CManagerBase::LoadEngine.
int32_t CCutPaperCtrlManager::LoadEngine(IKQCommEx* comm, const std::wstring& folder) {
    return LoadNamedEngine(comm, folder, L"CutPaperCtrlEngine.dll");
}
// Before a successful LoadEngine, or after UnloadEngine, Object() is null and this returns
// kEngineNotLoaded without reaching the engine. Otherwise it returns the engine's own result
// unchanged.
int32_t CCutPaperCtrlManager::Op3(A a) {
    KQ_CALL(Slot3(a));
}
int32_t CCutPaperCtrlManager::Op4(A a) {
    KQ_CALL(Slot4(a));
}
int32_t CCutPaperCtrlManager::Op5(A a, A b) {
    KQ_CALL(Slot5(a, b));
}
int32_t CCutPaperCtrlManager::Op6(A a) {
    KQ_CALL(Slot6(a));
}
int32_t CCutPaperCtrlManager::Op7() {
    KQ_CALL(Slot7());
}
int32_t CCutPaperCtrlManager::Op8(A a) {
    KQ_CALL(Slot8(a));
}
int32_t CCutPaperCtrlManager::Op9() {
    KQ_CALL(Slot9());
}
int32_t CCutPaperCtrlManager::Op10() {
    KQ_CALL(Slot10());
}
int32_t CCutPaperCtrlManager::Op11() {
    KQ_CALL(Slot11());
}
int32_t CCutPaperCtrlManager::Op12() {
    KQ_CALL(Slot12());
}
int32_t CCutPaperCtrlManager::Op13(A a) {
    KQ_CALL(Slot13(a));
}
int32_t CCutPaperCtrlManager::Op14(A a) {
    KQ_CALL(Slot14(a));
}
int32_t CCutPaperCtrlManager::Op15() {
    KQ_CALL(Slot15());
}
void CCutPaperCtrlManager::Op16(A a) {
    KQ_CALL_VOID(Slot16(a));
}

// Each manager below follows the same pattern with its own library name. The slot reached is fixed
// per operation and need not carry the operation's number, so check the engine interface before
// reordering anything.
int32_t CRealTimeCmdManager::LoadEngine(IKQCommEx* comm, const std::wstring& folder) {
    return LoadNamedEngine(comm, folder, L"RealTimeCmdEngine.dll");
}
int32_t CRealTimeCmdManager::Op3(A a) {
    KQ_CALL(Slot3(a));
}
int32_t CRealTimeCmdManager::Op4(A a) {
    KQ_CALL(Slot5(a));
}
int32_t CRealTimeCmdManager::Op5(A a, A b, A c) {
    KQ_CALL(Slot7(a, b, c));
}
int32_t CRealTimeCmdManager::Op6(A a, A b, A c) {
    KQ_CALL(Slot6(a, b, c));
}
int32_t CRealTimeCmdManager::Op7(A a, A b) {
    KQ_CALL(Slot4(a, b));
}

int32_t CPrinterStatusManager::LoadEngine(IKQCommEx* comm, const std::wstring& folder) {
    return LoadNamedEngine(comm, folder, L"PrinterStatusEngine.dll");
}
int32_t CPrinterStatusManager::Op3(A a, A b) {
    KQ_CALL(Slot3(a, b));
}
int32_t CPrinterStatusManager::Op4(A a, A b) {
    KQ_CALL(Slot4(a, b));
}

int32_t CReceiptEnhanceManager::LoadEngine(IKQCommEx* comm, const std::wstring& folder) {
    return LoadNamedEngine(comm, folder, L"ReceiptEnhanceEngine.dll");
}
int32_t CReceiptEnhanceManager::Op3(A a) {
    KQ_CALL(Slot3(a));
}
int32_t CReceiptEnhanceManager::Op4(A a) {
    KQ_CALL(Slot4(a));
}
int32_t CReceiptEnhanceManager::Op5(A a) {
    KQ_CALL(Slot5(a));
}
int32_t CReceiptEnhanceManager::Op6(A a, A b) {
    KQ_CALL(Slot6(a, b));
}
int32_t CReceiptEnhanceManager::Op7(A a, A b) {
    KQ_CALL(Slot7(a, b));
}
// All five arguments reach the slot in order; the manager neither checks nor converts them.
int32_t CReceiptEnhanceManager::Op8(A a, A b, A c, A d, A e) {
    KQ_CALL(Slot8(a, b, c, d, e));
}

int32_t CPrinterTestManager::LoadEngine(IKQCommEx* comm, const std::wstring& folder) {
    return LoadNamedEngine(comm, folder, L"PrinterTestEngine.dll");
}
// Op1, Op3 and Op4 are void, so without an object they silently do nothing instead of returning
// kEngineNotLoaded.
void CPrinterTestManager::Op1() {
    KQ_CALL_VOID(Slot3());
}
int32_t CPrinterTestManager::Op2(A a) {
    KQ_CALL(Slot4(a));
}
void CPrinterTestManager::Op3(A a, A b) {
    KQ_CALL_VOID(Slot5(a, b));
}
void CPrinterTestManager::Op4(A a, A b) {
    KQ_CALL_VOID(Slot6(a, b));
}
int32_t CPrinterTestManager::Op5(A a, A b, A c) {
    KQ_CALL(Slot7(a, b, c));
}
int32_t CPrinterTestManager::Op6(A a) {
    KQ_CALL(Slot8(a));
}
int32_t CPrinterTestManager::Op7(A a, A b) {
    KQ_CALL(Slot9(a, b));
}
int32_t CPrinterTestManager::Op8() {
    KQ_CALL(Slot10());
}
int32_t CPrinterTestManager::Op9(A a) {
    KQ_CALL(Slot11(a));
}
int32_t CPrinterTestManager::Op10(A a, A b) {
    KQ_CALL(Slot12(a, b));
}
int32_t CPrinterTestManager::Op11(A a, A b) {
    KQ_CALL(Slot13(a, b));
}
int32_t CPrinterTestManager::Op12(A a) {
    KQ_CALL(Slot16(a));
}
int32_t CPrinterTestManager::Op13(A a, A b) {
    KQ_CALL(Slot14(a, b));
}
int32_t CPrinterTestManager::Op14(A a) {
    KQ_CALL(Slot15(a));
}

int32_t CPeripheralEquipmentManager::LoadEngine(IKQCommEx* comm, const std::wstring& folder) {
    return LoadNamedEngine(comm, folder, L"PeripheralEquipmentEngine.dll");
}
int32_t CPeripheralEquipmentManager::Op3(A a, A b) {
    KQ_CALL(Slot3(a, b));
}
int32_t CPeripheralEquipmentManager::Op4(A a) {
    KQ_CALL(Slot4(a));
}
int32_t CPeripheralEquipmentManager::Op5(A a) {
    KQ_CALL(Slot5(a));
}
// The six arguments reach Slot6 in the same order; as everywhere in this file, no argument is
// inspected.
int32_t CPeripheralEquipmentManager::Op6(A a, A b, A c, A d, A e, A f) {
    KQ_CALL(Slot6(a, b, c, d, e, f));
}

} // namespace kq
