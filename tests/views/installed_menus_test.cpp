// The menu definition files of the installation folder (build/win/dist), one
// per start mode: each reads as a menu with screens, names its plug-ins by
// bare name (the copy beside the executable), has its display names in every
// language file, keeps item 2 for the memory switches (the backup export
// asks item 2 for its source file), and MENUITEM.DAT opens on the printer
// information screen. Every menu of a mode that works with a printer shows
// that screen; the file modes' menus hold the settings only.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "lang/lang_res_mgr.h"
#include "plugin/plugin_path.h"
#include "views/menu_definition.h"
#include "views/menu_profile.h"

namespace {

namespace fs = std::filesystem;
using namespace kq;

fs::path Dist() {
    wchar_t full[MAX_PATH] = {};
    const std::wstring dist = std::wstring(_wgetenv(L"KQ_BUILD_DIR")) + L"\\dist";
    ::GetFullPathNameW(dist.c_str(), MAX_PATH, full, nullptr);
    return full;
}

struct Entry {
    MenuEntryDef def;
    std::wstring section;
};

std::vector<Entry> EntriesOf(const ProfileFile& file) {
    const MenuSettings settings = ReadMenuSettings(file);
    std::vector<Entry> out;
    for (const auto& name : file.SectionNames())
        if (IsMenuEntrySection(name)) out.push_back({ReadMenuEntry(file, name, settings), name});
    return out;
}

TEST(InstalledMenus, EveryStartModeHasASensibleMenu) {
    const int32_t modes[] = {0, 1, 2, 3, 5, 6, 7, 100, 110};
    std::vector<CLangResMgr> languages(2);
    ASSERT_EQ(2, languages[0].SelectLanguage((Dist() / L"LANG").wstring(), 0x0409, 0x0409));
    ASSERT_EQ(2, languages[1].SelectLanguage((Dist() / L"LANG").wstring(), 0x0407, 0x0409));
    for (auto& l : languages)
        ASSERT_EQ(0, l.LoadScreen(L"MENU_ITEM"));

    for (int32_t mode : modes) {
        const fs::path path = Dist() / MenuFileName(mode);
        SCOPED_TRACE(path.filename().string());
        ASSERT_TRUE(fs::exists(path));
        const ProfileFile file(path.wstring());
        const std::vector<Entry> entries = EntriesOf(file);
        std::vector<MenuNode> nodes;
        std::set<int32_t> ids;
        for (const Entry& e : entries) {
            nodes.push_back({e.def.itemId, e.def.parentId, e.def.selectable});
            EXPECT_TRUE(ids.insert(e.def.itemId).second) << "item ids are unique";
            const auto text = MenuStringId(e.def.string);
            ASSERT_TRUE(text.has_value()) << "every name comes from the language files";
            for (const auto& l : languages) {
                std::wstring name;
                EXPECT_EQ(0, l.GetText(LangTable::ScreenStrings, *text, name));
                EXPECT_FALSE(name.empty());
            }
            if (e.def.selectable == 1) {
                EXPECT_EQ(PluginPath::Kind::Bare,
                          ResolvePluginPath(Dist().wstring(), e.def.module).kind)
                    << "a screen names its plug-in beside the executable";
#ifdef KQ_SCREENS_BUILT
                EXPECT_TRUE(fs::exists(Dist() / e.def.module)) << "installed";
#endif
            }
            if (e.def.itemId == 2) {
                EXPECT_EQ(L"KQMemSwitch.dll", e.def.module);
            }
        }
        // Every group has a screen below it: nothing is pruned.
        EXPECT_EQ(nodes.size(), PruneMenu(nodes).size());
        const int32_t first = FirstSelectableEntry(nodes);
        ASSERT_GE(first, 0);
        EXPECT_TRUE(ids.count(2)) << "item 2 (the backup's source) is in every menu";
        if (mode == 0) {
            EXPECT_EQ(L"KQPrinterInfo.dll", entries[static_cast<size_t>(first)].def.module);
        }
        const bool fileMode = mode == 5 || mode == 6 || mode == 7;
        const bool info = std::any_of(entries.begin(), entries.end(), [](const Entry& e) {
            return e.def.module == L"KQPrinterInfo.dll";
        });
        EXPECT_EQ(info, !fileMode) << "the printer information screen";
        const MenuSettings s = ReadMenuSettings(file);
        EXPECT_EQ(32, s.itemHeight);
        EXPECT_EQ(10, ViewFontPoints(s.defaultFontSize));
    }
}

} // namespace
