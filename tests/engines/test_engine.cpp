// A test engine library. One build serves every engine type: copied under an
// engine's file name, Initialize looks at its own name and hands out the
// matching engine object. Every call is recorded in KqTestLastCall.
// Build variants leave out exports (KQ_NO_MODE, KQ_NO_RUNTEST, KQ_NO_GETCOMMAND,
// KQ_NO_FINALIZE) or make Initialize fail (KQ_INIT_ZERO).

#include <windows.h>

#include <cstring>
#include <string>

#include "kq/engine_exports.h"
#include "test_engine_record.h"

using namespace kq;

extern "C" {
// Exported with C linkage so a test can find the record by this plain name through GetProcAddress.
// It starts zeroed, so calls and finalized count from 0 in a freshly loaded copy. A copy loaded
// under another engine's file name is a separate module and keeps its own record.
__declspec(dllexport) LastCall KqTestLastCall = {};
}

namespace {

// This library's own module handle, set by DllMain on attach. OwnName needs it because
// GetModuleFileNameW with a null handle would name the host executable, not this copy of the
// library.
HMODULE g_self = nullptr;

// Copies at most 31 characters of the name into the 32-byte field, so the last byte keeps its
// initial zero and the name stays terminated. Argument entries past this call's list keep values
// from earlier calls, so a test reads only as many as the call took. Nine is the most any caller
// passes (GetBlockData), which fills args exactly.
int32_t Record(const char* name, int32_t slot, std::initializer_list<EngineArg> args) {
    std::strncpy(KqTestLastCall.name, name, sizeof KqTestLastCall.name - 1);
    KqTestLastCall.slot = slot;
    int i = 0;
    for (EngineArg a : args)
        KqTestLastCall.args[i++] = a;
    ++KqTestLastCall.calls;
    // For example, Slot8 returns 1008. Every flat export records slot 0 and so returns 1000.
    return 1000 + slot; // lets a test tell which slot answered
}

// Every engine-object method records under the same name, "slot", so the recorded slot number is
// what tells them apart. In the void methods the result is dropped, but the call is still
// recorded.
#define S(n, ...) Record("slot", n, {__VA_ARGS__})

// Each override records its own slot number and arguments, so a test that calls through the
// interface can check which entry was reached and with which values.
struct CutPaper final : ICutPaperCtrlEngine {
    void Slot0() override { S(0); }
    int32_t Slot1(EngineArg a, EngineArg b) override { return S(1, a, b); }
    int32_t Slot2() override { return S(2); }
    int32_t Slot3(EngineArg a) override { return S(3, a); }
    int32_t Slot4(EngineArg a) override { return S(4, a); }
    int32_t Slot5(EngineArg a, EngineArg b) override { return S(5, a, b); }
    int32_t Slot6(EngineArg a) override { return S(6, a); }
    int32_t Slot7() override { return S(7); }
    int32_t Slot8(EngineArg a) override { return S(8, a); }
    int32_t Slot9() override { return S(9); }
    int32_t Slot10() override { return S(10); }
    int32_t Slot11() override { return S(11); }
    int32_t Slot12() override { return S(12); }
    int32_t Slot13(EngineArg a) override { return S(13, a); }
    int32_t Slot14(EngineArg a) override { return S(14, a); }
    int32_t Slot15() override { return S(15); }
    void Slot16(EngineArg a) override { S(16, a); }
};

// Same pattern for the real-time command interface. Slots 6 and 7 take three arguments each.
struct RealTime final : IRealTimeCmdEngine {
    void Slot0() override { S(0); }
    int32_t Slot1(EngineArg a, EngineArg b) override { return S(1, a, b); }
    int32_t Slot2() override { return S(2); }
    int32_t Slot3(EngineArg a) override { return S(3, a); }
    int32_t Slot4(EngineArg a, EngineArg b) override { return S(4, a, b); }
    int32_t Slot5(EngineArg a) override { return S(5, a); }
    int32_t Slot6(EngineArg a, EngineArg b, EngineArg c) override { return S(6, a, b, c); }
    int32_t Slot7(EngineArg a, EngineArg b, EngineArg c) override { return S(7, a, b, c); }
};

// Status engine object: five slots, the smallest of these interfaces.
struct Status final : IPrinterStatusEngine {
    void Slot0() override { S(0); }
    int32_t Slot1(EngineArg a, EngineArg b) override { return S(1, a, b); }
    int32_t Slot2() override { return S(2); }
    int32_t Slot3(EngineArg a, EngineArg b) override { return S(3, a, b); }
    int32_t Slot4(EngineArg a, EngineArg b) override { return S(4, a, b); }
};

// Receipt engine object. Slot8 passes five arguments, so args[0..4] hold them in order.
struct Receipt final : IReceiptEnhanceEngine {
    void Slot0() override { S(0); }
    int32_t Slot1(EngineArg a, EngineArg b) override { return S(1, a, b); }
    int32_t Slot2() override { return S(2); }
    int32_t Slot3(EngineArg a) override { return S(3, a); }
    int32_t Slot4(EngineArg a) override { return S(4, a); }
    int32_t Slot5(EngineArg a) override { return S(5, a); }
    int32_t Slot6(EngineArg a, EngineArg b) override { return S(6, a, b); }
    int32_t Slot7(EngineArg a, EngineArg b) override { return S(7, a, b); }
    int32_t Slot8(EngineArg a, EngineArg b, EngineArg c, EngineArg d, EngineArg e) override {
        return S(8, a, b, c, d, e);
    }
};

// The test engine object has void entries at slots 0, 3, 5 and 6. Those calls show only in the
// record, never in a return value.
struct Test final : IPrinterTestEngine {
    void Slot0() override { S(0); }
    int32_t Slot1(EngineArg a, EngineArg b) override { return S(1, a, b); }
    int32_t Slot2() override { return S(2); }
    void Slot3() override { S(3); }
    int32_t Slot4(EngineArg a) override { return S(4, a); }
    void Slot5(EngineArg a, EngineArg b) override { S(5, a, b); }
    void Slot6(EngineArg a, EngineArg b) override { S(6, a, b); }
    int32_t Slot7(EngineArg a, EngineArg b, EngineArg c) override { return S(7, a, b, c); }
    int32_t Slot8(EngineArg a) override { return S(8, a); }
    int32_t Slot9(EngineArg a, EngineArg b) override { return S(9, a, b); }
    int32_t Slot10() override { return S(10); }
    int32_t Slot11(EngineArg a) override { return S(11, a); }
    int32_t Slot12(EngineArg a, EngineArg b) override { return S(12, a, b); }
    int32_t Slot13(EngineArg a, EngineArg b) override { return S(13, a, b); }
    int32_t Slot14(EngineArg a, EngineArg b) override { return S(14, a, b); }
    int32_t Slot15(EngineArg a) override { return S(15, a); }
    int32_t Slot16(EngineArg a) override { return S(16, a); }
};

// Slot6 takes six arguments, the longest list among the engine objects.
struct Peripheral final : IPeripheralEquipmentEngine {
    void Slot0() override { S(0); }
    int32_t Slot1(EngineArg a, EngineArg b) override { return S(1, a, b); }
    int32_t Slot2() override { return S(2); }
    int32_t Slot3(EngineArg a, EngineArg b) override { return S(3, a, b); }
    int32_t Slot4(EngineArg a) override { return S(4, a); }
    int32_t Slot5(EngineArg a) override { return S(5, a); }
    int32_t Slot6(EngineArg a, EngineArg b, EngineArg c, EngineArg d, EngineArg e,
                  EngineArg f) override {
        return S(6, a, b, c, d, e, f);
    }
};

#ifndef KQ_INIT_ZERO
// Returns the text after the last slash or backslash. The library is copied under each engine's
// file name, so this name decides which engine the copy plays.
std::wstring OwnName() {
    wchar_t path[MAX_PATH] = {};
    ::GetModuleFileNameW(g_self, path, MAX_PATH);
    std::wstring p(path);
    return p.substr(p.find_last_of(L"\\/") + 1);
}

// Flat engines get a plain token; engine objects get a real object.
EngineHandle CreateInstance() {
    // Compared exactly and case-sensitively. A copy under any file name not listed falls through
    // to the token at the end.
    std::wstring name = OwnName();
    if (name == L"CutPaperCtrlEngine.dll") return reinterpret_cast<EngineHandle>(new CutPaper);
    if (name == L"RealTimeCmdEngine.dll") return reinterpret_cast<EngineHandle>(new RealTime);
    if (name == L"PrinterStatusEngine.dll") return reinterpret_cast<EngineHandle>(new Status);
    if (name == L"ReceiptEnhanceEngine.dll") return reinterpret_cast<EngineHandle>(new Receipt);
    if (name == L"PrinterTestEngine.dll") return reinterpret_cast<EngineHandle>(new Test);
    if (name == L"PeripheralEquipmentEngine.dll")
        return reinterpret_cast<EngineHandle>(new Peripheral);
    // A nonzero handle that points at no object. When Finalize passes it on, DestroyInstance
    // matches no name and deletes nothing.
    return 0x5EED;
}

// Must choose the same class from the same name as CreateInstance so that delete runs on the type
// that was created. With KQ_NO_FINALIZE nothing calls it, hence maybe_unused.
[[maybe_unused]] void DestroyInstance(EngineHandle h) {
    std::wstring name = OwnName();
    if (name == L"CutPaperCtrlEngine.dll")
        delete reinterpret_cast<CutPaper*>(h);
    else if (name == L"RealTimeCmdEngine.dll")
        delete reinterpret_cast<RealTime*>(h);
    else if (name == L"PrinterStatusEngine.dll")
        delete reinterpret_cast<Status*>(h);
    else if (name == L"ReceiptEnhanceEngine.dll")
        delete reinterpret_cast<Receipt*>(h);
    else if (name == L"PrinterTestEngine.dll")
        delete reinterpret_cast<Test*>(h);
    else if (name == L"PeripheralEquipmentEngine.dll")
        delete reinterpret_cast<Peripheral*>(h);
}

#endif

} // namespace

