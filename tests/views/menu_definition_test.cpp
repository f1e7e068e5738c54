// The menu definition file as values: which file a start mode reads, the
// settings and entries of fixture files read through the profile functions,
// display-name ids, and the rules over the entry list (pruning, levels,
// tree parents, ancestors) including parents that form a cycle.
#include <gtest/gtest.h>

#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "views/menu_definition.h"
#include "views/menu_profile.h"

namespace {

using kq::MenuNode;

std::wstring Fixture(const wchar_t* name) {
    std::wstring path = std::wstring(_wgetenv(L"KQ_SOURCE_DIR")) + L"\\tests\\data\\menus\\" + name;
    wchar_t full[MAX_PATH] = {};
    ::GetFullPathNameW(path.c_str(), MAX_PATH, full, nullptr);
    return full;
}

TEST(MenuDefinition, EachStartModeHasItsFileAndAnyOtherGetsMenuitemDat) {
    const std::map<int32_t, std::wstring> table = {
        {0, L"MENUITEM.DAT"},
        {1, L"MENUITEM_LOGO.DAT"},
        {2, L"MENUITEM_PRNCTRL.DAT"},
        {3, L"MENUITEM_REMOTE.DAT"},
        {5, L"MENUITEM_COUPON.DAT"},
        {6, L"MENUITEM_SAVEFILE.DAT"},
        {7, L"MENUITEM_SAVEFILE_CERT.DAT"},
        {100, L"MENUITEM_QDR_5.DAT"},
        {110, L"MENUITEM_QDR_5_LOGO.DAT"},
        {4, L"MENUITEM.DAT"},
        {8, L"MENUITEM.DAT"},
        {101, L"MENUITEM.DAT"},
        {-1, L"MENUITEM.DAT"},
    };
    for (const auto& [mode, file] : table)
        EXPECT_EQ(file, kq::MenuFileName(mode)) << mode;
}

TEST(MenuDefinition, SettingsColoursAndEntriesOfAFile) {
    const kq::ProfileFile file(Fixture(L"colours.DAT"));
    const kq::MenuTitle title = kq::ReadMenuTitle(file);
    EXPECT_EQ(L"KQ-R80 Settings", title.title);
    EXPECT_TRUE(title.addVersion);

    const kq::MenuSettings s = kq::ReadMenuSettings(file);
    EXPECT_EQ(4, s.indents[0]);
    EXPECT_EQ(12, s.indents[1]); // missing: its default
    EXPECT_EQ(40, s.indents[2]);
    EXPECT_EQ(40, s.IndentOf(2));
    EXPECT_EQ(24, s.IndentOf(7)); // deeper than level 4: the fifth indent
    EXPECT_EQ(30, s.itemHeight);
    EXPECT_EQ(-1, s.itemWidth);
    EXPECT_TRUE(s.stretch);
    EXPECT_FALSE(s.transparent);
    EXPECT_EQ(L"selected.bmp", s.selectedBitmap);
    EXPECT_EQ(L"", s.backgroundBitmap);
    EXPECT_EQ(8, s.defaultFontSize);
    EXPECT_EQ(12, kq::ViewFontPoints(s.defaultFontSize)); // 8 gives a 12-point view font
    EXPECT_EQ(RGB(10, 20, 30), s.textColour);
    EXPECT_EQ(RGB(250, 251, 252), s.selectColour);

    std::vector<std::wstring> entries;
    for (const auto& name : file.SectionNames())
        if (kq::IsMenuEntrySection(name)) entries.push_back(name);
    EXPECT_EQ((std::vector<std::wstring>{L"MENUITEM_ALL_THREE", L"MENUITEM_NO_GREEN",
                                         L"MENUITEM_NEGATIVE"}),
              entries);

    const kq::MenuEntryDef all = kq::ReadMenuEntry(file, entries[0], s);
    EXPECT_EQ(1, all.itemId);
    EXPECT_EQ(1, all.selectable);
    EXPECT_EQ(0, all.parentId);
    EXPECT_EQ(L"KQMemSwitch.dll", all.module);
    EXPECT_EQ(1, all.bold);
    EXPECT_EQ(11, all.fontSize);
    EXPECT_EQ(RGB(300 % 256, 1, 2), all.textColour); // each component modulo 256
    EXPECT_EQ(s.selectColour, all.selectColour);
    EXPECT_EQ(L"MENU_STR_12", all.string);

    // FONT_COLOR_G missing while R and B are set: the file's default colour.
    const kq::MenuEntryDef noGreen = kq::ReadMenuEntry(file, entries[1], s);
    EXPECT_EQ(s.textColour, noGreen.textColour);
    EXPECT_EQ(RGB(1, 2, 3), noGreen.selectColour);
    EXPECT_EQ(1, noGreen.parentId);
    const kq::MenuEntryDef negative = kq::ReadMenuEntry(file, entries[2], s);
    EXPECT_EQ(s.textColour, negative.textColour);
    EXPECT_EQ(L"", negative.string);
    EXPECT_EQ(L"KEY_3", negative.nameKey);
}

TEST(MenuDefinition, AFileWithoutSettingsOrAMissingFileGivesTheDefaults) {
    for (const wchar_t* name : {L"defaults.DAT", L"no-such-file.DAT"}) {
        const kq::ProfileFile file(Fixture(name));
        const kq::MenuSettings s = kq::ReadMenuSettings(file);
        EXPECT_EQ(6, s.indents[0]);
        EXPECT_EQ(12, s.indents[1]);
        EXPECT_EQ(24, s.indents[4]);
        EXPECT_EQ(-1, s.itemHeight);
        EXPECT_EQ(-1, s.defaultFontSize);
        EXPECT_EQ(0, kq::ViewFontPoints(s.defaultFontSize)); // the tree's own font, not 3 points
        EXPECT_EQ(RGB(0, 0, 0), s.textColour);
        EXPECT_EQ(RGB(0, 0, 0), s.selectColour);
        EXPECT_EQ(L"", kq::ReadMenuTitle(file).title);
    }
    EXPECT_TRUE(kq::ProfileFile(Fixture(L"no-such-file.DAT")).SectionNames().empty());
}

TEST(MenuDefinition, DisplayNameIdsComeAfterTheLastUnderscore) {
    EXPECT_EQ(12, kq::MenuStringId(L"MENU_STR_12"));
    EXPECT_EQ(7, kq::MenuStringId(L"A_B_7"));
    EXPECT_EQ(0, kq::MenuStringId(L"MENU_STR_"));
    EXPECT_EQ(std::nullopt, kq::MenuStringId(L"NOUNDERSCORE"));
    EXPECT_EQ(std::nullopt, kq::MenuStringId(L""));
}

TEST(MenuDefinition, WhichEntriesStay) {
    EXPECT_TRUE(kq::KeepMenuEntry(true, true, true, 1, 0));
    EXPECT_FALSE(kq::KeepMenuEntry(false, true, false, 1, 0)); // plug-in not loaded
    EXPECT_TRUE(kq::KeepMenuEntry(true, false, false, 0, 3));  // a group without module
    EXPECT_FALSE(kq::KeepMenuEntry(true, false, false, 0, 0)); // no ids, no module
}

struct PruneCase {
    const char* what;
    std::vector<MenuNode> nodes;
    std::vector<size_t> kept;
};

TEST(MenuDefinition, GroupsWithoutAReachableScreenArePruned) {
    const PruneCase cases[] = {
        {"group with a screen", {{1, 0, 0}, {2, 1, 1}}, {0, 1}},
        {"group without children", {{1, 0, 0}, {2, 0, 1}}, {1}},
        {"group whose only child is an empty group", {{1, 0, 0}, {2, 1, 0}, {3, 0, 1}}, {2}},
        {"screen three groups down", {{1, 0, 0}, {2, 1, 0}, {3, 2, 0}, {4, 3, 1}}, {0, 1, 2, 3}},
        // Only the first later child counts: a screen after an empty group
        // does not save the parent.
        {"first child an empty group, a screen later", {{1, 0, 0}, {2, 1, 0}, {3, 1, 1}}, {2}},
        {"child before its group does not count", {{2, 1, 1}, {1, 0, 0}}, {0}},
        {"screens only", {{1, 0, 1}, {2, 0, 1}}, {0, 1}},
        {"group of itself", {{1, 1, 0}}, {}},
        {"a cycle of groups", {{1, 2, 0}, {2, 1, 0}}, {}},
    };
    for (const PruneCase& c : cases)
        EXPECT_EQ(c.kept, kq::PruneMenu(c.nodes)) << c.what;
}

TEST(MenuDefinition, LevelsTreeParentsAndAncestors) {
    //  0 group 10
    //  1   group 20 (parent 10)
    //  2     screen 30 (parent 20)
    //  3   screen 40 (parent 10)
    //  4 screen 50 whose parent 99 does not exist
    //  5 screen 60 whose parent 70 comes later
    //  6 screen 70
    const std::vector<MenuNode> nodes = {{10, 0, 0},  {20, 10, 0}, {30, 20, 1}, {40, 10, 1},
                                         {50, 99, 1}, {60, 70, 1}, {70, 0, 1}};
    EXPECT_EQ((std::vector<int32_t>{0, 1, 2, 1, 0, 1, 0}), kq::MenuLevels(nodes));
    EXPECT_EQ((std::vector<int32_t>{-1, 0, 1, 0, -1, -1, -1}), kq::MenuTreeParents(nodes));
    EXPECT_EQ((std::vector<size_t>{1, 0}), kq::MenuAncestors(nodes, 2));
    EXPECT_EQ((std::vector<size_t>{}), kq::MenuAncestors(nodes, 4));
    EXPECT_EQ(2, kq::FirstSelectableEntry(nodes));
    EXPECT_EQ(-1, kq::FirstSelectableEntry({{1, 0, 0}, {2, 0, 2}})); // exactly 1
}

TEST(MenuDefinition, ParentsThatFormACycleEndEveryWalk) {
    // 1 -> 2 -> 3 -> 1, and 4 names itself.
    const std::vector<MenuNode> nodes = {{1, 3, 1}, {2, 1, 1}, {3, 2, 1}, {4, 4, 1}};
    EXPECT_EQ((std::vector<size_t>{2, 1}), kq::MenuAncestors(nodes, 0));
    EXPECT_EQ((std::vector<size_t>{}), kq::MenuAncestors(nodes, 3));
    EXPECT_EQ((std::vector<int32_t>{1, 2, 3, 1}), kq::MenuLevels(nodes));
    // 1 goes to the top (3 is not in the tree yet), then 2 under 1, 3 under 2;
    // 4 is not in the tree when it looks for itself.
    EXPECT_EQ((std::vector<int32_t>{-1, 0, 1, -1}), kq::MenuTreeParents(nodes));
    EXPECT_EQ((std::vector<size_t>{0, 1, 2, 3}), kq::PruneMenu(nodes));
}

} // namespace
