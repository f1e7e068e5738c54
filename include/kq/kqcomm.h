#pragma once
// The communication interface handed to engines, plug-ins and the printer
// information library. Every pointer to the communication binding that
// crosses a module boundary (application data record, service type 1, engine
// Initialize, the printer information library's Initialize) is this view.
//
// Slot order is a binary contract: declare nothing in between, add nothing.
// GCC gives the virtual destructor two table entries (slot 0).

#include <cstdint>

namespace kq {

using KQResult = int32_t;

inline constexpr KQResult kKqcOk = 0;
inline constexpr KQResult kKqcNotLoaded = static_cast<KQResult>(0x80000000u); // or entry missing
inline constexpr KQResult kKqcOpenAccepted = static_cast<KQResult>(0x80000002u);
inline constexpr KQResult kKqcPortInUse = static_cast<KQResult>(0x8000000Bu);
inline constexpr KQResult kKqcNullCallback = static_cast<KQResult>(0x8000000Cu);

// Raw status callback: type 1, 2 or 999, data, context. Called on a library thread.
using RawStatusCallback = void(__stdcall*)(int32_t type, void* data, void* context);
using StatusProc = void(__stdcall*)(int32_t status, void* context);
using BatteryStatusProc = void(__stdcall*)(int32_t status, void* context);

class IKQComm {
public:
    virtual ~IKQComm() = default; // 0
    virtual KQResult Read(void* buffer, uint32_t capacity, uint32_t* read,
                          int32_t timeout) = 0; // 1
    virtual KQResult Write(const void* data, uint32_t count, uint32_t* written,
                           int32_t timeout) = 0;        // 2
    virtual KQResult Purge() = 0;                       // 3
    virtual KQResult SetFlowCtrlForced(int32_t on) = 0; // 4
    virtual KQResult RecoverySending() = 0;             // 5
};

class IKQCommEx : public IKQComm {
public:
    // The five values are forwarded unchanged to the library; any of them may
    // carry an address, so they are pointer-sized.
    virtual KQResult RegistReciveDataCallBack(intptr_t a1, intptr_t a2, intptr_t a3, intptr_t a4,
                                              intptr_t a5) = 0;   // 6
    virtual KQResult UnregistReciveDataCallBack(intptr_t a1) = 0; // 7
    // Driver name of a Windows printer queue; buffer holds 260 UTF-16 units.
    virtual bool GetPrinterDriverName(const wchar_t* printerName, wchar_t* driverName) = 0; // 8
};

} // namespace kq
