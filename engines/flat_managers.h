/*
 * Declares one manager per flat-export engine type. Each manager derives from its caller-facing
 * interface, which the registry hands out, and from CManagerBase, through which the registry loads
 * and unloads it. Every class keeps one function pointer per export, filled by ResolveEntries and
 * emptied by ClearEntries. The device information manager also keeps the load mode.
 */
#pragma once
// Managers of the flat-export engines (types 1 to 4): each operation passes
// the instance handle and its own arguments to one named export.

#include "engines/manager_base.h"

namespace kq {

// The only one of the four with state beyond its entry pointers: the load mode given to Load and
// GetBlockData.
class CDeviceInfoManager : public IDeviceInfoManager, public CManagerBase {
public:
    int32_t LoadEngine(IKQCommEx* comm, const std::wstring& folder) override;
    KQ_MANAGER_CALLBACKS

    int32_t GetJOSNParser(A a, A b) override;
    int32_t Load() override;
    // Returns nothing, so the caller cannot tell whether the engine was reached.
    void Unload() override;
    bool IsLoad() override;
    // Takes six arguments, one more than the other engines' GetCommand.
    int32_t GetCommand(A a, A b, A c, A d, A e, A f) override;
    int32_t ModeIn() override;
    int32_t ModeOut() override;
    int32_t SetDeviceInfo(A a) override;
    int32_t GetValueLength(const char* path, int32_t* length) override;
    // Built on GetValueLength and GetValue rather than on an export of its own.
    int32_t GetValueInt(const char* path, int32_t* out) override;
    int32_t GetValue(const char* path, char* buffer, int32_t capacity) override;
    int32_t SetBlockData(const char* name, const char* data, A a, A b, A c) override;
    int32_t GetBlockData(const char* name, char* data, A a, A b, A c) override;
    int32_t DeleteBlockData(const char* name, const char* data) override;
    int32_t GetBlockDataInfo(A a) override;
    // Takes effect from the next Load or GetBlockData; nothing is sent to the engine here.
    void SetLoadMode(uint8_t mode) override { loadMode_ = mode; }
    int32_t SetValue(const char* path, const char* value, A a) override;

private:
    bool ResolveEntries() override;
    void ClearEntries() override;

    // Not reset by ClearEntries, so a mode set before a reload carries over.
    uint8_t loadMode_ = 0;
    devinfo::GetJOSNParserFn getParser_ = nullptr;
    devinfo::LoadFn load_ = nullptr;
    devinfo::UnloadFn unload_ = nullptr;
    devinfo::IsLoadFn isLoad_ = nullptr;
    devinfo::GetValueLengthFn getValueLength_ = nullptr;
    devinfo::GetValueFn getValue_ = nullptr;
    devinfo::SetValueFn setValue_ = nullptr;
    devinfo::SetDeviceInfoFn setDeviceInfo_ = nullptr;
    // Optional: a missing ModeIn or ModeOut export leaves these null, and the calls return 0.
    devinfo::ModeFn modeIn_ = nullptr;
    devinfo::ModeFn modeOut_ = nullptr;
    devinfo::GetCommandFn getCommand_ = nullptr;
    devinfo::SetBlockDataFn setBlock_ = nullptr;
    devinfo::GetBlockDataFn getBlock_ = nullptr;
    devinfo::DeleteBlockDataFn deleteBlock_ = nullptr;
    devinfo::GetBlockDataInfoFn blockInfo_ = nullptr;
};

// Every entry of this engine must resolve, and each call falls back to kEngineNotLoaded.
class CDMManager : public IDMManager, public CManagerBase {
public:
    int32_t LoadEngine(IKQCommEx* comm, const std::wstring& folder) override;
    KQ_MANAGER_CALLBACKS

    int32_t InitializeDM() override;
    int32_t GetStatus(A a) override;
    int32_t ModeIn() override;
    int32_t ModeOut() override;
    int32_t SetMemorySwitch(A a, A b) override;
    int32_t GetCommand(A a, A b, A c, A d, A e) override;
    int32_t RunTest(A a, A b, A c) override;

private:
    bool ResolveEntries() override;
    void ClearEntries() override;

    // The pointer types are named by argument count: each export takes the instance and then that
    // many arguments.
    EngineOp0Fn initializeDM_ = nullptr;
    EngineOp1Fn getStatus_ = nullptr;
    EngineOp3Fn runTest_ = nullptr;
    EngineOp0Fn modeIn_ = nullptr;
    EngineOp0Fn modeOut_ = nullptr;
    EngineOp2Fn setMemorySwitch_ = nullptr;
    EngineOp5Fn getCommand_ = nullptr;
};

// Two parallel sets of set, get and support calls, plain and SP, each forwarded to its own export.
class CCustomizeValueManager : public ICustomizeValueManager, public CManagerBase {
public:
    int32_t LoadEngine(IKQCommEx* comm, const std::wstring& folder) override;
    KQ_MANAGER_CALLBACKS

    int32_t ModeIn() override;
    int32_t ModeOut() override;
    int32_t Set(A a, A b) override;
    int32_t SetSP(A a, A b) override;
    int32_t Get(A a, A b) override;
    int32_t GetSP(A a, A b) override;
    int32_t IsSupport(A a) override;
    int32_t IsSupportSP(A a) override;
    int32_t GetCommand(A a, A b, A c, A d, A e) override;

private:
    bool ResolveEntries() override;
    void ClearEntries() override;

    EngineOp0Fn modeIn_ = nullptr;
    EngineOp0Fn modeOut_ = nullptr;
    EngineOp2Fn set_ = nullptr;
    EngineOp2Fn setSP_ = nullptr;
    EngineOp2Fn get_ = nullptr;
    EngineOp2Fn getSP_ = nullptr;
    EngineOp1Fn isSupport_ = nullptr;
    EngineOp1Fn isSupportSP_ = nullptr;
    EngineOp5Fn getCommand_ = nullptr;
};

// Only GetCommand is optional here; the other four entries decide whether ResolveEntries succeeds.
class CMemorySwitchManager : public IMemorySwitchManager, public CManagerBase {
public:
    int32_t LoadEngine(IKQCommEx* comm, const std::wstring& folder) override;
    KQ_MANAGER_CALLBACKS

    int32_t ModeIn() override;
    int32_t ModeOut() override;
    int32_t Set(A a, A b) override;
    int32_t Get(A a, A b) override;
    int32_t GetCommand(A a, A b, A c, A d, A e) override;

private:
    bool ResolveEntries() override;
    void ClearEntries() override;

    EngineOp0Fn modeIn_ = nullptr;
    EngineOp0Fn modeOut_ = nullptr;
    EngineOp2Fn set_ = nullptr;
    EngineOp2Fn get_ = nullptr;
    EngineOp5Fn getCommand_ = nullptr; // optional
};

} // namespace kq
