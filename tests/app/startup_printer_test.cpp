// Start-up against the virtual printer: direct-port mode with the real
// communication library, engines and printer selection dialog.

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "app/kqutil_app.h"
#include "base/bounded.h"
#include "base/text.h"
#include "recording_sink.h"
#include "tests/app/private_install.h"
#include "tests/vprinter/vprinter_fixture.h"

namespace fs = std::filesystem;
using namespace kq;

namespace {

// A whole installation folder, copied from the build's.
class InstalledStartup : public testing::Test {
protected:
    InstalledStartup() : install_(L"installed", test::PrivateInstall::Copy::Installation) {}
    fs::path App() const { return install_.App(); }

    StartupOptions Options(const std::wstring& commandLine) {
        return install_.Options(commandLine, &sink_);
    }

    std::wstring LoadedModel(CKQUtilApp& app) {
        std::string name;
        app.Model().GetCodeValue(1, name, nullptr);
        return std::wstring(name.begin(), name.end());
    }

    static std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

    test::PrivateInstall install_;
    test::RecordingSink sink_;
};

struct MatchCase {
    const char* typeName;
    const char* productName;
    const wchar_t* model;
};

TEST_F(InstalledStartup, DirectPortModeMatchesTheModelToThePrinter) {
    // A model whose type name differs from its id, so that the product name can win.
    std::ofstream(App() / L"ModelInfo_KQ-R80X.json")
        << R"({"ModelName": {"val": "KQ-R80X", "opt": "KQ-RBASE"},)"
        << R"( "DeviceInfo": {"TypeName": {"val": "KQ-R80 Receipt"}}})";
    const MatchCase cases[] = {
        {"KQ-R58", "KQ-R58", L"KQ-R58"},           // the type name's model
        {"KQ-R58", "KQ-R80", L"KQ-R58"},           // KQ-R80's type name is not KQ-R58
        {"KQ-R80 Receipt", "KQ-R80X", L"KQ-R80X"}, // the product's model names this type
        {"KQ-R99", "KQ-R99", L"KQ-R80"},           // no such model: the installation's stays
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typeName);
        test::VirtualPrinterOptions vo;
        vo.pipe = false;
        vo.extraJson = std::string("\"type_name\": \"") + c.typeName + "\", \"product_name\": \"" +
                       c.productName + "\"";
        test::VirtualPrinter vp(vo);
        ASSERT_TRUE(vp.Start()) << vp.error();
        sink_.texts.clear();
        CKQUtilApp app(Options(L"/bM /mR /r" + Wide(vp.tcpDevice()) + L":9100"));
        app.InitInstance();
        EXPECT_TRUE(sink_.texts.empty()) << (sink_.texts.empty() ? L"" : sink_.texts[0]);
        EXPECT_EQ(app.CommStatus(), 0);
        EXPECT_EQ(LoadedModel(app), c.model);
        EXPECT_EQ(app.Data().productId, 32); // read from the printer's device information
        app.ExitInstance();
    }
}

// The connection manager handed out as a service reads the connected printer's
// product name through the application's model information and engines.
TEST_F(InstalledStartup, ProductNameThroughTheApplicationsServices) {
    test::VirtualPrinterOptions vo;
    vo.pipe = false;
    vo.extraJson = R"("type_name": "KQ-R80 Receipt", "product_name": "KQ-R80")";
    test::VirtualPrinter vp(vo);
    ASSERT_TRUE(vp.Start()) << vp.error();
    CKQUtilApp app(Options(L"/bM /mR /r" + Wide(vp.tcpDevice()) + L":9100"));
    app.InitInstance();
    ASSERT_EQ(app.CommStatus(), 0);
    void* service = nullptr;
    ASSERT_EQ(app.GetService(kServiceConnection, &service), 0);
    auto* connection = static_cast<IConnectionManager*>(service);
    ASSERT_NE(connection, nullptr);
    for (bool reload : {false, true}) {
        std::wstring name = L"stale";
        EXPECT_TRUE(connection->GetProductName(name, reload)) << reload;
        EXPECT_EQ(name, L"KQ-R80 Receipt"); // the printer's type name, read by engine 1
    }
    app.ExitInstance();
}

// Without the device information engine the product id comes from the printer
// information library, which is taken from beside the executable only: one of
// that name in the current folder is never loaded (the program runs elevated).
TEST_F(InstalledStartup, ProductIdLibraryComesFromBesideTheExecutableOnly) {
    fs::remove(App() / L"DeviceInfoEngine.dll");
    kqtest::TempFolder decoys(L"decoy");
    wchar_t exe[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, exe, MAX_PATH);
    fs::copy_file(fs::path(exe).parent_path() / kPrtInfMgrLibrary,
                  fs::path(decoys.Path()) / L"KQDecoyPrtInf.dll");
    wchar_t previous[MAX_PATH] = {};
    ::GetCurrentDirectoryW(MAX_PATH, previous);
    ASSERT_TRUE(::SetCurrentDirectoryW(decoys.Path().c_str()));
    struct Case {
        const wchar_t* library;
        int32_t productId;
    } cases[] = {{kPrtInfMgrLibrary, 32}, {L"KQDecoyPrtInf.dll", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.library));
        test::VirtualPrinterOptions vo;
        vo.pipe = false;
        test::VirtualPrinter vp(vo);
        ASSERT_TRUE(vp.Start()) << vp.error();
        StartupOptions o = Options(L"/bM /mR /r" + Wide(vp.tcpDevice()) + L":9100");
        o.prtInfMgrLibrary = c.library;
        CKQUtilApp app(o);
        app.InitInstance();
        EXPECT_FALSE(app.HoldsEngine(kEngineDeviceInfo));
        EXPECT_EQ(app.CommStatus(), 0);
        EXPECT_EQ(app.Data().productId, c.productId);
        EXPECT_EQ(::GetModuleHandleW(L"KQDecoyPrtInf.dll"), nullptr);
        app.ExitInstance();
    }
    ::SetCurrentDirectoryW(previous);
}

TEST_F(InstalledStartup, DirectPortInUseIsRefused) {
    test::VirtualPrinterOptions vo;
    vo.tcp = false;
    test::VirtualPrinter vp(vo);
    ASSERT_TRUE(vp.Start()) << vp.error();
    test::PrinterClient other; // another application holds the port
    ASSERT_TRUE(other.OpenPipe(vp.pipePath()));
    CKQUtilApp app(Options(L"/bM /mR /r" + Wide(vp.pipeDevice())));
    EXPECT_FALSE(app.InitInstance());
    ASSERT_EQ(sink_.texts.size(), 1u);
    EXPECT_EQ(sink_.texts[0],
              L"Cannot launch the printer because it is in use by another application.");
    app.ExitInstance();
}

TEST_F(InstalledStartup, DirectPortWithoutAPrinterIsRefused) {
    CKQUtilApp app(
        Options(L"/bM /mR /rpipe://kq/KQNOBODY" + std::to_wstring(::GetCurrentProcessId())));
    EXPECT_FALSE(app.InitInstance());
    ASSERT_EQ(sink_.texts.size(), 1u);
    EXPECT_NE(sink_.texts[0].find(L"KQ-R80"), std::wstring::npos) << sink_.texts[0];
    app.ExitInstance();
}

} // namespace
