// The data blocks of the plug-ins across two runs of the application: the
// scriptable plug-in changes its block and asks for the save during the
// first run, the setting file is written at exit, and in the second run the
// block is there before the plug-in registers it, so it gets no defaults and
// reads the value back.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>

#include "app/kqutil_app.h"
#include "base/bounded.h"
#include "plugin/scripted/scripted_host.h"
#include "recording_sink.h"
#include "tests/app/private_install.h"

namespace fs = std::filesystem;
using namespace kq;

namespace {

// The printer selection dialog: the operator picks KQ-R80 on ZSDPRT001.
class PickedPrinter : public IPrinterSelectDialog {
public:
    explicit PickedPrinter(const AppData& record) : record_(record) {}
    AppData& Record() override { return record_; }
    const PortDescriptor* FindPortEntry(const std::wstring&) override { return nullptr; }
    void TestCommunication(const PortDescriptor*) override {}
    KQResult CommTestResult() const override { return 0; }
    KQResult OpenPort(const PortDescriptor*) override { return 0; }
    void SetSelectedPort(const PortDescriptor* port) override {
        if (port) record_.selected.port = *port;
    }
    std::wstring GetMatchedQueueName() override { return L""; }
    void SetDriverName(const std::wstring&) override {}
    void SetDriverPrinter(const std::wstring&) override {}
    int DoModal() override {
        CopyBounded(record_.selected.port.printerName, std::wstring_view(L"KQ-R80"));
        CopyBounded(record_.selected.port.portName, std::wstring_view(L"ZSDPRT001"));
        return IDOK;
    }

private:
    AppData record_;
};

class PluginSettingsAcrossRuns : public testing::Test {
protected:
    PluginSettingsAcrossRuns() : install_(L"runs") {
        kq::test::CopyInstalledData(install_.Folder());
        fs::create_directories(install_.Folder() / L"common");
        fs::create_directories(install_.Folder() / L"user");
        install_.AddPlugin(L"PlugA", "BlockId=300\r\nBlockKind=7\r\nBlockSize=48\r\n");
        install_.WriteFile(L"MENUITEM.DAT",
                           "[MENUITEM_A]\r\nITEMID=2\r\nSELECTING=1\r\nUSE_DLL_NAME=PlugA.dll\r\n"
                           "STRING=MENU_STR_8\r\n");
    }

    StartupOptions Options() {
        StartupOptions o;
        o.appFolder = install_.Slash();
        o.folderBases = {(install_.Folder() / L"common").wstring(),
                         (install_.Folder() / L"user").wstring()};
        o.commandLine = L"/bM";
        o.useProcessCommandLine = false;
        o.messageSink = &sink_;
        o.isAdministrator = [] { return true; };
        o.printerDialog = [](const AppData& record, const PrinterSelectContext&) {
            return std::make_unique<PickedPrinter>(record);
        };
        o.commLibrary = L"KQComm-not-installed.dll";
        o.showSplash = false;
        return o;
    }
    // Closes the main window as the operator would, then ends the run.
    static void Close(CKQUtilApp& app) {
        if (CMainFrame* frame = app.MainFrame()) frame->DestroyWindow();
        app.ExitInstance();
    }
    LRESULT Route(CKQUtilApp& app, int32_t function, intptr_t argument) {
        return ::SendMessageW(app.MainFrame()->hwnd(), kMsgRouteRequest,
                              MakeRequestCode(2, function), argument);
    }

    kq::test::ScriptedInstall install_;
    test::RecordingSink sink_;
};

TEST_F(PluginSettingsAcrossRuns, ABlockChangedInOneRunIsThereInTheNext) {
    {
        CKQUtilApp app(Options());
        ASSERT_TRUE(app.InitInstance());
        ASSERT_NE(nullptr, app.MainFrame());
        EXPECT_EQ(0x11, Route(app, 101, 0)); // the plug-in's defaults
        EXPECT_EQ(1, Route(app, 100, 42));   // changed, and the save asked for
        Close(app);
    }
    const fs::path work = install_.Folder() / L"common" / L"ZYMET" / L"KQUTL";
    ASSERT_TRUE(fs::exists(work / L"PORT_0" / L"KQ-R80_Setting.DAT"));
    const auto first = install_.Trail({"GetActiveView", "Windows"});
    EXPECT_NE(std::find(first.begin(), first.end(), "PlugA:SetDefaltDataToPluginDataMgr(300)"),
              first.end());

    install_.ClearCalls();
    CKQUtilApp again(Options());
    ASSERT_TRUE(again.InitInstance());
    EXPECT_EQ(42, Route(again, 101, 0));
    const auto second = install_.Trail({"GetActiveView", "Windows"});
    EXPECT_EQ(std::find(second.begin(), second.end(), "PlugA:SetDefaltDataToPluginDataMgr(300)"),
              second.end())
        << "a block read from the setting file gets no defaults";
    Close(again);
    EXPECT_EQ("PlugA:Finalize", install_.Trail().back());
}

} // namespace