// Only the attach notification matters here: it keeps the module handle for OwnName.
BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) g_self = self;
    return TRUE;
}

#define EXPORT extern "C" __declspec(dllexport)
// Records under the exporting function's own name through __func__. Each flat export therefore
// returns 1000, and the record's name shows which export ran.
#define RECORD(...) return Record(__func__, 0, {__VA_ARGS__})

// The interface pointer it receives is kept as args[0], so a test can compare it with the
// binding's.
EXPORT EngineHandle __stdcall Initialize(IKQCommEx* comm) {
    Record("Initialize", 0, {reinterpret_cast<EngineArg>(comm)});
#ifdef KQ_INIT_ZERO
    // A zero handle: the build that makes Initialize fail.
    return 0;
#else
    return CreateInstance();
#endif
}
#ifndef KQ_NO_FINALIZE
// Counts finalisations even when h is null. It sets *h to 0, so a repeated Finalize on the same
// handle variable deletes nothing.
EXPORT int32_t __stdcall Finalize(EngineHandle* h) {
    ++KqTestLastCall.finalized;
    // GetModuleHandleW only looks the module up; it takes no reference. The flag therefore shows
    // whether the comm library outlived the engine's Finalize.
    KqTestLastCall.commLoadedAtFinalize = ::GetModuleHandleW(L"KQComm.dll") != nullptr;
#ifndef KQ_INIT_ZERO
    if (h && *h) DestroyInstance(*h);
#endif
    if (h) *h = 0;
    return 0;
}
#endif
// Records the handle, the callback and its context, and returns 1000.
EXPORT int32_t __stdcall RegisterCallback(EngineHandle h, EngineArg cb, EngineArg ctx) {
    RECORD(h, cb, ctx);
}
EXPORT int32_t __stdcall UnregisterCallback(EngineHandle h) {
    RECORD(h);
}

