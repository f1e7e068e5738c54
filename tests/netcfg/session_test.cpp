// Sessions: a thread with a session of its own works on a private module state, so operations
// on such threads overlap without mixing their buffers, flags or settings. Printers of the
// virtual printer's responders at 127.0.75.x, on a port of their own.

#include <gtest/gtest.h>

#include <winsock2.h>
#include <windows.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "netcfg/operations.h"
#include "netcfg/own_port_responders.h"
#include "netcfg/transport.h"
#include "vprinter/net/net_responder.h"

namespace kq::netcfg {
namespace {

constexpr int kPrinters = 8;

std::string Address(int i) {
    return "127.0.75." + std::to_string(i + 1);
}

class Sessions : public ::testing::Test {
protected:
    Sessions() {
        wchar_t tmp[MAX_PATH];
        GetTempPathW(MAX_PATH, tmp);
        state = std::wstring(tmp) + L"kq-session-" + std::to_wstring(GetCurrentProcessId());
        ops::ZTSStartup();
        State() = ModuleState{};
        for (int i = 0; i < kPrinters; ++i) {
            // Half of them hash their passwords, half take them plain.
            std::string text = R"({"name":"p)" + std::to_string(i) + R"(","network":{"ip":")" +
                               Address(i) + R"(","mask":"255.0.0.0","mac":"00:26:AB:75:00:0)" +
                               std::to_string(i) + R"(","password":"pw)" + std::to_string(i) +
                               R"(","serial":"SN-)" + std::to_string(i) + R"(","scheme":)" +
                               (i % 2 ? "0" : "2") + "}}";
            picojson::value v;
            EXPECT_EQ(picojson::parse(v, text), "");
            std::string error;
            EXPECT_TRUE(responders.Start(v, state, &error)) << error;
        }
        test::UseResponderPorts(responders);
    }
    ~Sessions() override {
        responders.StopAll();
        SetDevicePorts(std::nullopt);
        ops::ZTSCleanup();
        for (int i = 0; i < kPrinters; ++i)
            DeleteFileW((state + L"\\net-0026ab75000" + std::to_wstring(i) + L".json").c_str());
        RemoveDirectoryW(state.c_str());
    }
    std::wstring state;
    vprinter::net::NetResponders responders{test::kOwnPorts};
};

TEST_F(Sessions, EachSessionKeepsItsOwnState) {
    ops::ZTSSetMaxTimeout(3);
    ModuleState* processState = &State();
    std::thread([&] {
        Session session;
        EXPECT_NE(&State(), processState);
        EXPECT_EQ(ops::ZTSGetMaxTimeout(), 3); // taken from the process at the start
        EXPECT_EQ(ops::ZTSGetMaxRetry(), 2);
        ops::ZTSSetMaxTimeout(1);
        ops::ZTSSetMaxRetry(1);
        // A hashed-scheme log-in refused inside the session sets only the session's flag.
        EXPECT_EQ(ops::ZTSSetLocation(inet_addr("127.0.75.1"), "x", "nope"), -12);
        EXPECT_TRUE(State().hashed);
        {
            Session inner; // nested: its own again, and the outer one comes back after
            EXPECT_EQ(ops::ZTSGetMaxTimeout(), 3);
            EXPECT_FALSE(State().hashed);
        }
        EXPECT_EQ(ops::ZTSGetMaxTimeout(), 1);
    }).join();
    EXPECT_EQ(&State(), processState);
    EXPECT_EQ(ops::ZTSGetMaxTimeout(), 3);
    EXPECT_EQ(ops::ZTSGetMaxRetry(), 2);
    EXPECT_FALSE(State().hashed);
}

// Without sessions the threads would share one send and one receive buffer and one target MAC:
// replies would be read for the wrong printer and log-ins would carry the wrong MAC.
TEST_F(Sessions, OverlappingOperationsGetTheirOwnReplies) {
    std::atomic<int> failures{0};
    std::vector<std::string> errors(kPrinters);
    std::vector<std::thread> threads;
    for (int i = 0; i < kPrinters; ++i) {
        threads.emplace_back([&, i] {
            Session session;
            const std::uint32_t a = inet_addr(Address(i).c_str());
            const std::string password = "pw" + std::to_string(i);
            for (int round = 0; round < 20; ++round) {
                ZTS_SETTINGS s{};
                int r = ops::ZTSGetSettingsByIP(a, &s, nullptr);
                if (r != 0 || s.address != a || s.serial != "SN-" + std::to_string(i)) {
                    errors[i] = "read " + std::to_string(r) + " serial " + s.serial;
                    ++failures;
                }
                if (round % 4 == 0) {
                    std::string text = "round " + std::to_string(round);
                    r = ops::ZTSSetLocation(a, text.c_str(), password.c_str());
                    char back[256] = {};
                    if (r != 0 || ops::ZTSGetLocation(a, back) != 0 || text != back) {
                        errors[i] = "location " + std::to_string(r) + " " + back;
                        ++failures;
                    }
                }
            }
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(failures.load(), 0);
    for (int i = 0; i < kPrinters; ++i)
        EXPECT_EQ(errors[i], "") << Address(i);
}

} // namespace
} // namespace kq::netcfg
