// The binding of setting-screen plug-ins, against the scriptable test
// plug-in loaded from an installation folder of its own: the life of one
// entry, the failures that drop it, display names by key, the rule of where
// a module comes from, data blocks and request routing.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <memory>

#include "kq/app_data.h"
#include "plugin/menu_item.h"
#include "plugin/plugin_data_mgr.h"
#include "plugin/scripted/scripted_host.h"

namespace {

using kq::CMenuItem;
using kq::test::ScriptedInstall;
using Trail = std::vector<std::string>;

// Each test gets its own scripted installation folder, a fresh data manager and an application
// record. Because `install_` is declared first, it is destroyed after the manager and the record,
// and all of them outlive the items that tests create as locals.
class PluginBinding : public testing::Test {
protected:
    // The record is what `LoadPlugin` passes on, and the trail shows it reaching `Initialize` as
    // "record". Pointing it at `data_` ties every loaded plug-in to this test's data manager.
    PluginBinding() : install_(L"binding") { record_.pluginData = &data_; }

    // Builds a selectable entry whose module name is relative to the install folder. `itemId`
    // tells apart entries of the same module and is the key that `RouteMenuRequest` looks up in
    // the routing test.
    std::unique_ptr<CMenuItem> Item(const std::wstring& module, int32_t itemId = 1) {
        auto item = std::make_unique<CMenuItem>();
        item->moduleName = module;
        item->itemId = itemId;
        item->selectable = 1;
        return item;
    }
    // The two null arguments show up in the trail as "-,-". The install folder with its trailing
    // separator serves as the application folder.
    bool Load(CMenuItem& item) {
        return item.LoadPlugin(nullptr, nullptr, &record_, install_.Slash());
    }
    // Checks the full install path, so a same-named module loaded from elsewhere does not count.
    // `GetModuleHandleW` takes no reference, so checking never keeps a module mapped.
    bool Mapped(const std::wstring& module) const {
        return ::GetModuleHandleW((install_.Slash() + module).c_str()) != nullptr;
    }