// Flat exports: the union of the device information, DM, customize value and
// memory switch engines (GetCommand takes the longest argument list).
EXPORT int32_t __stdcall GetJOSNParser(EngineHandle h, EngineArg a, EngineArg b) {
    RECORD(h, a, b);
}
// The mode byte is widened into the recorded argument list.
EXPORT int32_t __stdcall Load(EngineHandle h, uint8_t mode) {
    RECORD(h, mode);
}
// Void export, so it calls Record directly instead of returning through RECORD.
EXPORT void __stdcall Unload(EngineHandle h) {
    Record(__func__, 0, {h});
}
// Always reports loaded after recording.
EXPORT int32_t __stdcall IsLoad(EngineHandle h) {
    Record(__func__, 0, {h});
    return 1;
}
#ifndef KQ_NO_GETCOMMAND
// Seven arguments counting the handle, the longest list among the flat exports the device
// information, DM, customize value and memory switch engines share.
EXPORT int32_t __stdcall GetCommand(EngineHandle h, EngineArg a, EngineArg b, EngineArg c,
                                    EngineArg d, EngineArg e, EngineArg f) {
    RECORD(h, a, b, c, d, e, f);
}
#endif
#ifndef KQ_NO_MODE
// ModeIn and ModeOut are left out together under KQ_NO_MODE.
EXPORT int32_t __stdcall ModeIn(EngineHandle h) {
    RECORD(h);
}
EXPORT int32_t __stdcall ModeOut(EngineHandle h) {
    RECORD(h);
}
#endif
EXPORT int32_t __stdcall SetDeviceInfo(EngineHandle h, EngineArg a) {
    RECORD(h, a);
}
// Values: the path itself, so "12abc" reads as 12; "empty" has length 0.
EXPORT int32_t __stdcall GetValueLength(EngineHandle h, const char* path, int32_t len,
                                        int32_t* out) {
    // Reads exactly len bytes of path, so path needs no terminator. out must not be null. For
    // example, a 5-byte "12abc" gives *out = 5, and the 5-byte "empty" gives 0.
    Record(__func__, 0, {h, reinterpret_cast<EngineArg>(path), len});
    *out = std::string(path, static_cast<size_t>(len)) == "empty" ? 0 : len;
    return 1;
}
EXPORT int32_t __stdcall GetValue(EngineHandle h, const char* path, int32_t len, char* buf,
                                  int32_t cap) {
    // For example, path "12abc", len 5, cap 8 fills buf with "12abcxxx". With cap 3 it gets only
    // "12a".
    Record(__func__, 0,
           {h, reinterpret_cast<EngineArg>(path), len, reinterpret_cast<EngineArg>(buf), cap});
    // Fills the whole capacity without a terminator, as an engine may.
    for (int32_t i = 0; i < cap; ++i)
        buf[i] = i < len ? path[i] : 'x';
    return 1;
}
// Pointers and lengths are recorded as given, so a test can check the lengths the caller passed.
EXPORT int32_t __stdcall SetValue(EngineHandle h, const char* p, int32_t pl, const char* v,
                                  int32_t vl, EngineArg a) {
    RECORD(h, reinterpret_cast<EngineArg>(p), pl, reinterpret_cast<EngineArg>(v), vl, a);
}
EXPORT int32_t __stdcall SetBlockData(EngineHandle h, const char* n, int32_t nl, const char* d,
                                      int32_t dl, EngineArg a, EngineArg b, EngineArg c) {
    RECORD(h, reinterpret_cast<EngineArg>(n), nl, reinterpret_cast<EngineArg>(d), dl, a, b, c);
}
// Nine arguments counting the mode byte, which fills args to its last entry.
EXPORT int32_t __stdcall GetBlockData(EngineHandle h, const char* n, int32_t nl, char* d,
                                      int32_t dl, EngineArg a, EngineArg b, EngineArg c,
                                      uint8_t mode) {
    RECORD(h, reinterpret_cast<EngineArg>(n), nl, reinterpret_cast<EngineArg>(d), dl, a, b, c,
           mode);
}
EXPORT int32_t __stdcall DeleteBlockData(EngineHandle h, const char* n, int32_t nl, const char* d,
                                         int32_t dl) {
    RECORD(h, reinterpret_cast<EngineArg>(n), nl, reinterpret_cast<EngineArg>(d), dl);
}
EXPORT int32_t __stdcall GetBlockDataInfo(EngineHandle h, EngineArg a) {
    RECORD(h, a);
}
EXPORT int32_t __stdcall InitializeDM(EngineHandle h) {
    RECORD(h);
}
EXPORT int32_t __stdcall GetStatus(EngineHandle h, EngineArg a) {
    RECORD(h, a);
}
#ifndef KQ_NO_RUNTEST
// Absent under KQ_NO_RUNTEST.
EXPORT int32_t __stdcall RunTest(EngineHandle h, EngineArg a, EngineArg b, EngineArg c) {
    RECORD(h, a, b, c);
}
#endif
EXPORT int32_t __stdcall SetMemorySwitch(EngineHandle h, EngineArg a, EngineArg b) {
    RECORD(h, a, b);
}
// Set, Get, SetSP, GetSP, IsSupport and IsSupportSP only record and return 1000.
EXPORT int32_t __stdcall Set(EngineHandle h, EngineArg a, EngineArg b) {
    RECORD(h, a, b);
}
EXPORT int32_t __stdcall Get(EngineHandle h, EngineArg a, EngineArg b) {
    RECORD(h, a, b);
}
EXPORT int32_t __stdcall SetSP(EngineHandle h, EngineArg a, EngineArg b) {
    RECORD(h, a, b);
}
EXPORT int32_t __stdcall GetSP(EngineHandle h, EngineArg a, EngineArg b) {
    RECORD(h, a, b);
}
EXPORT int32_t __stdcall IsSupport(EngineHandle h, EngineArg a) {
    RECORD(h, a);
}
EXPORT int32_t __stdcall IsSupportSP(EngineHandle h, EngineArg a) {
    RECORD(h, a);
}
