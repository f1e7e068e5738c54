/*
 * Lists every export of the communication library once, as X-macro entries, so the side that
 * resolves the exports and the side that defines them expand the same names and signatures. Each
 * entry is X(name, params, args): params holds the typed parameter list, and args holds the same
 * names bare, for code that forwards a call. Expanding both lists with KQ_KQCOMM_PFN gives one
 * PFN_ pointer type per export, each returning KQResult under __stdcall. The binding resolves the
 * 46 required entries first and then the four optional ones. The constants at the end interpret
 * what the raw status callback and KQC_IsSupported deliver.
 */
#pragma once
// The exports of the communication library KQComm.dll, by name. The binding
// in the shell resolves them with GetProcAddress; the stand-in defines them.
// Both sides expand the same lists, so a signature cannot drift apart.
//
// Every export uses the standard Windows calling convention and returns a
// 32-bit result (0 = success, the library's own codes otherwise).

#include <cstdint>

#include "kq/kqcomm.h"
#include "kq/port_descriptor.h"

namespace kq {

// Device-state callback of KQC_RegisterDeviceStateCallback (the shell never registers one).
using DeviceStateProc = void(__stdcall*)(int32_t state, void* context);

// X(name, parameter list, argument list) for the 46 required exports, in table order.
#define KQ_KQCOMM_REQUIRED_EXPORTS(X)                                                              \
    X(KQC_EnumPort,                                                                                \
      (kq::PortDescriptor * *ports, uint32_t capacity, uint32_t * count, int32_t filter),          \
      (ports, capacity, count, filter))                                                            \
    X(KQC_AddPort, (kq::PortDescriptor * port), (port))                                            \
    X(KQC_RemovePort, (kq::PortDescriptor * port), (port))                                         \
    X(KQC_SetPort, (kq::PortDescriptor * port), (port))                                            \
    X(KQC_GetPort, (kq::PortDescriptor * port), (port))                                            \
    X(KQC_PortSetting, (void* parent, kq::PortDescriptor* port), (parent, port))                   \
    X(KQC_Open, (int32_t mode), (mode))                                                            \
    X(KQC_Close, (), ())                                                                           \
    X(KQC_Read, (void* buffer, uint32_t capacity, uint32_t* read, int32_t timeout),                \
      (buffer, capacity, read, timeout))                                                           \
    X(KQC_Write, (const void* data, uint32_t count, uint32_t* written, int32_t timeout),           \
      (data, count, written, timeout))                                                             \
    X(KQC_GetStatus, (uint32_t * status), (status))                                                \
    X(KQC_Initialize, (), ())                                                                      \
    X(KQC_Purge, (), ())                                                                           \
    X(KQC_Reset, (), ())                                                                           \
    X(KQC_RegisterStatusProc, (kq::StatusProc proc, void* context), (proc, context))               \
    X(KQC_UnregisterStatusProc, (), ())                                                            \
    X(KQC_CommunicationTest, (kq::PortDescriptor * port), (port))                                  \
    X(KQC_EnumDevPort,                                                                             \
      (const wchar_t* interfaceName, kq::PortDescriptor** ports, uint32_t capacity,                \
       uint32_t* count),                                                                           \
      (interfaceName, ports, capacity, count))                                                     \
    X(KQC_Backup, (const wchar_t* file), (file))                                                   \
    X(KQC_Restore, (const wchar_t* file), (file))                                                  \
    X(KQC_FileCheck, (const wchar_t* file), (file))                                                \
    X(KQC_SetDisableOffOffline, (), ())                                                            \
    X(KQC_SetResponseACK, (int32_t value), (value))                                                \
    X(KQC_GetDeviceName, (wchar_t * buffer, uint32_t capacity), (buffer, capacity))                \
    X(KQC_GetPortName, (wchar_t * buffer, uint32_t capacity), (buffer, capacity))                  \
    X(KQC_SetFlowCtrlForced, (int32_t on), (on))                                                   \
    X(KQC_Terminate, (), ())                                                                       \
    X(KQC_GetSerialNumber, (wchar_t * buffer, uint32_t capacity), (buffer, capacity))              \
    X(KQC_GetAccessVersion, (uint32_t * version), (version))                                       \
    X(KQC_FindPort, (kq::PortDescriptor * port), (port))                                           \
    X(KQC_RegisterDeviceStateCallback, (kq::DeviceStateProc proc, void* context), (proc, context)) \
    X(KQC_UnregisterDeviceStateCallback, (), ())                                                   \
    X(KQC_RecoverySending, (), ())                                                                 \
    X(KQC_ReopenPort, (), ())                                                                      \
    X(KQC_GetFirmVersion, (wchar_t * buffer, uint32_t capacity), (buffer, capacity))               \
    X(KQC_SetModelType, (int32_t type), (type))                                                    \
    X(KQC_IsWatermarkSupported, (int32_t * supported), (supported))                                \
    X(KQC_IsARPSupported, (int32_t * supported), (supported))                                      \
    X(KQC_SetPortConnector, (int32_t on), (on))                                                    \
    X(KQC_IsSupported, (int32_t feature, int32_t * value), (feature, value))                       \
    X(KQC_IsPortConnectorEnabled, (int32_t * enabled), (enabled))                                  \
    X(KQC_RegisterBatStatusProc, (kq::BatteryStatusProc proc, void* context), (proc, context))     \
    X(KQC_UnregisterBatStatusProc, (), ())                                                         \
    X(KQC_IsEnableCommand, (int32_t kind, int32_t byte1, int32_t byte2, int32_t * result),         \
      (kind, byte1, byte2, result))                                                                \
    X(KQC_SetCaller, (int32_t caller), (caller))                                                   \
    X(KQC_GetCaller, (int32_t * caller), (caller))

// The four optional exports, looked up after the required ones. The spelling
// ("Regist", "Recive", "CallBack"/"Callback") is the library's and must stay.
#define KQ_KQCOMM_OPTIONAL_EXPORTS(X)                                                              \
    X(KQC_RegistRawStatusCallBack, (kq::RawStatusCallback callback, void* context),                \
      (callback, context))                                                                         \
    X(KQC_UnregistRawStatusCallback, (), ())                                                       \
    X(KQC_RegistReciveDataCallBack,                                                                \
      (intptr_t a1, intptr_t a2, intptr_t a3, intptr_t a4, intptr_t a5), (a1, a2, a3, a4, a5))     \
    X(KQC_UnregistReciveDataCallBack, (intptr_t a1), (a1))

// For example, X(KQC_Open, (int32_t mode), (mode)) becomes using PFN_KQC_Open =
// KQResult(__stdcall*)(int32_t mode); the args list is not used by this macro.
#define KQ_KQCOMM_PFN(name, params, args) using PFN_##name = KQResult(__stdcall*) params;
// Gives 50 types, 46 required and 4 optional; an entry added to either list gets its PFN_ type
// here with no further edit.
KQ_KQCOMM_REQUIRED_EXPORTS(KQ_KQCOMM_PFN)
KQ_KQCOMM_OPTIONAL_EXPORTS(KQ_KQCOMM_PFN)
#undef KQ_KQCOMM_PFN

inline constexpr int kKqcRequiredExportCount = 46;
// Both counts are written out by hand rather than derived from the lists, so adding or removing an
// entry means changing its count as well.
inline constexpr int kKqcOptionalExportCount = 4;

// Raw status callback types (the data points at one 32-bit value, or is null for 999).
inline constexpr int32_t kRawStatusWord = 1;   // the printer's automatic status word
// Types 1 and 2 both deliver one 32-bit value behind data, so one callback can read them the same
// way and tell them apart only by type.
inline constexpr int32_t kRawStatusSecond = 2; // the second status value
// data is null for this type, so a callback must check the type before it reads through data; like
// the others, it may arrive on a library thread.
inline constexpr int32_t kRawStatusLinkLost = 999;

// KQC_IsSupported feature numbers the shell asks.
inline constexpr int32_t kKqcFeaturePrinterInfo = 3;
// Asked as KQC_IsSupported(feature, &value): the answer comes back through the int32_t* parameter,
// while the KQResult is the call's own result, 0 on success.
inline constexpr int32_t kKqcFeatureAutoStatus = 6;

} // namespace kq