    ScriptedInstall install_;
    kq::CPluginDataMgr data_;
    kq::AppData record_{};
};

TEST_F(PluginBinding, AnEntryIsInitialisedOnceAndFinalisedOnceBeforeItsModuleGoes) {
    install_.AddPlugin(L"PlugA", "MenuName=Memory switches\r\n");
    auto item = Item(L"PlugA.dll");
    ASSERT_TRUE(Load(*item));
    EXPECT_TRUE(item->IsLoaded());
    EXPECT_TRUE(Mapped(L"PlugA.dll"));
    // The name is fetched in two calls: first with size 0 to ask for the length, then with 16,
    // which is the 15 characters of "Memory switches" plus the NUL.
    EXPECT_EQ(L"Memory switches", item->GetMenuName(L"MS"));
    item->Release();
    item->Release(); // a second release calls nothing
    EXPECT_FALSE(item->IsLoaded());
    // The module is unmapped only after the trail's closing `Finalize`, so the plug-in is
    // finalised while its code is still mapped.
    EXPECT_FALSE(Mapped(L"PlugA.dll"));
    EXPECT_EQ((Trail{"PlugA:Initialize(-,-,record)", "PlugA:GetMenuName(MS,0)",
                     "PlugA:GetMenuName(MS,16)", "PlugA:Finalize"}),
              install_.Trail());
}

// An empty module name loads successfully with nothing bound. Every call through the empty binding
// answers "not loaded", and the name lookup falls back to an empty string.
TEST_F(PluginBinding, AnEntryWithoutModuleNeedsNothing) {
    auto item = Item(L"");
    EXPECT_TRUE(Load(*item));
    EXPECT_FALSE(item->IsLoaded());
    EXPECT_EQ(kq::kPluginNotLoaded, item->Binding().CallFunction(6, 0));
    EXPECT_EQ(kq::kBindingNotLoaded, item->Binding().GetMenuName(nullptr, 0, nullptr, 0, nullptr));
    EXPECT_EQ(L"", item->GetMenuName(L"MS"));
}

// The script makes `Initialize` return -3, so the load fails and the module is freed at once.
// Resetting the item afterwards still adds no `Finalize` to the trail.
TEST_F(PluginBinding, RefusedInitializeFreesTheModuleWithoutFinalize) {
    install_.AddPlugin(L"PlugA", "Initialize=-3\r\n");
    auto item = Item(L"PlugA.dll");
    EXPECT_FALSE(Load(*item));
    EXPECT_FALSE(item->IsLoaded());
    EXPECT_FALSE(Mapped(L"PlugA.dll"));
    item.reset();
    EXPECT_EQ((Trail{"PlugA:Initialize(-,-,record)"}), install_.Trail());
}

// The binding's own `Load` returns -1 and maps nothing. `LoadPlugin` fails the same way, and the
// empty call list shows that not even `Initialize` ran.
TEST_F(PluginBinding, AModuleLackingARequiredExportIsNeverInitialised) {
    install_.AddPlugin(L"PlugNoRead");
    kq::CMenuDLLProc binding;
    EXPECT_EQ(-1, binding.Load(kq::ResolvePluginPath(install_.Slash(), L"PlugNoRead.dll")));
    EXPECT_FALSE(binding.IsLoaded());
    EXPECT_FALSE(Mapped(L"PlugNoRead.dll"));
    auto item = Item(L"PlugNoRead.dll");
    EXPECT_FALSE(Load(*item));
    EXPECT_TRUE(install_.Calls().empty());
}

// Each missing optional export gets a fixed answer: `kBindingNoMenuName`, `kPluginNotHandled`, 0
// from `CheckMenuState` and a null `CallFunctionEntry`. `ReadPrinterSettingsEntry` is still
// resolved in the minimal module.
TEST_F(PluginBinding, AModuleWithoutTheOptionalExportsIsAccepted) {
    install_.AddPlugin(L"PlugMinimal");
    auto item = Item(L"PlugMinimal.dll");
    ASSERT_TRUE(Load(*item));
    kq::CMenuDLLProc& b = item->Binding();
    EXPECT_EQ(kq::kBindingNoMenuName, b.GetMenuName(L"K", 1, nullptr, 0, nullptr));
    EXPECT_EQ(L"", item->GetMenuName(L"K"));
    EXPECT_EQ(kq::kPluginNotHandled, b.CallFunction(6, 0));
    EXPECT_EQ(0, b.CheckMenuState());
    EXPECT_EQ(nullptr, b.CallFunctionEntry());
    EXPECT_NE(nullptr, b.ReadPrinterSettingsEntry());
}

TEST_F(PluginBinding, DisplayNamesByKeyAreBoundedAndAlwaysTerminated) {
    struct Case {
        const char* script;
        const wchar_t* name;
        int calls; // GetMenuName calls made
    };
    // A needed size from 1 to 1024 earns a second call. Zero, or more than 1024, stops after the
    // sizing call with an empty name. A size still too small on the second call, such as 3 for
    // "Cutter", also yields an empty name.
    const Case cases[] = {
        {"MenuName=Cutter\r\n", L"Cutter", 2},
        {"MenuName=Cutter\r\nMenuNameSizing=0\r\n", L"", 1}, // must answer -8 to the sizing call
        {"MenuName=Cutter\r\nMenuNameNeeded=0\r\n", L"", 1},
        {"MenuName=Cutter\r\nMenuNameNeeded=1025\r\n", L"", 1}, // above the bound
        {"MenuName=Cutter\r\nMenuNameNeeded=1024\r\n", L"Cutter", 2},
        // Fills the buffer without a NUL: the host's extra character ends it.
        {"MenuName=Cutter\r\nMenuNameNeeded=5\r\nMenuNameNoNul=1\r\n", L"XXXXX", 2},
        {"MenuName=Cutter\r\nMenuNameNeeded=3\r\n", L"", 2}, // second call still too small
    };
    // Each case reinstalls `PlugA` with its own script and clears the calls first, so the count
    // covers this case alone.
    for (const Case& c : cases) {
        install_.ClearCalls();
        install_.AddPlugin(L"PlugA", c.script);
        auto item = Item(L"PlugA.dll");
        ASSERT_TRUE(Load(*item));
        EXPECT_EQ(c.name, item->GetMenuName(L"KEY")) << c.script;
        int calls = 0;
        // Only the call name is compared, because trail entries also carry the arguments.
        for (const auto& call : install_.Calls())
            calls += call.call == "GetMenuName";
        EXPECT_EQ(c.calls, calls) << c.script;
    }
}

TEST_F(PluginBinding, ModulesComeFromTheApplicationFolderOnly) {
    // A copy in the current directory and one beside the test program (the
    // build's bin folder) are not the application folder's.
    ScriptedInstall elsewhere(L"cwd");
    elsewhere.AddPlugin(L"PlugC");
    wchar_t before[MAX_PATH] = {};
    ::GetCurrentDirectoryW(MAX_PATH, before);
    ASSERT_TRUE(::SetCurrentDirectoryW(elsewhere.Folder().c_str()));
    auto bare = Item(L"PlugC.dll");
    const bool loaded = Load(*bare);
    ::SetCurrentDirectoryW(before);
    EXPECT_FALSE(loaded);
    // No module of that bare name may be mapped anywhere in the process, which rules out a load
    // through the current directory.
    EXPECT_EQ(nullptr, ::GetModuleHandleW(L"PlugC.dll"));

    // A folder part leading out of the application folder is refused.
    auto outside = Item(L"..\\" + elsewhere.Folder().filename().wstring() + L"\\PlugC.dll");
    // The name climbs out of the install folder into the sibling "cwd" folder. It is refused
    // before `PlugC` is ever called.
    EXPECT_FALSE(Load(*outside));
    EXPECT_TRUE(elsewhere.Calls().empty());

    // One that stays inside is taken.
    std::filesystem::create_directories(install_.Folder() / L"screens");
    // The module is copied from the build's bin folder into a subfolder, so "screens\\PlugD.dll"
    // resolves inside the application folder.
    std::filesystem::copy_file(ScriptedInstall::BinFolder() / L"PlugD.dll",
                               install_.Folder() / L"screens" / L"PlugD.dll");
    auto inside = Item(L"screens\\PlugD.dll");
    EXPECT_TRUE(Load(*inside));
    EXPECT_TRUE(inside->IsLoaded());
}

TEST_F(PluginBinding, TwoEntriesOfOneModuleEachInitialiseAndFinalise) {
    install_.AddPlugin(L"PlugA");
    auto first = Item(L"PlugA.dll", 1);
    auto second = Item(L"PlugA.dll", 2);
    ASSERT_TRUE(Load(*first));
    ASSERT_TRUE(Load(*second));
    first->Release();
    // Each entry initialises separately, so the module stays mapped until the last entry releases
    // it. The first entry's binding already reports "not loaded".
    EXPECT_TRUE(Mapped(L"PlugA.dll")); // the second entry's reference holds it
    EXPECT_EQ(kq::kPluginNotLoaded, first->Binding().CallFunction(6, 0));
    second->Release();
    EXPECT_FALSE(Mapped(L"PlugA.dll"));
    EXPECT_EQ((Trail{"PlugA:Initialize(-,-,record)", "PlugA:Initialize(-,-,record)",
                     "PlugA:Finalize", "PlugA:Finalize"}),
              install_.Trail());
}

// Registration runs in two passes over the items. The first asks each plug-in for its block and
// sets defaults only for those that keep one (`PlugC` keeps none). The second asks each plug-in
// for its dependencies, first as a count with (null,0), then with an array only when the count is
// above zero. Both of `PlugA`'s dependencies, 512 and 768, already exist, so the count stays at 3.
TEST_F(PluginBinding, BlocksAreRegisteredOnceWithTheirDefaultsThenTheirDependencies) {
    install_.AddPlugin(L"PlugA", "BlockId=256\r\nBlockKind=1\r\nBlockSize=64\r\n"
                                 "Depends=512:2:48;768:3:40\r\n");
    install_.AddPlugin(L"PlugB", "BlockId=512\r\nBlockKind=2\r\nBlockSize=48\r\n");
    install_.AddPlugin(L"PlugC"); // keeps no block
    // A block already there (read from the setting file) gets no defaults.
    kq::PluginInfo present{768, 3, 40};
    // Registered before the plug-ins load, the way a block read from a setting file would be.
    ASSERT_EQ(0, data_.RegisterInfo(&present));
    kq::MenuItems items;
    items.push_back(Item(L"PlugA.dll"));
    items.push_back(Item(L"PlugB.dll"));
    items.push_back(Item(L"PlugC.dll"));
    for (auto& item : items)
        ASSERT_TRUE(Load(*item));
    install_.ClearCalls();
    kq::RegisterPluginBlocks(items, data_);
    EXPECT_EQ((Trail{"PlugA:GetPluginInfo", "PlugA:SetDefaltDataToPluginDataMgr(256)",
                     "PlugB:GetPluginInfo", "PlugB:SetDefaltDataToPluginDataMgr(512)",
                     "PlugC:GetPluginInfo", "PlugA:GetDependPluginData(null,0)",
                     "PlugA:GetDependPluginData(array,2)", "PlugB:GetDependPluginData(null,0)",
                     "PlugC:GetDependPluginData(null,0)"}),
              install_.Trail());
    EXPECT_EQ(3, data_.GetCount());
    unsigned char image[64] = {};
    ASSERT_EQ(0, data_.ReadBlock(256, image, 64));
    EXPECT_EQ(0x11, image[40]); // the plug-in's default image
}

TEST_F(PluginBinding, DependencyCountsFromAPlugInAreBounded) {
    install_.AddPlugin(L"PlugA", "DependCount=100000\r\n");
    install_.AddPlugin(L"PlugB", "DependCount=-4\r\n");
    // Says three, fills one.
    install_.AddPlugin(L"PlugC", "Depends=600:1:40;601:1:40;602:1:40\r\nDependFill=1\r\n");
    kq::MenuItems items;
    items.push_back(Item(L"PlugA.dll"));
    items.push_back(Item(L"PlugB.dll"));
    items.push_back(Item(L"PlugC.dll"));
    for (auto& item : items)
        ASSERT_TRUE(Load(*item));
    install_.ClearCalls();
    kq::RegisterPluginBlocks(items, data_);
    // The first-pass calls are filtered out, so only the dependency calls remain.
    const Trail trail = install_.Trail({"GetPluginInfo", "SetDefaltDataToPluginDataMgr"});
    EXPECT_EQ(
        (Trail{"PlugA:GetDependPluginData(null,0)",
               "PlugA:GetDependPluginData(array," + std::to_string(kq::kMaxDependRecords) + ")",
               "PlugB:GetDependPluginData(null,0)", "PlugC:GetDependPluginData(null,0)",
               "PlugC:GetDependPluginData(array,3)"}),
        trail);
    // `PlugA`'s count of 100000 is clamped to `kMaxDependRecords`, and -4 gets no array call.
    // `PlugC` announces 3 but fills only 1, so only 600 is registered. That gives
    // `kMaxDependRecords` blocks from `PlugA` plus 600.
    EXPECT_EQ(kq::kMaxDependRecords + 1, data_.GetCount());
    EXPECT_GE(data_.FindIndex(600), 0);
    EXPECT_LT(data_.FindIndex(601), 0);
}

TEST_F(PluginBinding, RoutedRequestsCopyTheNameOrCallTheEntry) {
    const std::string longName(300, 'n');
    install_.AddPlugin(L"PlugA", "BackupSource=C:\\backup\\source.dat\r\nFunction50=7\r\n");
    install_.AddPlugin(L"PlugMinimal");
    // Requests are routed by `itemId`, not by position: ids 2 to 5 are shown, and 9 matches no
    // entry.
    kq::MenuItems shown;
    shown.push_back(Item(L"PlugA.dll", 2));
    shown.push_back(Item(L"", 3));
    shown.push_back(Item(L"PlugMinimal.dll", 4));
    shown.push_back(Item(L"", 5));
    for (auto& item : shown)
        ASSERT_TRUE(Load(*item));
    shown[0]->name = L"Alpha";
    shown[3]->name = std::wstring(300, L'n');

    // A name request with a zero address answers `kPluginNoBuffer` rather than writing anywhere.
    EXPECT_EQ(kq::kPluginNoBuffer, kq::RouteMenuRequest(shown, 2, kq::kRequestMenuName, 0));
    wchar_t buffer[kq::kMenuNameChars + 8];
    std::fill(std::begin(buffer), std::end(buffer), L'Z');
    EXPECT_EQ(1, kq::RouteMenuRequest(shown, 2, kq::kRequestMenuName,
                                      reinterpret_cast<intptr_t>(buffer)));
    EXPECT_STREQ(L"Alpha", buffer);
    EXPECT_EQ(L'\0', buffer[kq::kMenuNameChars - 1]); // zero-filled to the end
    EXPECT_EQ(L'Z', buffer[kq::kMenuNameChars]);      // and not beyond
    EXPECT_EQ(1, kq::RouteMenuRequest(shown, 5, kq::kRequestMenuName,
                                      reinterpret_cast<intptr_t>(buffer)));
    // The 300-character name arrives cut to 255 characters plus the terminator.
    EXPECT_EQ(std::wstring(255, L'n'), buffer);

    // Function 65 carries a 64-bit address to the plug-in.
    auto* path = static_cast<wchar_t*>(::VirtualAlloc(reinterpret_cast<void*>(0x7f0000000000), 4096,
                                                      MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    if (!path)
        path = static_cast<wchar_t*>(::VirtualAlloc(nullptr, 4096, MEM_COMMIT, PAGE_READWRITE));
    ASSERT_NE(nullptr, path);
    const intptr_t address = reinterpret_cast<intptr_t>(path);
    EXPECT_EQ(1, kq::RouteMenuRequest(shown, 2, kq::kFnBackupSource, address));
    EXPECT_STREQ(L"C:\\backup\\source.dat", path);
    // The plug-in's last recorded arguments carry function 65 and the exact address.
    EXPECT_EQ("65," + std::to_string(address), install_.Calls().back().args);
    ::VirtualFree(path, 0, MEM_RELEASE);

    // `PlugA`'s script answers 7, which comes back unchanged. An entry without a module gives "not
    // loaded", and the minimal module gives "not handled".
    EXPECT_EQ(7, kq::RouteMenuRequest(shown, 2, kq::kFnConsent, 0));
    EXPECT_EQ(kq::kPluginNotLoaded, kq::RouteMenuRequest(shown, 3, kq::kFnConsent, 0));
    EXPECT_EQ(kq::kPluginNotHandled, kq::RouteMenuRequest(shown, 4, kq::kFnConsent, 0));
    EXPECT_EQ(kq::kPluginNotHandled, kq::RouteMenuRequest(shown, 9, kq::kRequestMenuName,
                                                          reinterpret_cast<intptr_t>(buffer)));
}

} // namespace
