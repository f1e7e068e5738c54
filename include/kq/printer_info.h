#pragma once
// PrtInfMgrDLL.dll, the printer information library: its exports and the
// printer information record that GetPrinterInformation fills. The library
// reads the printer's identity over the communication interface it is given.
//
// The record's text fields point at 8-bit texts the library owns; they stay
// valid until the next GetPrinterInformation on the same instance or its
// Finalize. Pointer fields are pointer-sized (64-bit program).

#include <cstddef>
#include <cstdint>

#include "kq/kqcomm.h"

namespace kq {

inline constexpr const wchar_t* kPrtInfMgrLibrary = L"PrtInfMgrDLL.dll";

// Request mask bits (set by the caller).
inline constexpr int32_t kPrinterInfoSerial = 0x01;
inline constexpr int32_t kPrinterInfoProduct = 0x02;
inline constexpr int32_t kPrinterInfoManufacturer = 0x04;
inline constexpr int32_t kPrinterInfoFirmware = 0x08;
inline constexpr int32_t kPrinterInfoLanguage = 0x10;
inline constexpr int32_t kPrinterInfoAll = 0x1F;           // 31
inline constexpr int32_t kPrinterInfoAllButProduct = 0x1D; // 29: the product name is already known

struct PrinterInfoRecord {
    const char* serialNumber;     // bit 0
    const char* productName;      // bit 1
    const char* manufacturer;     // bit 2
    const char* firmwareVersion;  // bit 3
    const char* language;         // bit 4
    const char* interfaceUnit;    // always filled; the view does not read it
    int32_t requestMask;          // set by the caller
    int32_t productId;            // always filled
    int32_t bluetooth;            // 1 when the printer has a Bluetooth interface
    uint32_t reserved[9];         // zero
    const char* modelNameSetting; // always filled; "" when the printer stores none
};

static_assert(sizeof(void*) == 8, "64-bit layout");
static_assert(sizeof(PrinterInfoRecord) == 104);
static_assert(offsetof(PrinterInfoRecord, serialNumber) == 0);
static_assert(offsetof(PrinterInfoRecord, productName) == 8);
static_assert(offsetof(PrinterInfoRecord, manufacturer) == 16);
static_assert(offsetof(PrinterInfoRecord, firmwareVersion) == 24);
static_assert(offsetof(PrinterInfoRecord, language) == 32);
static_assert(offsetof(PrinterInfoRecord, interfaceUnit) == 40);
static_assert(offsetof(PrinterInfoRecord, requestMask) == 48);
static_assert(offsetof(PrinterInfoRecord, productId) == 52);
static_assert(offsetof(PrinterInfoRecord, bluetooth) == 56);
static_assert(offsetof(PrinterInfoRecord, reserved) == 60);
static_assert(offsetof(PrinterInfoRecord, modelNameSetting) == 96);

// GetPrinterInfo field codes (one text at a time).
enum PrinterInfoField : int32_t {
    kPrinterInfoFieldSerial = 0,
    kPrinterInfoFieldProduct = 1,
    kPrinterInfoFieldManufacturer = 2,
    kPrinterInfoFieldFirmware = 3,
    kPrinterInfoFieldLanguage = 4,
    kPrinterInfoFieldTypeName = 5,
    kPrinterInfoFieldModelName = 6,
};

using PrinterInfoHandle = intptr_t; // 0 = failure

// Results: 1 success; -3 bad argument or buffer too small; -64 link lost;
// -6001 printer busy; -6002 no answer; -6004 no communication interface.
using PrtInfInitializeFn = PrinterInfoHandle(__stdcall*)(IKQCommEx* comm);
using PrtInfFinalizeFn = int32_t(__stdcall*)(PrinterInfoHandle* handle);
using PrtInfRegisterCallbackFn = int32_t(__stdcall*)(PrinterInfoHandle, intptr_t callback,
                                                     intptr_t context);
using PrtInfUnregisterCallbackFn = int32_t(__stdcall*)(PrinterInfoHandle);
// (handle, record, 0): fills the texts the request mask asks for, and the
// always-filled fields.
using PrtInfGetPrinterInformationFn = int32_t(__stdcall*)(PrinterInfoHandle,
                                                          PrinterInfoRecord* record,
                                                          int32_t reserved);
// The product name, 8-bit and terminated.
using PrtInfGetPrinterNameFn = int32_t(__stdcall*)(PrinterInfoHandle, char* buffer,
                                                   int32_t capacity);
// The product id (the device information's NormalID36).
using PrtInfGetDeviceIDFn = int32_t(__stdcall*)(PrinterInfoHandle, int32_t* id);
// One text by PrinterInfoField, 8-bit and terminated.
using PrtInfGetPrinterInfoFn = int32_t(__stdcall*)(PrinterInfoHandle, int32_t field, char* buffer,
                                                   int32_t capacity);

} // namespace kq
