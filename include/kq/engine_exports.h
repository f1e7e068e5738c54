#pragma once
// Exports of the ten engine libraries and the engine objects of types 6 to 11.
// Shared by the shell's engine managers and the engine libraries.
//
// Every "32-bit value passed unchanged" between a caller and an engine may
// carry an address, so it is pointer-sized (EngineArg). The instance handle
// returned by Initialize is the engine object itself for types 6 to 11, so it
// is pointer-sized too.

#include <cstdint>

#include "kq/kqcomm.h"

namespace kq {

using EngineArg = intptr_t;
using EngineHandle = intptr_t; // 0 = no instance

enum EngineType : int32_t {
    kEngineDeviceInfo = 1,
    kEngineDM = 2,
    kEngineCustomizeValue = 3,
    kEngineMemorySwitch = 4,
    kEngineCutPaperCtrl = 6,
    kEngineRealTimeCmd = 7,
    kEnginePrinterStatus = 8,
    kEngineReceiptEnhance = 9,
    kEnginePrinterTest = 10,
    kEnginePeripheralEquipment = 11,
};

// Result codes of the registry and the managers.
inline constexpr int32_t kEngineOk = 0;
inline constexpr int32_t kManagerLoaded = 1;
inline constexpr int32_t kEngineNullOutput = -1;
inline constexpr int32_t kEngineUnknownType = -2;
inline constexpr int32_t kEngineLoadFailed = 0x7FFFFFFF;
inline constexpr int32_t kEngineMissingObject = -5000;
inline constexpr int32_t kEngineNotLoaded = -5002;

// Results of the device information engine that callers act on.
inline constexpr int32_t kDeviceInfoBusy = -6001;     // not yet: try again
inline constexpr int32_t kDeviceInfoNoAnswer = -6002; // the printer does not answer at all
inline constexpr int32_t kDeviceInfoLinkLost = -64;   // link lost: reconnect

// Common exports of every engine library.
using EngineInitializeFn = EngineHandle(__stdcall*)(IKQCommEx* comm);
using EngineFinalizeFn = int32_t(__stdcall*)(EngineHandle* instance);
using EngineRegisterCallbackFn = int32_t(__stdcall*)(EngineHandle, EngineArg callback,
                                                     EngineArg context);
using EngineUnregisterCallbackFn = int32_t(__stdcall*)(EngineHandle);

// Flat exports, device information engine (type 1). Texts are 8-bit
// characters plus their length in bytes, not necessarily terminated.
namespace devinfo {
using GetJOSNParserFn = int32_t(__stdcall*)(EngineHandle, EngineArg a, EngineArg b);
using LoadFn = int32_t(__stdcall*)(EngineHandle, uint8_t loadMode);
using UnloadFn = void(__stdcall*)(EngineHandle);
using IsLoadFn = int32_t(__stdcall*)(EngineHandle);
using GetCommandFn = int32_t(__stdcall*)(EngineHandle, EngineArg, EngineArg, EngineArg, EngineArg,
                                         EngineArg, EngineArg);
using ModeFn = int32_t(__stdcall*)(EngineHandle);
using SetDeviceInfoFn = int32_t(__stdcall*)(EngineHandle, EngineArg a);
using GetValueLengthFn = int32_t(__stdcall*)(EngineHandle, const char* path, int32_t pathLen,
                                             int32_t* length);
using GetValueFn = int32_t(__stdcall*)(EngineHandle, const char* path, int32_t pathLen,
                                       char* buffer, int32_t capacity);
using SetBlockDataFn = int32_t(__stdcall*)(EngineHandle, const char* name, int32_t nameLen,
                                           const char* data, int32_t dataLen, EngineArg a,
                                           EngineArg b, EngineArg c);
using GetBlockDataFn = int32_t(__stdcall*)(EngineHandle, const char* name, int32_t nameLen,
                                           char* data, int32_t dataLen, EngineArg a, EngineArg b,
                                           EngineArg c, uint8_t loadMode);
using DeleteBlockDataFn = int32_t(__stdcall*)(EngineHandle, const char* name, int32_t nameLen,
                                              const char* data, int32_t dataLen);
using GetBlockDataInfoFn = int32_t(__stdcall*)(EngineHandle, EngineArg a);
using SetValueFn = int32_t(__stdcall*)(EngineHandle, const char* path, int32_t pathLen,
                                       const char* value, int32_t valueLen, EngineArg a);
} // namespace devinfo

// Flat exports of the DM (2), customize value (3) and memory switch (4) engines.
using EngineOp0Fn = int32_t(__stdcall*)(EngineHandle);
using EngineOp1Fn = int32_t(__stdcall*)(EngineHandle, EngineArg);
using EngineOp2Fn = int32_t(__stdcall*)(EngineHandle, EngineArg, EngineArg);
using EngineOp3Fn = int32_t(__stdcall*)(EngineHandle, EngineArg, EngineArg, EngineArg);
using EngineOp5Fn = int32_t(__stdcall*)(EngineHandle, EngineArg, EngineArg, EngineArg, EngineArg,
                                        EngineArg);

// Engine objects of types 6 to 11: Initialize returns a pointer to one of
// these. The declaration order is the slot order; the managers call each
// operation by name, never by index. Slot 0 is never called by the managers
// (the engine frees its object in Finalize), so it is a plain operation, not a
// destructor, which under GCC would take two slots.
#define KQ_ENGINE_SLOTS_0_2                                                                        \
    virtual void Slot0() = 0;                                                                      \
    virtual int32_t Slot1(EngineArg, EngineArg) = 0;                                               \
    virtual int32_t Slot2() = 0;

class ICutPaperCtrlEngine {
public:
    KQ_ENGINE_SLOTS_0_2
    virtual int32_t Slot3(EngineArg) = 0;
    virtual int32_t Slot4(EngineArg) = 0;
    virtual int32_t Slot5(EngineArg, EngineArg) = 0;
    virtual int32_t Slot6(EngineArg) = 0;
    virtual int32_t Slot7() = 0;
    virtual int32_t Slot8(EngineArg) = 0;
    virtual int32_t Slot9() = 0;
    virtual int32_t Slot10() = 0;
    virtual int32_t Slot11() = 0;
    virtual int32_t Slot12() = 0;
    virtual int32_t Slot13(EngineArg) = 0;
    virtual int32_t Slot14(EngineArg) = 0;
    virtual int32_t Slot15() = 0;
    virtual void Slot16(EngineArg) = 0;

protected:
    ~ICutPaperCtrlEngine() = default;
};

class IRealTimeCmdEngine {
public:
    KQ_ENGINE_SLOTS_0_2
    virtual int32_t Slot3(EngineArg) = 0;
    virtual int32_t Slot4(EngineArg, EngineArg) = 0;
    virtual int32_t Slot5(EngineArg) = 0;
    // Called as (102, buffer, 260): the printer's product name; 1 = success.
    virtual int32_t Slot6(EngineArg, EngineArg, EngineArg) = 0;
    virtual int32_t Slot7(EngineArg, EngineArg, EngineArg) = 0;

protected:
    ~IRealTimeCmdEngine() = default;
};
inline constexpr EngineArg kRealTimeProductName = 102;

class IPrinterStatusEngine {
public:
    KQ_ENGINE_SLOTS_0_2
    virtual int32_t Slot3(EngineArg, EngineArg) = 0;
    virtual int32_t Slot4(EngineArg, EngineArg) = 0;

protected:
    ~IPrinterStatusEngine() = default;
};

class IReceiptEnhanceEngine {
public:
    KQ_ENGINE_SLOTS_0_2
    virtual int32_t Slot3(EngineArg) = 0;
    virtual int32_t Slot4(EngineArg) = 0;
    virtual int32_t Slot5(EngineArg) = 0;
    virtual int32_t Slot6(EngineArg, EngineArg) = 0;
    virtual int32_t Slot7(EngineArg, EngineArg) = 0;
    virtual int32_t Slot8(EngineArg, EngineArg, EngineArg, EngineArg, EngineArg) = 0;

protected:
    ~IReceiptEnhanceEngine() = default;
};

class IPrinterTestEngine {
public:
    KQ_ENGINE_SLOTS_0_2
    virtual void Slot3() = 0;
    virtual int32_t Slot4(EngineArg) = 0;
    virtual void Slot5(EngineArg, EngineArg) = 0;
    virtual void Slot6(EngineArg, EngineArg) = 0;
    virtual int32_t Slot7(EngineArg, EngineArg, EngineArg) = 0;
    virtual int32_t Slot8(EngineArg) = 0;
    virtual int32_t Slot9(EngineArg, EngineArg) = 0;
    virtual int32_t Slot10() = 0;
    virtual int32_t Slot11(EngineArg) = 0;
    virtual int32_t Slot12(EngineArg, EngineArg) = 0;
    virtual int32_t Slot13(EngineArg, EngineArg) = 0;
    virtual int32_t Slot14(EngineArg, EngineArg) = 0;
    virtual int32_t Slot15(EngineArg) = 0;
    virtual int32_t Slot16(EngineArg) = 0;

protected:
    ~IPrinterTestEngine() = default;
};

class IPeripheralEquipmentEngine {
public:
    KQ_ENGINE_SLOTS_0_2
    virtual int32_t Slot3(EngineArg, EngineArg) = 0;
    virtual int32_t Slot4(EngineArg) = 0;
    virtual int32_t Slot5(EngineArg) = 0;
    virtual int32_t Slot6(EngineArg, EngineArg, EngineArg, EngineArg, EngineArg, EngineArg) = 0;

protected:
    ~IPeripheralEquipmentEngine() = default;
};

#undef KQ_ENGINE_SLOTS_0_2

} // namespace kq
