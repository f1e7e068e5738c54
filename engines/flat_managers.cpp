/*
 * Binds the four flat-export engines to their manager interfaces. LoadEngine names each engine's
 * library. ResolveEntries fills one function pointer per named export and reports whether every
 * required one was found, and ClearEntries empties them. Each operation forwards the engine
 * instance and its arguments through KQ_FORWARD. Without an instance or a resolved entry, a
 * forwarding call returns its fallback value instead of calling out.
 */
#include "engines/flat_managers.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace kq {

namespace {

// A null string counts as length 0, so forwarding calls can pass a null name or path without
// strlen ever seeing it.
int32_t Len(const char* s) {
    return s ? static_cast<int32_t>(std::strlen(s)) : 0;
}

} // namespace

// A forwarding call: -5002 (or `none`) without an instance or an entry.
#define KQ_FORWARD(fn, none, ...)                                                                  \
    return (instance_ != 0 && (fn) != nullptr) ? (fn)(instance_, ##__VA_ARGS__) : (none)

// --- device information (type 1) ---

int32_t CDeviceInfoManager::LoadEngine(IKQCommEx* comm, const std::wstring& folder) {
    // The four LoadEngine methods differ only in the library file name they pass to
    // LoadNamedEngine.
    return LoadNamedEngine(comm, folder, L"DeviceInfoEngine.dll");
}

// ModeIn and ModeOut are looked up but left out of the check at the end, so their absence does not
// make this return false; the two calls then return 0.
bool CDeviceInfoManager::ResolveEntries() {
    getParser_ = Entry<devinfo::GetJOSNParserFn>("GetJOSNParser");
    load_ = Entry<devinfo::LoadFn>("Load");
    unload_ = Entry<devinfo::UnloadFn>("Unload");
    isLoad_ = Entry<devinfo::IsLoadFn>("IsLoad");
    getValueLength_ = Entry<devinfo::GetValueLengthFn>("GetValueLength");
    getValue_ = Entry<devinfo::GetValueFn>("GetValue");
    setValue_ = Entry<devinfo::SetValueFn>("SetValue");
    setDeviceInfo_ = Entry<devinfo::SetDeviceInfoFn>("SetDeviceInfo");
    modeIn_ = Entry<devinfo::ModeFn>("ModeIn");   // optional
    modeOut_ = Entry<devinfo::ModeFn>("ModeOut"); // optional
    getCommand_ = Entry<devinfo::GetCommandFn>("GetCommand");
    setBlock_ = Entry<devinfo::SetBlockDataFn>("SetBlockData");
    getBlock_ = Entry<devinfo::GetBlockDataFn>("GetBlockData");
    deleteBlock_ = Entry<devinfo::DeleteBlockDataFn>("DeleteBlockData");
    blockInfo_ = Entry<devinfo::GetBlockDataInfoFn>("GetBlockDataInfo");
    return getParser_ && load_ && unload_ && isLoad_ && getValueLength_ && getValue_ && setValue_ &&
           setDeviceInfo_ && getCommand_ && setBlock_ && getBlock_ && deleteBlock_ && blockInfo_;
}

// With every pointer null, each forwarding call returns its fallback, Unload does nothing and
// IsLoad returns false.
void CDeviceInfoManager::ClearEntries() {
    getParser_ = nullptr;
    load_ = nullptr;
    unload_ = nullptr;
    isLoad_ = nullptr;
    getValueLength_ = nullptr;
    getValue_ = nullptr;
    setValue_ = nullptr;
    setDeviceInfo_ = nullptr;
    modeIn_ = nullptr;
    modeOut_ = nullptr;
    getCommand_ = nullptr;
    setBlock_ = nullptr;
    getBlock_ = nullptr;
    deleteBlock_ = nullptr;
    blockInfo_ = nullptr;
}

int32_t CDeviceInfoManager::GetJOSNParser(A a, A b) {
    KQ_FORWARD(getParser_, kEngineNotLoaded, a, b);
}
int32_t CDeviceInfoManager::Load() {
    // loadMode_ is the value last given to SetLoadMode, 0 until then. WaitForDeviceInfo sets it
    // before each Load when its rule has a load mode.
    KQ_FORWARD(load_, kEngineNotLoaded, loadMode_);
}

// Unload returns nothing, so without an instance or an entry it is simply skipped.
void CDeviceInfoManager::Unload() {
    if (instance_ != 0 && unload_ != nullptr) unload_(instance_);
}

// Only a nonzero answer from the engine counts as loaded. No instance or no entry gives false.
bool CDeviceInfoManager::IsLoad() {
    return instance_ != 0 && isLoad_ != nullptr && isLoad_(instance_) != 0;
}

// These four fall back to 0 rather than kEngineNotLoaded when the engine or the entry is missing.
int32_t CDeviceInfoManager::GetCommand(A a, A b, A c, A d, A e, A f) {
    KQ_FORWARD(getCommand_, 0, a, b, c, d, e, f);
}
int32_t CDeviceInfoManager::ModeIn() {
    KQ_FORWARD(modeIn_, 0);
}
int32_t CDeviceInfoManager::ModeOut() {
    KQ_FORWARD(modeOut_, 0);
}
int32_t CDeviceInfoManager::SetDeviceInfo(A a) {
    KQ_FORWARD(setDeviceInfo_, 0, a);
}

int32_t CDeviceInfoManager::GetValueLength(const char* path, int32_t* length) {
    // The path's length is computed here and passed after the path; the engine writes the value's
    // length through length.
    KQ_FORWARD(getValueLength_, kEngineNotLoaded, path, Len(path), length);
}

// Reads a value as text and converts it. The length comes first, an error from either engine call
// is passed back unchanged, and an empty value reads as 0 with result 1.
int32_t CDeviceInfoManager::GetValueInt(const char* path, int32_t* out) {
    if (out == nullptr) return kEngineMissingObject;
    int32_t length = 0;
    int32_t rc = GetValueLength(path, &length);
    if (rc != 1) return rc;
    if (length <= 0) {
        *out = 0;
        return 1;
    }
    // One more byte than the engine asks for keeps the text terminated for strtol.
    std::vector<char> text(static_cast<size_t>(length) + 1, '\0');
    // The capacity given is the engine's length, not the buffer's size, so the last byte stays
    // zero. For a length of 3 the buffer holds 4 bytes, and the text "120" reads as 120.
    rc = GetValue(path, text.data(), length);
    // strtol reads base 10 and stops at the first non-digit, so text with no leading number gives
    // 0.
    if (rc == 1) *out = static_cast<int32_t>(std::strtol(text.data(), nullptr, 10));
    return rc;
}

int32_t CDeviceInfoManager::GetValue(const char* path, char* buffer, int32_t capacity) {
    // A null buffer or a capacity of 0 or less is refused before the engine is asked.
    if (buffer == nullptr || capacity <= 0) return kEngineMissingObject;
    // The buffer is cleared first, so on a fallback return the caller finds an empty string rather
    // than old contents.
    std::memset(buffer, 0, static_cast<size_t>(capacity));
    KQ_FORWARD(getValue_, kEngineNotLoaded, path, Len(path), buffer, capacity);
}

int32_t CDeviceInfoManager::SetBlockData(const char* name, const char* data, A a, A b, A c) {
    KQ_FORWARD(setBlock_, kEngineNotLoaded, name, Len(name), data, Len(data), a, b, c);
}

int32_t CDeviceInfoManager::GetBlockData(const char* name, char* data, A a, A b, A c) {
    // Unlike the other block calls, this one also passes the current load mode.
    KQ_FORWARD(getBlock_, kEngineNotLoaded, name, Len(name), data, Len(data), a, b, c, loadMode_);
}

int32_t CDeviceInfoManager::DeleteBlockData(const char* name, const char* data) {
    KQ_FORWARD(deleteBlock_, kEngineNotLoaded, name, Len(name), data, Len(data));
}

int32_t CDeviceInfoManager::GetBlockDataInfo(A a) {
    KQ_FORWARD(blockInfo_, kEngineNotLoaded, a);
}

int32_t CDeviceInfoManager::SetValue(const char* path, const char* value, A a) {
    KQ_FORWARD(setValue_, kEngineNotLoaded, path, Len(path), value, Len(value), a);
}

// --- DM (type 2) ---

int32_t CDMManager::LoadEngine(IKQCommEx* comm, const std::wstring& folder) {
    return LoadNamedEngine(comm, folder, L"DMEngine.dll");
}

// Every DM export is required, ModeIn and ModeOut included.
bool CDMManager::ResolveEntries() {
    initializeDM_ = Entry<EngineOp0Fn>("InitializeDM");
    getStatus_ = Entry<EngineOp1Fn>("GetStatus");
    runTest_ = Entry<EngineOp3Fn>("RunTest");
    modeIn_ = Entry<EngineOp0Fn>("ModeIn");
    modeOut_ = Entry<EngineOp0Fn>("ModeOut");
    setMemorySwitch_ = Entry<EngineOp2Fn>("SetMemorySwitch");
    getCommand_ = Entry<EngineOp5Fn>("GetCommand");
    return initializeDM_ && getStatus_ && runTest_ && modeIn_ && modeOut_ && setMemorySwitch_ &&
           getCommand_;
}

void CDMManager::ClearEntries() {
    initializeDM_ = nullptr;
    getStatus_ = nullptr;
    runTest_ = nullptr;
    modeIn_ = nullptr;
    modeOut_ = nullptr;
    setMemorySwitch_ = nullptr;
    getCommand_ = nullptr;
}

int32_t CDMManager::InitializeDM() {
    // Each DM call falls back to kEngineNotLoaded.
    KQ_FORWARD(initializeDM_, kEngineNotLoaded);
}
int32_t CDMManager::GetStatus(A a) {
    KQ_FORWARD(getStatus_, kEngineNotLoaded, a);
}
int32_t CDMManager::ModeIn() {
    KQ_FORWARD(modeIn_, kEngineNotLoaded);
}
int32_t CDMManager::ModeOut() {
    KQ_FORWARD(modeOut_, kEngineNotLoaded);
}
int32_t CDMManager::SetMemorySwitch(A a, A b) {
    KQ_FORWARD(setMemorySwitch_, kEngineNotLoaded, a, b);
}
int32_t CDMManager::GetCommand(A a, A b, A c, A d, A e) {
    KQ_FORWARD(getCommand_, kEngineNotLoaded, a, b, c, d, e);
}
int32_t CDMManager::RunTest(A a, A b, A c) {
    KQ_FORWARD(runTest_, kEngineNotLoaded, a, b, c);
}

// --- customize values (type 3) ---

int32_t CCustomizeValueManager::LoadEngine(IKQCommEx* comm, const std::wstring& folder) {
    return LoadNamedEngine(comm, folder, L"CustomizeValueEngine.dll");
}

// All nine customize value exports are required.
bool CCustomizeValueManager::ResolveEntries() {
    modeIn_ = Entry<EngineOp0Fn>("ModeIn");
    modeOut_ = Entry<EngineOp0Fn>("ModeOut");
    set_ = Entry<EngineOp2Fn>("Set");
    setSP_ = Entry<EngineOp2Fn>("SetSP");
    get_ = Entry<EngineOp2Fn>("Get");
    getSP_ = Entry<EngineOp2Fn>("GetSP");
    isSupport_ = Entry<EngineOp1Fn>("IsSupport");
    isSupportSP_ = Entry<EngineOp1Fn>("IsSupportSP");
    getCommand_ = Entry<EngineOp5Fn>("GetCommand");
    return modeIn_ && modeOut_ && set_ && setSP_ && get_ && getSP_ && isSupport_ && isSupportSP_ &&
           getCommand_;
}

void CCustomizeValueManager::ClearEntries() {
    modeIn_ = modeOut_ = nullptr;
    set_ = setSP_ = get_ = getSP_ = nullptr;
    isSupport_ = isSupportSP_ = nullptr;
    getCommand_ = nullptr;
}

int32_t CCustomizeValueManager::ModeIn() {
    KQ_FORWARD(modeIn_, kEngineNotLoaded);
}
int32_t CCustomizeValueManager::ModeOut() {
    KQ_FORWARD(modeOut_, kEngineNotLoaded);
}
int32_t CCustomizeValueManager::Set(A a, A b) {
    KQ_FORWARD(set_, kEngineNotLoaded, a, b);
}
int32_t CCustomizeValueManager::SetSP(A a, A b) {
    KQ_FORWARD(setSP_, kEngineNotLoaded, a, b);
}
int32_t CCustomizeValueManager::Get(A a, A b) {
    KQ_FORWARD(get_, kEngineNotLoaded, a, b);
}
int32_t CCustomizeValueManager::GetSP(A a, A b) {
    KQ_FORWARD(getSP_, kEngineNotLoaded, a, b);
}
int32_t CCustomizeValueManager::IsSupport(A a) {
    KQ_FORWARD(isSupport_, kEngineNotLoaded, a);
}
int32_t CCustomizeValueManager::IsSupportSP(A a) {
    KQ_FORWARD(isSupportSP_, kEngineNotLoaded, a);
}
int32_t CCustomizeValueManager::GetCommand(A a, A b, A c, A d, A e) {
    KQ_FORWARD(getCommand_, kEngineNotLoaded, a, b, c, d, e);
}

// --- memory switches (type 4) ---

int32_t CMemorySwitchManager::LoadEngine(IKQCommEx* comm, const std::wstring& folder) {
    return LoadNamedEngine(comm, folder, L"MemorySwitchEngine.dll");
}

bool CMemorySwitchManager::ResolveEntries() {
    modeIn_ = Entry<EngineOp0Fn>("ModeIn");
    modeOut_ = Entry<EngineOp0Fn>("ModeOut");
    set_ = Entry<EngineOp2Fn>("Set");
    get_ = Entry<EngineOp2Fn>("Get");
    // GetCommand is looked up but left out of the check, so without it GetCommand returns
    // kEngineNotLoaded.
    getCommand_ = Entry<EngineOp5Fn>("GetCommand"); // optional
    return modeIn_ && modeOut_ && set_ && get_;
}

void CMemorySwitchManager::ClearEntries() {
    modeIn_ = modeOut_ = nullptr;
    set_ = get_ = nullptr;
    // Cleared with the rest, so a later GetCommand falls back as well.
    getCommand_ = nullptr;
}

int32_t CMemorySwitchManager::ModeIn() {
    KQ_FORWARD(modeIn_, kEngineNotLoaded);
}
int32_t CMemorySwitchManager::ModeOut() {
    KQ_FORWARD(modeOut_, kEngineNotLoaded);
}
int32_t CMemorySwitchManager::Set(A a, A b) {
    KQ_FORWARD(set_, kEngineNotLoaded, a, b);
}
int32_t CMemorySwitchManager::Get(A a, A b) {
    KQ_FORWARD(get_, kEngineNotLoaded, a, b);
}
int32_t CMemorySwitchManager::GetCommand(A a, A b, A c, A d, A e) {
    KQ_FORWARD(getCommand_, kEngineNotLoaded, a, b, c, d, e);
}

} // namespace kq
