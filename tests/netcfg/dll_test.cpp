// KQNetCfg.dll loaded and resolved by name as another program would, and one whole set
// operation in real time.

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <vector>

#include "base/win_handles.h"
#include "kq/zts.h"
#include "netcfg/fake_device.h"

namespace kq::netcfg::test {
namespace {

// One function pointer per operation in KQ_ZTS_EXPORTS, each null until resolved, plus the
// progress setter, which the list does not cover.
struct Table {
#define KQ_FIELD(name, result, params, args) zts::name##Fn name = nullptr;
    KQ_ZTS_EXPORTS(KQ_FIELD)
#undef KQ_FIELD
    zts::KQNetCfgSetProgressFn KQNetCfgSetProgress = nullptr;
};

// Handed to the DLL with the test's vector as context; each reported position is appended so the
// steps can be counted.
void __stdcall Progress(void* context, int32_t position) {
    static_cast<std::vector<int>*>(context)->push_back(position);
}

TEST(NetCfgDll, EveryOperationResolvesByNameAndASetRunsInRealTime) {
    kq::Module dll(::LoadLibraryW(L"KQNetCfg.dll"));
    ASSERT_TRUE(dll);
    Table t;
    int missing = 0;
#define KQ_RESOLVE(name, result, params, args)                                                     \
    t.name = reinterpret_cast<zts::name##Fn>(                                                      \
        reinterpret_cast<void*>(::GetProcAddress(dll.get(), #name)));                              \
    if (!t.name) {                                                                                 \
        ADD_FAILURE() << #name;                                                                    \
        ++missing;                                                                                 \
    }
    // Every name is looked up; a missing one is reported and counted instead of stopping, so one
    // run names all absent exports.
    KQ_ZTS_EXPORTS(KQ_RESOLVE)
#undef KQ_RESOLVE
    t.KQNetCfgSetProgress = reinterpret_cast<zts::KQNetCfgSetProgressFn>(
        reinterpret_cast<void*>(::GetProcAddress(dll.get(), "KQNetCfgSetProgress")));
    ASSERT_EQ(missing, 0);
    ASSERT_TRUE(t.KQNetCfgSetProgress);

    ASSERT_EQ(t.ZTSStartup(), 0);
    {
        FakeDevice dev("127.0.0.1");
        ASSERT_TRUE(dev.Ok());
        EXPECT_EQ(t.ZTSGetVersion(), 0x0310);
        std::vector<int> progress;
        t.KQNetCfgSetProgress(&Progress, &progress);
        ZTS_SETTINGS s{};
        ASSERT_EQ(t.ZTSGetSettingsByIP(dev.Address(), &s, nullptr), 0);
        s.address = Ip("127.0.63.40");
        s.gateway = Ip("127.0.63.254");
        // No scaled clock is installed here, so the settle waits really elapse and are measured on
        // the steady clock.
        auto start = std::chrono::steady_clock::now();
        ASSERT_EQ(t.ZTSSetSettingsByIP(dev.Address(), &s, nullptr, "secret"), 0);
        auto took = std::chrono::steady_clock::now() - start;
        EXPECT_GE(took, std::chrono::milliseconds(4900)); // ten settle steps of 500 ms
        EXPECT_EQ(progress.size(), 10u);
        EXPECT_EQ(dev.With([](DeviceState& d) { return d.ip.gateway; }), Ip("127.0.63.254"));
        // Cleared so the reset below no longer reports into progress.
        t.KQNetCfgSetProgress(nullptr, nullptr);
        dev.Silent(true);
        // With the device silent, one short timeout and one retry make ZTSReset give up quickly
        // with -3.
        t.ZTSSetMaxTimeout(1);
        t.ZTSSetMaxRetry(1);
        EXPECT_EQ(t.ZTSReset(dev.Address()), -3);
    }
    // The braces end the FakeDevice (thread joined, socket closed) before ZTSCleanup.
    EXPECT_EQ(t.ZTSCleanup(), 0);
}

} // namespace
} // namespace kq::netcfg::test
