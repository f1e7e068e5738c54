/*
 * Checks the engine managers against one test engine DLL, copied under each engine's file name
 * into a per-process temporary folder. Each manager call is judged by the record the DLL exports
 * as "KqTestLastCall": which engine slot it reached, which arguments arrived and what came back.
 * Further tests cover manager results with no engine loaded, how device-information texts are
 * passed, and how WaitForDeviceInfo retries a busy engine on a virtual clock and on the real one.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "engines/device_info_wait.h"
#include "engines/engine_manager.h"
#include "engines/flat_managers.h"
#include "engines/object_managers.h"
#include "test_engine_record.h"

namespace fs = std::filesystem;
using namespace kq;

namespace {

class ManagersTest : public testing::Test {
protected:
    void SetUp() override {
        wchar_t tmp[MAX_PATH];
        ::GetTempPathW(MAX_PATH, tmp);
        // The process id in the folder name keeps test processes that run at the same time out of
        // each other's folders.
        dir_ = fs::path(tmp) / (L"kq-managers-" + std::to_wstring(::GetCurrentProcessId()));
        fs::create_directories(dir_);
        // The same DLL goes under seven names, so each manager loads its own copy and its own
        // LastCall record.
        for (const wchar_t* f :
             {L"DeviceInfoEngine.dll", L"CutPaperCtrlEngine.dll", L"RealTimeCmdEngine.dll",
              L"PrinterStatusEngine.dll", L"ReceiptEnhanceEngine.dll", L"PrinterTestEngine.dll",
              L"PeripheralEquipmentEngine.dll"})
            fs::copy_file(L"kqtest_engine_full.dll", dir_ / f,
                          fs::copy_options::overwrite_existing);
        // The folder must be set before the first GetEngine, which loads from it.
        registry_.SetEngineFolder(dir_.wstring());
    }
    void TearDown() override {
        // Destroying the registry before remove_all gives up what it holds from the folder. The
        // placement new leaves a live object for the fixture's own destructor to destroy again.
        registry_.~CEngineManager();
        new (&registry_) CEngineManager();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // EXPECT rather than ASSERT: a failed lookup is recorded, and whatever out holds, possibly
    // null, is still returned.
    template <typename I> I* Get(int32_t type) {
        void* out = nullptr;
        EXPECT_EQ(registry_.GetEngine(type, &out), kEngineOk);
        return static_cast<I*>(out);
    }
    // Only valid once Get has made the manager load this file; the full path picks that copy. The
    // export is data, so its address is the DLL's live record.
    LastCall& Last(const wchar_t* file) {
        HMODULE m = ::GetModuleHandleW((dir_ / file).wstring().c_str());
        return *reinterpret_cast<LastCall*>(::GetProcAddress(m, "KqTestLastCall"));
    }

    fs::path dir_;
    CEngineManager registry_;
};

struct SlotCase {
    const char* op;
    // An op whose manager method returns nothing reports -1, which skips the result check.
    std::function<int32_t()> call; // returns the manager's result, or -1 for "no result"
    int32_t engineSlot;
    // How many leading arguments to check, each expected as 11 times its position plus one.
    int nargs;
};

// Clearing the arguments first keeps a previous case's values from passing this one. For example,
// Op5(11, 22, 33) must leave 11, 22, 33 in args[0..2] and slot 7, and return 1007.
void ExpectSlots(LastCall& last, const std::vector<SlotCase>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.op);
        std::memset(last.args, 0, sizeof last.args);
        int32_t rc = c.call();
        EXPECT_EQ(last.slot, c.engineSlot);
        if (rc != -1) {
            EXPECT_EQ(rc, 1000 + c.engineSlot); // the slot's own answer comes back
        }
        for (int i = 0; i < c.nargs; ++i)
            EXPECT_EQ(last.args[i], 11 * (i + 1)) << "argument " << i;
    }
}

TEST_F(ManagersTest, RealTimeCommandSlots) {
    auto* m = Get<IRealTimeCmdManager>(kEngineRealTimeCmd);
    // Op numbers do not map to slots in order: Op4 reaches slot 5 and Op7 slot 4.
    ExpectSlots(Last(L"RealTimeCmdEngine.dll"), {{"3", [&] { return m->Op3(11); }, 3, 1},
                                                 {"4", [&] { return m->Op4(11); }, 5, 1},
                                                 {"5", [&] { return m->Op5(11, 22, 33); }, 7, 3},
                                                 {"6", [&] { return m->Op6(11, 22, 33); }, 6, 3},
                                                 {"7", [&] { return m->Op7(11, 22); }, 4, 2}});
}

TEST_F(ManagersTest, PrinterTestSlots) {
    auto* m = Get<IPrinterTestManager>(kEnginePrinterTest);
    // Op1, Op3 and Op4 return nothing, and Op12 reaches slot 16 while Op13 and Op14 reach 14 and
    // 15.
    ExpectSlots(Last(L"PrinterTestEngine.dll"), {{"1",
                                                  [&] {
                                                      m->Op1();
                                                      return -1;
                                                  },
                                                  3, 0},
                                                 {"2", [&] { return m->Op2(11); }, 4, 1},
                                                 {"3",
                                                  [&] {
                                                      m->Op3(11, 22);
                                                      return -1;
                                                  },
                                                  5, 2},
                                                 {"4",
                                                  [&] {
                                                      m->Op4(11, 22);
                                                      return -1;
                                                  },
                                                  6, 2},
                                                 {"5", [&] { return m->Op5(11, 22, 33); }, 7, 3},
                                                 {"6", [&] { return m->Op6(11); }, 8, 1},
                                                 {"7", [&] { return m->Op7(11, 22); }, 9, 2},
                                                 {"8", [&] { return m->Op8(); }, 10, 0},
                                                 {"9", [&] { return m->Op9(11); }, 11, 1},
                                                 {"10", [&] { return m->Op10(11, 22); }, 12, 2},
                                                 {"11", [&] { return m->Op11(11, 22); }, 13, 2},
                                                 {"12", [&] { return m->Op12(11); }, 16, 1},
                                                 {"13", [&] { return m->Op13(11, 22); }, 14, 2},
                                                 {"14", [&] { return m->Op14(11); }, 15, 1}});
}

TEST_F(ManagersTest, CutPaperStatusReceiptPeripheralSlots) {
    auto* cut = Get<ICutPaperCtrlManager>(kEngineCutPaperCtrl);
    ExpectSlots(Last(L"CutPaperCtrlEngine.dll"), {{"3", [&] { return cut->Op3(11); }, 3, 1},
                                                  {"4", [&] { return cut->Op4(11); }, 4, 1},
                                                  {"5", [&] { return cut->Op5(11, 22); }, 5, 2},
                                                  {"6", [&] { return cut->Op6(11); }, 6, 1},
                                                  {"7", [&] { return cut->Op7(); }, 7, 0},
                                                  {"8", [&] { return cut->Op8(11); }, 8, 1},
                                                  {"9", [&] { return cut->Op9(); }, 9, 0},
                                                  {"10", [&] { return cut->Op10(); }, 10, 0},
                                                  {"11", [&] { return cut->Op11(); }, 11, 0},
                                                  {"12", [&] { return cut->Op12(); }, 12, 0},
                                                  {"13", [&] { return cut->Op13(11); }, 13, 1},
                                                  {"14", [&] { return cut->Op14(11); }, 14, 1},
                                                  {"15", [&] { return cut->Op15(); }, 15, 0},
                                                  {"16",
                                                   [&] {
                                                       cut->Op16(11);
                                                       return -1;
                                                   },
                                                   16, 1}});
    // Each manager is checked against the record of its own DLL copy.
    auto* st = Get<IPrinterStatusManager>(kEnginePrinterStatus);
    ExpectSlots(Last(L"PrinterStatusEngine.dll"), {{"3", [&] { return st->Op3(11, 22); }, 3, 2},
                                                   {"4", [&] { return st->Op4(11, 22); }, 4, 2}});
    auto* re = Get<IReceiptEnhanceManager>(kEngineReceiptEnhance);
    ExpectSlots(Last(L"ReceiptEnhanceEngine.dll"),
                {{"3", [&] { return re->Op3(11); }, 3, 1},
                 {"4", [&] { return re->Op4(11); }, 4, 1},
                 {"5", [&] { return re->Op5(11); }, 5, 1},
                 {"6", [&] { return re->Op6(11, 22); }, 6, 2},
                 {"7", [&] { return re->Op7(11, 22); }, 7, 2},
                 {"8", [&] { return re->Op8(11, 22, 33, 44, 55); }, 8, 5}});
    auto* pe = Get<IPeripheralEquipmentManager>(kEnginePeripheralEquipment);
    ExpectSlots(Last(L"PeripheralEquipmentEngine.dll"),
                {{"3", [&] { return pe->Op3(11, 22); }, 3, 2},
                 {"4", [&] { return pe->Op4(11); }, 4, 1},
                 {"5", [&] { return pe->Op5(11); }, 5, 1},
                 {"6", [&] { return pe->Op6(11, 22, 33, 44, 55, 66); }, 6, 6}});
}

TEST_F(ManagersTest, CallbacksGoThroughTheCommonExports) {
    auto* rt = Get<IRealTimeCmdManager>(kEngineRealTimeCmd);
    LastCall& last = Last(L"RealTimeCmdEngine.dll");
    // The callback's two values arrive in args[1] and args[2].
    rt->RegisterCallback(0x1234, 0x5678);
    EXPECT_STREQ(last.name, "RegisterCallback");
    EXPECT_EQ(last.args[1], 0x1234);
    EXPECT_EQ(last.args[2], 0x5678);
    rt->UnregisterCallback();
    EXPECT_STREQ(last.name, "UnregisterCallback");
}

TEST_F(ManagersTest, DeviceInfoPassesTextsAsCharactersAndLength) {
    auto* di = Get<IDeviceInfoManager>(kEngineDeviceInfo);
    LastCall& last = Last(L"DeviceInfoEngine.dll");

    char buf[8];
    int32_t calls = last.calls;
    // A zero-size or null buffer is refused with kEngineMissingObject before the engine is
    // reached, so the call count does not move.
    EXPECT_EQ(di->GetValue("PrinterSpec/Product/TypeName", buf, 0), kEngineMissingObject);
    EXPECT_EQ(di->GetValue("x", nullptr, 8), kEngineMissingObject);
    EXPECT_EQ(last.calls, calls); // the engine was not called

    int32_t v = -1;
    // An empty answer reads as 0 with result 1.
    EXPECT_EQ(di->GetValueInt("empty", &v), 1);
    EXPECT_EQ(v, 0);
    // The engine fills the whole buffer without a terminator; the number still reads right.
    EXPECT_EQ(di->GetValueInt("42", &v), 1);
    EXPECT_EQ(v, 42);
    EXPECT_EQ(di->GetValueInt("42", nullptr), kEngineMissingObject);

    // The path is passed with its length: "Setting/Note" is 12 bytes in args[2], then "abc" as 3
    // in args[4] and the 7 in args[5].
    EXPECT_EQ(di->SetValue("Setting/Note", "abc", 7), 0 + 1000);
    EXPECT_STREQ(last.name, "SetValue");
    EXPECT_EQ(last.args[2], 12); // path length in bytes
    EXPECT_EQ(last.args[4], 3);
    EXPECT_EQ(last.args[5], 7);

    // The mode is only stored here; it reaches the engine with the next Load, in args[1].
    di->SetLoadMode(1);
    di->Load();
    EXPECT_STREQ(last.name, "Load");
    EXPECT_EQ(last.args[1], 1);
}

// Without an engine object, ModeIn, ModeOut, SetDeviceInfo and GetCommand answer 0, while Load and
// callback calls answer kEngineNotLoaded. PrinterTestManager's own LoadEngine gives
// kEngineNotLoaded for a null module, where the base answers kEngineMissingObject.
TEST(ManagersOffline, NoInstanceResults) {
    CDeviceInfoManager di;
    EXPECT_FALSE(di.IsLoad());
    EXPECT_EQ(di.ModeIn(), 0);
    EXPECT_EQ(di.ModeOut(), 0);
    EXPECT_EQ(di.SetDeviceInfo(1), 0);
    EXPECT_EQ(di.GetCommand(1, 2, 3, 4, 5, 6), 0);
    EXPECT_EQ(di.Load(), kEngineNotLoaded);
    EXPECT_EQ(di.RegisterCallback(1, 2), kEngineNotLoaded);

    CMemorySwitchManager ms;
    EXPECT_EQ(ms.GetCommand(1, 2, 3, 4, 5), kEngineNotLoaded);
    EXPECT_EQ(ms.Set(1, 2), kEngineNotLoaded);

    CRealTimeCmdManager rt;
    EXPECT_EQ(rt.Op6(102, 0, 260), kEngineNotLoaded);
    CPrinterTestManager pt;
    pt.Op1();
    pt.Op3(1, 2);
    pt.Op4(1, 2); // nothing happens without an engine object
    EXPECT_EQ(pt.Op2(1), kEngineNotLoaded);
    EXPECT_EQ(pt.RegisterCallback(1, 2), kEngineNotLoaded);
    EXPECT_EQ(pt.LoadEngine(nullptr, std::wstring()), kEngineNotLoaded);
    EXPECT_EQ(pt.CManagerBase::LoadEngine(nullptr, std::wstring()), kEngineMissingObject);
}

// A device information engine that is busy for a while.
class BusyDeviceInfo : public CDeviceInfoManager {
public:
    int32_t busyLoads = 0;
    int32_t failWith = kDeviceInfoBusy;
    int32_t loads = 0;
    bool loaded = false;
    // The first busyLoads calls fail with failWith; every later call succeeds and marks the engine
    // loaded.
    int32_t Load() override {
        ++loads;
        if (loads <= busyLoads) return failWith;
        loaded = true;
        return 1;
    }
    // Reporting loaded lets the wait skip Load when no reload is asked.
    bool IsLoad() override { return loaded; }
};

// Busy until a real deadline passes.
class BusyUntil : public CDeviceInfoManager {
public:
    // readyAt is a GetTickCount64 time; Load answers busy until it passes.
    explicit BusyUntil(uint64_t readyAt) : readyAt_(readyAt) {}
    int32_t loads = 0;
    int32_t Load() override {
        ++loads;
        return ::GetTickCount64() >= readyAt_ ? 1 : kDeviceInfoBusy;
    }

private:
    uint64_t readyAt_;
};

// On the virtual clock the one-second pauses cost no real time. With 1000 busy answers, loads run
// at 0, 1, …, 121 s: the one at 121 s is the first past 120 s, so 122 loads in all. Five busy
// answers give six loads; a no-answer result ends after the first.
TEST(DeviceInfoWait, RetriesEverySecondUpToTwoMinutes) {
    struct Case {
        int32_t busyLoads;
        int32_t failWith;
        int32_t result;
        int32_t loads;
    } cases[] = {
        {0, kDeviceInfoBusy, 1, 1},
        {5, kDeviceInfoBusy, 1, 6},
        {1000, kDeviceInfoBusy, kDeviceInfoBusy, 122},       // the first answer after 120 s ends it
        {1000, kDeviceInfoNoAnswer, kDeviceInfoNoAnswer, 1}, // a dead port ends the wait at once
    };
    for (const auto& c : cases) {
        BusyDeviceInfo engine;
        engine.busyLoads = c.busyLoads;
        engine.failWith = c.failWith;
        // A fresh clock per case starts each wait at 0.
        VirtualClock clock;
        EXPECT_EQ(WaitForDeviceInfo(engine, true, clock), c.result);
        EXPECT_EQ(engine.loads, c.loads);
    }
}

TEST(DeviceInfoWait, LoadedEngineIsUsedUnlessReloadIsAsked) {
    BusyDeviceInfo engine;
    engine.loaded = true;
    // With reload false, an engine already loaded is taken as it is; with true, exactly one Load
    // is made.
    EXPECT_EQ(WaitForDeviceInfo(engine, false), 1);
    EXPECT_EQ(engine.loads, 0);
    EXPECT_EQ(WaitForDeviceInfo(engine, true), 1);
    EXPECT_EQ(engine.loads, 1);
}

// The one path in real time: the wait really pauses between the tries, and ends
// with the printer's first ready answer (how long after is the machine's business).
TEST(DeviceInfoWait, RealTimeWaitForAPrinterThatBecomesReady) {
    // Ready 2500 ms ahead, so loads at 0, 1000 and 2000 ms are busy, and the first ready answer
    // comes with a later load.
    BusyUntil engine(::GetTickCount64() + 2500);
    uint64_t start = ::GetTickCount64();
    EXPECT_EQ(WaitForDeviceInfo(engine, true), 1);
    // 2400 rather than 2500 leaves 100 ms of slack for the tick counter.
    EXPECT_GE(::GetTickCount64() - start, 2400u);
    EXPECT_GE(engine.loads, 3); // at 0, 1000, 2000 ms and on: never a busy loop
}

} // namespace
