#pragma once
// A virtual printer opened through the real binding and KQComm.dll, and the
// real engine registry loading the engine stand-ins from the test's own
// folder (bin/, laid out like the installation folder).

#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>

#include "base/bounded.h"
#include "base/text.h"
#include "comm/connection_manager.h"
#include "engines/engine_manager.h"
#include "kq/engine_ops.h"
#include "kq/kqcomm_exports.h"
#include "tests/comm/raw_status_sink.h"
#include "vprinter/vprinter_fixture.h"

namespace kq::test {

inline std::wstring ExeFolder() {
    wchar_t path[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring p(path);
    return p.substr(0, p.find_last_of(L"\\/"));
}

class EngineStandinTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(printer_.Start()) << printer_.error();
        ASSERT_TRUE(manager_.Binding().IsLoaded());
        port_ = std::make_unique<PortDescriptor>();
        port_->fromTextA = -1;
        port_->fromTextB = -1;
        port_->fromPortText = 1;
        CopyBounded(port_->devicePath, std::wstring_view(Utf8ToWide(printer_.tcpDevice())));
        ASSERT_EQ(manager_.SelectAndOpen(port_.get(), 1), 0);
        // The library reports on its own thread when the printer breaks the link.
        ASSERT_EQ(manager_.Binding().RegistRawStatusCallBack(&RawStatusSink::Raw, &link_), 0);
        registry_->SetEngineFolder(ExeFolder());
        registry_->SetCommInterface(manager_.Binding().AsCommEx());
    }
    void TearDown() override {
        registry_.reset();
        manager_.Binding().UnregistRawStatusCallback();
        manager_.Disconnect();
    }

    // Waits until the library has seen the printer break the link (its report,
    // not a guess at how long that takes).
    bool WaitLinkLost() {
        return link_.WaitFor([](const StatusReport& r) { return r.type == kRawStatusLinkLost; },
                             60000);
    }

    template <class T> T* Engine(int32_t type) {
        void* p = nullptr;
        EXPECT_EQ(registry_->GetEngine(type, &p), kEngineOk) << "type " << type;
        return static_cast<T*>(p);
    }
    // Reopens the port once the printer takes clients again (it reopens its port
    // on its own schedule, which nothing reports: each try is an open attempt).
    bool Reconnect() {
        for (int i = 0; i < 300; ++i) {
            if (manager_.OpenPort(1) == 0) return true;
            ::Sleep(100);
        }
        return false;
    }

    VirtualPrinter printer_;
    RawStatusSink link_; // before the binding: the library calls it until it is closed
    CConnectionManager manager_;
    std::unique_ptr<PortDescriptor> port_;
    // Engines go before the binding they talk through.
    std::unique_ptr<CEngineManager> registry_ = std::make_unique<CEngineManager>();
};

} // namespace kq::test
