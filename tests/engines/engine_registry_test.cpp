/*
 * Checks the engine registry against copies of small test libraries: each test fills a fresh
 * temporary folder with one library variant copied under every engine file name, points a
 * CEngineManager at it, and fetches and releases engines. Whether a copy is mapped is read from
 * the process by its full path, and what the library last saw is read from its exported
 * KqTestLastCall record. The tests cover refused types and null output, one shared engine with a
 * reference count, unloading at the last release or with the registry, the entry points each type
 * requires, and retrying after a failed load.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engines/engine_manager.h"
#include "engines/flat_managers.h"
#include "engines/object_managers.h"
#include "test_engine_record.h"

namespace fs = std::filesystem;
using namespace kq;

namespace {

// Every folder holds all ten names, each a copy of the same variant, so each type maps its own
// module from its own path.
const wchar_t* const kEngineFiles[] = {
    L"DeviceInfoEngine.dll",     L"DMEngine.dll",
    L"CustomizeValueEngine.dll", L"MemorySwitchEngine.dll",
    L"CutPaperCtrlEngine.dll",   L"RealTimeCmdEngine.dll",
    L"PrinterStatusEngine.dll",  L"ReceiptEnhanceEngine.dll",
    L"PrinterTestEngine.dll",    L"PeripheralEquipmentEngine.dll"};

// A folder of engines made from one test library variant.
class EngineFolder {
public:
    // The process id and a running counter give each folder its own directory, so successive
    // folders in one process never share files; copy_file resolves the bare variant name against
    // the current directory and throws if it is absent.
    explicit EngineFolder(const wchar_t* variant) {
        wchar_t tmp[MAX_PATH];
        ::GetTempPathW(MAX_PATH, tmp);
        dir_ = fs::path(tmp) / (L"kq-engines-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                                std::to_wstring(counter_++));
        fs::create_directories(dir_);
        for (auto* f : kEngineFiles)
            fs::copy_file(variant, dir_ / f);
    }
    // The error_code overload keeps a failed removal, such as while a copy is still mapped, from
    // throwing out of the destructor.
    ~EngineFolder() {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    std::wstring Path() const { return dir_.wstring(); }
    std::wstring File(const wchar_t* name) const { return (dir_ / name).wstring(); }
    // The full path finds only this folder's copy, and GetModuleHandleW adds no reference, so
    // asking does not keep the copy loaded.
    bool Loaded(const wchar_t* name) const {
        return ::GetModuleHandleW(File(name).c_str()) != nullptr;
    }
    // Valid only while that copy is loaded, since the record is the KqTestLastCall export of the
    // mapped module.
    LastCall& Last(const wchar_t* name) const {
        HMODULE m = ::GetModuleHandleW(File(name).c_str());
        return *reinterpret_cast<LastCall*>(::GetProcAddress(m, "KqTestLastCall"));
    }

private:
    static inline int counter_ = 0;
    fs::path dir_;
};

// Every method answers 0 or false; the tests need only its address, which the registry hands to
// Initialize.
class FakeComm : public IKQCommEx {
public:
    KQResult Read(void*, uint32_t, uint32_t*, int32_t) override { return 0; }
    KQResult Write(const void*, uint32_t, uint32_t*, int32_t) override { return 0; }
    KQResult Purge() override { return 0; }
    KQResult SetFlowCtrlForced(int32_t) override { return 0; }
    KQResult RecoverySending() override { return 0; }
    KQResult RegistReciveDataCallBack(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t) override {
        return 0;
    }
    KQResult UnregistReciveDataCallBack(intptr_t) override { return 0; }
    bool GetPrinterDriverName(const wchar_t*, wchar_t*) override { return false; }
};

TEST(EngineRegistry, UnknownTypesAndNullOutput) {
    EngineFolder folder(L"kqtest_engine_full.dll");
    CEngineManager registry;
    registry.SetEngineFolder(folder.Path());
    void* out = nullptr;
    for (int32_t type : {0, 5, 12, -1}) {
        EXPECT_EQ(registry.GetEngine(type, &out), kEngineUnknownType) << type;
        EXPECT_EQ(registry.RefCount(type), 0);
    }
    EXPECT_EQ(registry.GetEngine(kEngineDM, nullptr), kEngineNullOutput);
    EXPECT_EQ(registry.ReleaseEngine(kEngineDM), kEngineUnknownType); // never fetched
}

TEST(EngineRegistry, SharesOneManagerAndUnloadsAtLastRelease) {
    EngineFolder folder(L"kqtest_engine_full.dll");
    FakeComm comm;
    CEngineManager registry;
    registry.SetEngineFolder(folder.Path());
    registry.SetCommInterface(&comm);

    void* a = nullptr;
    void* b = nullptr;
    ASSERT_EQ(registry.GetEngine(kEnginePrinterStatus, &a), kEngineOk);
    ASSERT_EQ(registry.GetEngine(kEnginePrinterStatus, &b), kEngineOk);
    EXPECT_EQ(a, b);
    EXPECT_EQ(registry.RefCount(kEnginePrinterStatus), 2);
    // Initialize received the communication interface that was current.
    const wchar_t* file = L"PrinterStatusEngine.dll";
    // A count of one after two fetches shows the second fetch only added a reference, with no
    // further call into the library.
    EXPECT_EQ(folder.Last(file).calls, 1);

    // The first release keeps the copy mapped; the second drops the count to zero and unloads it,
    // so a third finds no entry.
    EXPECT_EQ(registry.ReleaseEngine(kEnginePrinterStatus), kEngineOk);
    EXPECT_TRUE(folder.Loaded(file));
    EXPECT_EQ(registry.ReleaseEngine(kEnginePrinterStatus), kEngineOk);
    EXPECT_FALSE(folder.Loaded(file));
    EXPECT_EQ(registry.ReleaseEngine(kEnginePrinterStatus), kEngineUnknownType);
}

TEST(EngineRegistry, InitializeGetsTheCurrentCommInterface) {
    EngineFolder folder(L"kqtest_engine_full.dll");
    FakeComm comm;
    CEngineManager registry;
    registry.SetEngineFolder(folder.Path());
    registry.SetCommInterface(&comm);
    void* m = nullptr;
    ASSERT_EQ(registry.GetEngine(kEngineDM, &m), kEngineOk);
    LastCall& last = folder.Last(L"DMEngine.dll");
    EXPECT_STREQ(last.name, "Initialize");
    // The registry passes an IKQCommEx pointer, so the expected argument is built from that view
    // of the fake.
    EXPECT_EQ(last.args[0], reinterpret_cast<EngineArg>(static_cast<IKQCommEx*>(&comm)));
    registry.ReleaseEngine(kEngineDM);
}

TEST(EngineRegistry, DestroyingTheRegistryUnloadsEveryEngine) {
    EngineFolder folder(L"kqtest_engine_full.dll");
    {
        CEngineManager registry;
        registry.SetEngineFolder(folder.Path());
        void* m = nullptr;
        ASSERT_EQ(registry.GetEngine(kEngineRealTimeCmd, &m), kEngineOk);
        // Two references are left outstanding; leaving the scope must unload both copies anyway.
        ASSERT_EQ(registry.GetEngine(kEngineRealTimeCmd, &m), kEngineOk);
        ASSERT_EQ(registry.GetEngine(kEngineMemorySwitch, &m), kEngineOk);
        EXPECT_TRUE(folder.Loaded(L"RealTimeCmdEngine.dll"));
    }
    EXPECT_FALSE(folder.Loaded(L"RealTimeCmdEngine.dll"));
    EXPECT_FALSE(folder.Loaded(L"MemorySwitchEngine.dll"));
}

struct LoadCase {
    const wchar_t* variant;
    int32_t type;
    const wchar_t* file;
    int32_t expected;
};

TEST(EngineRegistry, RequiredAndOptionalEntryPoints) {
    // A variant can load for one type and fail for another, so the entry points the registry
    // demands depend on the engine type.
    const LoadCase cases[] = {
        {L"kqtest_engine_nomode.dll", kEngineDeviceInfo, L"DeviceInfoEngine.dll", kEngineOk},
        {L"kqtest_engine_nomode.dll", kEngineMemorySwitch, L"MemorySwitchEngine.dll",
         kEngineLoadFailed},
        {L"kqtest_engine_nocmd.dll", kEngineMemorySwitch, L"MemorySwitchEngine.dll", kEngineOk},
        {L"kqtest_engine_nocmd.dll", kEngineCustomizeValue, L"CustomizeValueEngine.dll",
         kEngineLoadFailed},
        {L"kqtest_engine_norun.dll", kEngineDM, L"DMEngine.dll", kEngineLoadFailed},
        {L"kqtest_engine_norun.dll", kEngineDeviceInfo, L"DeviceInfoEngine.dll", kEngineOk},
        {L"kqtest_engine_nofinalize.dll", kEngineCutPaperCtrl, L"CutPaperCtrlEngine.dll",
         kEngineLoadFailed},
        {L"kqtest_engine_init0.dll", kEngineDeviceInfo, L"DeviceInfoEngine.dll", kEngineLoadFailed},
        {L"kqtest_engine_init0.dll", kEnginePrinterTest, L"PrinterTestEngine.dll",
         kEngineLoadFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << static_cast<const void*>(c.variant) << " type " << c.type);
        // A fresh folder and registry per case, so nothing mapped by an earlier case can satisfy a
        // later one.
        EngineFolder folder(c.variant);
        CEngineManager registry;
        registry.SetEngineFolder(folder.Path());
        void* m = nullptr;
        EXPECT_EQ(registry.GetEngine(c.type, &m), c.expected);
        if (c.expected == kEngineOk) {
            EXPECT_NE(m, nullptr);
            EXPECT_EQ(registry.ReleaseEngine(c.type), kEngineOk);
        } else {
            EXPECT_EQ(registry.RefCount(c.type), 0);
            EXPECT_FALSE(folder.Loaded(c.file)); // a failed load leaves nothing behind
        }
    }
}

TEST(EngineRegistry, MissingLibraryFailsAndALaterCallTriesAgain) {
    EngineFolder folder(L"kqtest_engine_full.dll");
    CEngineManager registry;
    registry.SetEngineFolder(folder.Path() + L"\\missing");
    void* m = nullptr;
    EXPECT_EQ(registry.GetEngine(kEngineDM, &m), kEngineLoadFailed);
    // The failure is not cached: once pointed at the real folder, the same registry loads the
    // engine.
    registry.SetEngineFolder(folder.Path());
    EXPECT_EQ(registry.GetEngine(kEngineDM, &m), kEngineOk);
    registry.ReleaseEngine(kEngineDM);
}

} // namespace
