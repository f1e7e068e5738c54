/*
 * Declares the registry that hands out engine managers and the per-type manager interfaces through
 * which plug-ins and the shell reach the engine libraries. A caller passes an EngineType to
 * IEngineManager::GetEngine, casts what arrives in out to the interface for that type below, calls
 * its operations, and ends that use with ReleaseEngine(type). Device information, DM, customize
 * value and memory switch managers wrap the flat exports of kq/engine_exports.h; the managers for
 * types 6 to 11 wrap the slots of the engine objects, and each operation's trailing comment names
 * the slot it reaches. The virtual table layout is the contract between modules, so inserting or
 * reordering a virtual shifts every later slot.
 */
#pragma once
// The engine registry and the engine manager interfaces, as plug-ins and the
// shell call them. Declaration order is slot order (slot 0: destructor, two
// table entries under GCC). Letter arguments are passed to the engine
// unchanged; their meaning belongs to the engine and its callers.

#include <cstdint>

#include "kq/engine_exports.h"

namespace kq {

// out is typed void**, so the caller must cast it to the interface that matches type (for example,
// kEngineDM to IDMManager); a wrong cast reaches the wrong table.
class IEngineManager {
public:
    using A = EngineArg;
    // Because the destructor fills the first table entries, GetEngine and ReleaseEngine come right
    // after it in the order declared.
    virtual ~IEngineManager() = default;
    // out receives the manager's interface pointer (the interface of its type).
    // 0, -1 null out, -2 unknown type, 0x7FFFFFFF not loadable.
    virtual int32_t GetEngine(int32_t type, void** out) = 0;
    // 0, or -2 when the type is not loaded.
    virtual int32_t ReleaseEngine(int32_t type) = 0;
};

// Common head of the manager tables: callback registration takes slots 1 and 2, so each derived
// manager's own operations start at slot 3, as their trailing numbers show.
class IManagerBase {
public:
    virtual ~IManagerBase() = default;
    // Both values are pointer-sized because either may carry an address; what context means
    // belongs to the engine and the caller.
    virtual int32_t RegisterCallback(EngineArg callback, EngineArg context) = 0; // 1
    virtual int32_t UnregisterCallback() = 0;                                    // 2
};

// Takes terminated strings where the engine exports take text plus a byte length, so the manager
// has to supply the lengths itself.
class IDeviceInfoManager : public IManagerBase {
public:
    using A = EngineArg;
    virtual int32_t GetJOSNParser(A a, A b) = 0;                                         // 3
    virtual int32_t Load() = 0;                                                          // 4
    virtual void Unload() = 0;                                                           // 5
    // Returns bool, although the IsLoadFn export returns int32_t.
    virtual bool IsLoad() = 0;                                                           // 6
    virtual int32_t GetCommand(A a, A b, A c, A d, A e, A f) = 0;                        // 7
    virtual int32_t ModeIn() = 0;                                                        // 8
    virtual int32_t ModeOut() = 0;                                                       // 9
    virtual int32_t SetDeviceInfo(A a) = 0;                                              // 10
    // Use it to size the buffer before calling GetValue.
    virtual int32_t GetValueLength(const char* path, int32_t* length) = 0;               // 11
    virtual int32_t GetValueInt(const char* path, int32_t* out) = 0;                     // 12
    virtual int32_t GetValue(const char* path, char* buffer, int32_t capacity) = 0;      // 13
    virtual int32_t SetBlockData(const char* name, const char* data, A a, A b, A c) = 0; // 14
    virtual int32_t GetBlockData(const char* name, char* data, A a, A b, A c) = 0;       // 15
    virtual int32_t DeleteBlockData(const char* name, const char* data) = 0;             // 16
    virtual int32_t GetBlockDataInfo(A a) = 0;                                           // 17
    // No export of its own matches this; the Load and GetBlockData exports are the ones that take
    // a loadMode byte.
    virtual void SetLoadMode(uint8_t mode) = 0;                                          // 18
    // kDeviceInfoBackupNameKey from kq/engine_ops.h is one path that is written this way.
    virtual int32_t SetValue(const char* path, const char* value, A a) = 0;              // 19
};

// Each operation has the shape of one of the EngineOp0Fn to EngineOp5Fn exports, matched by
// argument count: GetCommand's five arguments fit EngineOp5Fn.
class IDMManager : public IManagerBase {
public:
    using A = EngineArg;
    virtual int32_t InitializeDM() = 0;                      // 3
    virtual int32_t GetStatus(A a) = 0;                      // 4
    virtual int32_t ModeIn() = 0;                            // 5
    virtual int32_t ModeOut() = 0;                           // 6
    virtual int32_t SetMemorySwitch(A a, A b) = 0;           // 7
    virtual int32_t GetCommand(A a, A b, A c, A d, A e) = 0; // 8
    virtual int32_t RunTest(A a, A b, A c) = 0;              // 9
};

// GetCommand carries a customize_op code such as kReady or kRelease in a, its first argument.
class ICustomizeValueManager : public IManagerBase {
public:
    using A = EngineArg;
    virtual int32_t ModeIn() = 0;                            // 3
    virtual int32_t ModeOut() = 0;                           // 4
    virtual int32_t Set(A a, A b) = 0;                       // 5
    virtual int32_t SetSP(A a, A b) = 0;                     // 6
    virtual int32_t Get(A a, A b) = 0;                       // 7
    virtual int32_t GetSP(A a, A b) = 0;                     // 8
    virtual int32_t IsSupport(A a) = 0;                      // 9
    virtual int32_t IsSupportSP(A a) = 0;                    // 10
    virtual int32_t GetCommand(A a, A b, A c, A d, A e) = 0; // 11
};

class IMemorySwitchManager : public IManagerBase {
public:
    using A = EngineArg;
    virtual int32_t ModeIn() = 0;                            // 3
    virtual int32_t ModeOut() = 0;                           // 4
    virtual int32_t Set(A a, A b) = 0;                       // 5
    virtual int32_t Get(A a, A b) = 0;                       // 6
    virtual int32_t GetCommand(A a, A b, A c, A d, A e) = 0; // 7
};

// Here the Op numbers equal the slot numbers: OpN calls SlotN of the ICutPaperCtrlEngine that
// Initialize returned, with the same argument shape.
class ICutPaperCtrlManager : public IManagerBase {
public:
    using A = EngineArg;
    virtual int32_t Op3(A) = 0;    // engine slot 3
    virtual int32_t Op4(A) = 0;    // 4
    virtual int32_t Op5(A, A) = 0; // 5
    virtual int32_t Op6(A) = 0;    // 6
    virtual int32_t Op7() = 0;     // 7
    virtual int32_t Op8(A) = 0;    // 8
    virtual int32_t Op9() = 0;     // 9
    virtual int32_t Op10() = 0;    // 10
    virtual int32_t Op11() = 0;    // 11
    virtual int32_t Op12() = 0;    // 12
    virtual int32_t Op13(A) = 0;   // 13
    virtual int32_t Op14(A) = 0;   // 14
    virtual int32_t Op15() = 0;    // 15
    virtual void Op16(A) = 0;      // 16
};

// The Op numbers do not follow the slots: Op4 reaches slot 5, Op5 slot 7 and Op7 slot 4. Match
// each pair by the trailing comment; the argument counts agree for every pair.
class IRealTimeCmdManager : public IManagerBase {
public:
    using A = EngineArg;
    virtual int32_t Op3(A) = 0;       // engine slot 3
    virtual int32_t Op4(A) = 0;       // engine slot 5
    virtual int32_t Op5(A, A, A) = 0; // engine slot 7
    // kRealTimeProductName names the 102. Success here is 1, not the registry's kEngineOk 0.
    virtual int32_t Op6(A, A, A) = 0; // engine slot 6: (102, buffer, 260) product name
    virtual int32_t Op7(A, A) = 0;    // engine slot 4
};

class IPrinterStatusManager : public IManagerBase {
public:
    using A = EngineArg;
    virtual int32_t Op3(A, A) = 0; // engine slot 3
    virtual int32_t Op4(A, A) = 0; // engine slot 4
};

class IReceiptEnhanceManager : public IManagerBase {
public:
    using A = EngineArg;
    virtual int32_t Op3(A) = 0;             // engine slot 3
    virtual int32_t Op4(A) = 0;             // 4
    virtual int32_t Op5(A) = 0;             // 5
    virtual int32_t Op6(A, A) = 0;          // 6
    virtual int32_t Op7(A, A) = 0;          // 7
    virtual int32_t Op8(A, A, A, A, A) = 0; // 8
};

// Does not derive from IManagerBase: its slots 1 and 2 are engine operations.
class IPrinterTestManager {
public:
    using A = EngineArg;
    // With no IManagerBase, Op1 follows the destructor directly, so each manager slot sits two
    // below the engine slot it calls.
    virtual ~IPrinterTestManager() = default;
    virtual void Op1() = 0;           // engine slot 3
    // Engine slots 4, 7 and 14 (here Op2, Op5 and Op13) are the test prints whose pattern argument
    // may be kTestPage or kTestPageWithPattern.
    virtual int32_t Op2(A) = 0;       // 4
    virtual void Op3(A, A) = 0;       // 5
    virtual void Op4(A, A) = 0;       // 6
    virtual int32_t Op5(A, A, A) = 0; // 7
    virtual int32_t Op6(A) = 0;       // 8
    virtual int32_t Op7(A, A) = 0;    // 9
    virtual int32_t Op8() = 0;        // 10
    virtual int32_t Op9(A) = 0;       // 11
    virtual int32_t Op10(A, A) = 0;   // 12
    virtual int32_t Op11(A, A) = 0;   // 13
    // Op12 to Op14 are out of slot order: Op12 reaches slot 16, Op13 slot 14 and Op14 slot 15, and
    // their argument shapes match those slots.
    virtual int32_t Op12(A) = 0;      // 16
    virtual int32_t Op13(A, A) = 0;   // 14
    virtual int32_t Op14(A) = 0;      // 15
};

// As for cut paper control, OpN calls SlotN with the same arguments.
class IPeripheralEquipmentManager : public IManagerBase {
public:
    using A = EngineArg;
    virtual int32_t Op3(A, A) = 0;             // engine slot 3
    virtual int32_t Op4(A) = 0;                // 4
    virtual int32_t Op5(A) = 0;                // 5
    virtual int32_t Op6(A, A, A, A, A, A) = 0; // 6
};

} // namespace kq
