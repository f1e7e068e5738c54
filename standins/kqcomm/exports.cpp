// The exports of the stand-in KQComm.dll. Test builds leave out exports by
// define: KQCOMM_OMIT_GETCALLER (one required export missing) and
// KQCOMM_OMIT_OPTIONAL (the four optional exports missing).

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <vector>

#include "base/bounded.h"
#include "kq/kqcomm_exports.h"
#include "standins/kqcomm/dev_ports.h"
#include "standins/kqcomm/library.h"
#include "standins/kqcomm/port_store.h"

using kq::KQResult;
using kq::PortDescriptor;
using namespace kq::kqcomm;

// Declares each export from the two X-macro lists as extern "C" __stdcall, so the definitions
// below get C linkage and that convention; the static_asserts that follow compare every one with
// its PFN_ type.
#define KQCOMM_DECLARE(name, params, args)                                                         \
    extern "C" __declspec(dllexport) KQResult __stdcall name params;
KQ_KQCOMM_REQUIRED_EXPORTS(KQCOMM_DECLARE)
KQ_KQCOMM_OPTIONAL_EXPORTS(KQCOMM_DECLARE)
#undef KQCOMM_DECLARE

// Every export has exactly the type that the binding resolves it as.
#define KQCOMM_CHECK(name, params, args)                                                           \
    static_assert(std::is_same_v<decltype(&::name), kq::PFN_##name>);
KQ_KQCOMM_REQUIRED_EXPORTS(KQCOMM_CHECK)
KQ_KQCOMM_OPTIONAL_EXPORTS(KQCOMM_CHECK)
#undef KQCOMM_CHECK

namespace {

// Every export that keeps state goes through this single process-wide Library.
Library& Lib() {
    return Library::Instance();
}

// A null buffer or zero capacity is a bad argument, and so is any text that CopyBounded refuses to
// copy into the capacity given.
KQResult CopyText(wchar_t* buffer, uint32_t capacity, std::wstring_view text) {
    if (!buffer || capacity == 0) return kBadArgument;
    return kq::CopyBounded<wchar_t>(buffer, capacity, text) ? kq::kKqcOk : kBadArgument;
}

// ports is an array of caller-owned descriptor pointers. With a null array the call only reports
// the size; with 5 found and a capacity of 3, it copies found[0..2] and sets *count to 5.
KQResult FillArray(const std::vector<PortDescriptor>& found, PortDescriptor** ports,
                   uint32_t capacity, uint32_t* count) {
    // The count is always the number found, so a caller can retry with a larger array.
    *count = static_cast<uint32_t>(found.size());
    if (!ports) return kq::kKqcOk;
    uint32_t n = std::min<uint32_t>(capacity, static_cast<uint32_t>(found.size()));
    for (uint32_t i = 0; i < n; ++i) {
        // A null slot stops the copy with kBadArgument; the earlier slots stay written and *count
        // still holds the full number.
        if (!ports[i]) return kBadArgument;
        *ports[i] = found[i];
    }
    return kq::kKqcOk;
}

} // namespace

extern "C" {

// The last argument is ignored, and the list comes fresh from PortStore on each call.
KQResult __stdcall KQC_EnumPort(PortDescriptor** ports, uint32_t capacity, uint32_t* count,
                                int32_t) {
    if (!count) return kBadArgument;
    std::vector<PortDescriptor> list;
    if (!PortStore::List(list)) return kRegistryError;
    KQResult r = FillArray(list, ports, capacity, count);
    // A list that grew between the two calls is cut to the array given.
    if (ports && *count > capacity) *count = capacity;
    return r;
}

KQResult __stdcall KQC_AddPort(PortDescriptor* port) {
    // Both names must be non-empty. The caller's descriptor is left alone, and the stored copy has
    // its device path filled in before it is added.
    if (!port || port->interfaceName[0] == 0 || port->portName[0] == 0) return kBadArgument;
    PortDescriptor copy = *port;
    CompleteDevicePath(copy);
    return PortStore::Add(copy) ? kq::kKqcOk : kRegistryError;
}

KQResult __stdcall KQC_RemovePort(PortDescriptor* port) {
    if (!port) return kBadArgument;
    // Any failure of Remove is reported as kPortNotFound.
    return PortStore::Remove(*port) ? kq::kKqcOk : kPortNotFound;
}

KQResult __stdcall KQC_SetPort(PortDescriptor* port) {
    return Lib().SetPort(port);
}
KQResult __stdcall KQC_GetPort(PortDescriptor* port) {
    return Lib().GetPort(port);
}
// Port settings, backup, restore, file check, serial number, firmware version and device-state
// callbacks all return kNotSupported.
KQResult __stdcall KQC_PortSetting(void*, PortDescriptor*) {
    return kNotSupported;
}
KQResult __stdcall KQC_Open(int32_t mode) {
    return Lib().Open(mode);
}
KQResult __stdcall KQC_Close() {
    return Lib().Close();
}

KQResult __stdcall KQC_Read(void* buffer, uint32_t capacity, uint32_t* read, int32_t timeout) {
    return Lib().Read(buffer, capacity, read, timeout);
}

KQResult __stdcall KQC_Write(const void* data, uint32_t count, uint32_t* written, int32_t timeout) {
    return Lib().Write(data, count, written, timeout);
}

KQResult __stdcall KQC_GetStatus(uint32_t* status) {
    return Lib().GetStatus(status);
}
KQResult __stdcall KQC_Initialize() {
    return Lib().Initialize();
}
KQResult __stdcall KQC_Purge() {
    return Lib().Purge();
}
KQResult __stdcall KQC_Reset() {
    return Lib().Reset();
}

KQResult __stdcall KQC_RegisterStatusProc(kq::StatusProc proc, void* context) {
    return Lib().RegisterStatusProc(proc, context);
}

KQResult __stdcall KQC_UnregisterStatusProc() {
    // The null proc makes Library wait until no delivery is running before it clears the proc.
    return Lib().RegisterStatusProc(nullptr, nullptr);
}
KQResult __stdcall KQC_CommunicationTest(PortDescriptor* port) {
    return Lib().CommunicationTest(port);
}

KQResult __stdcall KQC_EnumDevPort(const wchar_t* interfaceName, PortDescriptor** ports,
                                   uint32_t capacity, uint32_t* count) {
    if (!interfaceName || !count) return kBadArgument;
    std::vector<PortDescriptor> found;
    const std::wstring kind = interfaceName;
    const std::wstring prefix = DevicePipePrefix();
    for (const auto& pipe : FindDevicePipes(prefix + kind)) {
        PortDescriptor d{};
        kq::CopyBounded(d.interfaceName, std::wstring_view(DeviceInterfaceName(kind)));
        kq::CopyBounded(d.portName, std::wstring_view(pipe).substr(prefix.size()));
        kq::CopyBounded(d.devicePath, std::wstring_view(L"pipe://kq/" + pipe));
        d.origin = kq::kPortOriginDevice;
        found.push_back(d);
    }
    return FillArray(found, ports, capacity, count);
}

KQResult __stdcall KQC_Backup(const wchar_t*) {
    return kNotSupported;
}
KQResult __stdcall KQC_Restore(const wchar_t*) {
    return kNotSupported;
}
KQResult __stdcall KQC_FileCheck(const wchar_t*) {
    return kNotSupported;
}
// Accepted, with no effect.
KQResult __stdcall KQC_SetDisableOffOffline() {
    return kq::kKqcOk;
}

// The value is stored on the library unchecked.
KQResult __stdcall KQC_SetResponseACK(int32_t value) {
    Lib().responseAck = value;
    return kq::kKqcOk;
}

// The text is the selected port's device path as SetPort completed it; when no port is selected,
// CurrentPort's error is returned unchanged.
KQResult __stdcall KQC_GetDeviceName(wchar_t* buffer, uint32_t capacity) {
    PortDescriptor port{};
    KQResult r = Lib().CurrentPort(port);
    return r == kq::kKqcOk ? CopyText(buffer, capacity, kq::FixedText(port.devicePath)) : r;
}

KQResult __stdcall KQC_GetPortName(wchar_t* buffer, uint32_t capacity) {
    PortDescriptor port{};
    KQResult r = Lib().CurrentPort(port);
    return r == kq::kKqcOk ? CopyText(buffer, capacity, kq::FixedText(port.portName)) : r;
}

KQResult __stdcall KQC_SetFlowCtrlForced(int32_t on) {
    return Lib().SetFlowCtrlForced(on);
}
KQResult __stdcall KQC_Terminate() {
    return Lib().Terminate();
}
KQResult __stdcall KQC_GetSerialNumber(wchar_t*, uint32_t) {
    return kNotSupported;
}

// Always reports 0x00010000.
KQResult __stdcall KQC_GetAccessVersion(uint32_t* version) {
    if (!version) return kBadArgument;
    *version = 0x00010000;
    return kq::kKqcOk;
}

// The caller's descriptor is the search key, and on success it is overwritten with the stored
// entry.
KQResult __stdcall KQC_FindPort(PortDescriptor* port) {
    if (!port) return kBadArgument;
    PortDescriptor found{};
    if (!PortStore::Find(*port, found)) return kPortNotFound;
    *port = found;
    return kq::kKqcOk;
}

KQResult __stdcall KQC_RegisterDeviceStateCallback(kq::DeviceStateProc, void*) {
    return kNotSupported;
}
KQResult __stdcall KQC_UnregisterDeviceStateCallback() {
    return kNotSupported;
}
KQResult __stdcall KQC_RecoverySending() {
    return kq::kKqcOk;
}
KQResult __stdcall KQC_ReopenPort() {
    return Lib().ReopenPort();
}
KQResult __stdcall KQC_GetFirmVersion(wchar_t*, uint32_t) {
    return kNotSupported;
}

// Stored unchecked.
KQResult __stdcall KQC_SetModelType(int32_t type) {
    Lib().modelType = type;
    return kq::kKqcOk;
}

KQResult __stdcall KQC_IsWatermarkSupported(int32_t* supported) {
    if (!supported) return kBadArgument;
    *supported = 0;
    return kq::kKqcOk;
}

KQResult __stdcall KQC_IsARPSupported(int32_t* supported) {
    if (!supported) return kBadArgument;
    *supported = 0;
    return kq::kKqcOk;
}

// Any nonzero value is stored as 1, so KQC_IsPortConnectorEnabled reports only 0 or 1.
KQResult __stdcall KQC_SetPortConnector(int32_t on) {
    Lib().portConnector = on ? 1 : 0;
    return kq::kKqcOk;
}

KQResult __stdcall KQC_IsSupported(int32_t feature, int32_t* value) {
    if (!value) return kBadArgument;
    // The printer information read (3) and automatic status (6) work with the virtual printer.
    *value =
        (feature == kq::kKqcFeaturePrinterInfo || feature == kq::kKqcFeatureAutoStatus) ? 1 : 0;
    return kq::kKqcOk;
}

KQResult __stdcall KQC_IsPortConnectorEnabled(int32_t* enabled) {
    if (!enabled) return kBadArgument;
    *enabled = Lib().portConnector;
    return kq::kKqcOk;
}

KQResult __stdcall KQC_RegisterBatStatusProc(kq::BatteryStatusProc proc, void* context) {
    return Lib().RegisterBatStatusProc(proc, context);
}

KQResult __stdcall KQC_UnregisterBatStatusProc() {
    return Lib().RegisterBatStatusProc(nullptr, nullptr);
}

// The two middle arguments are ignored.
KQResult __stdcall KQC_IsEnableCommand(int32_t kind, int32_t, int32_t, int32_t* result) {
    if (!result) return kBadArgument;
    // Every command of kind 1 is enabled on the virtual printer.
    *result = kind == 1 ? 1 : 0;
    return kq::kKqcOk;
}

// Stored as given and returned by KQC_GetCaller.
KQResult __stdcall KQC_SetCaller(int32_t caller) {
    Lib().caller = caller;
    return kq::kKqcOk;
}

#ifndef KQCOMM_OMIT_GETCALLER
KQResult __stdcall KQC_GetCaller(int32_t* caller) {
    if (!caller) return kBadArgument;
    *caller = Lib().caller;
    return kq::kKqcOk;
}
#endif

#ifndef KQCOMM_OMIT_OPTIONAL
KQResult __stdcall KQC_RegistRawStatusCallBack(kq::RawStatusCallback callback, void* context) {
    // A null callback gets its own code here rather than acting as an unregister;
    // KQC_UnregistRawStatusCallback does that.
    if (!callback) return kq::kKqcNullCallback;
    return Lib().RegisterRawStatus(callback, context);
}

KQResult __stdcall KQC_UnregistRawStatusCallback() {
    return Lib().RegisterRawStatus(nullptr, nullptr);
}

// Received data is served through KQC_Read; a receive-data callback is accepted and never called.
KQResult __stdcall KQC_RegistReciveDataCallBack(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t) {
    return kq::kKqcOk;
}

// Accepted, with no effect, to match the registration above.
KQResult __stdcall KQC_UnregistReciveDataCallBack(intptr_t) {
    return kq::kKqcOk;
}
#endif

} // extern "C"
