// The language manager against real UTF-16 language files.
#include "lang/lang_res_mgr.h"
#include "lang/localize_manager.h"
#include "lang_files.h"

#include <gtest/gtest.h>

using kq::test::LangFolder;

namespace {

// Drops GetText's result code; a miss still shows as empty text because GetText empties its
// output.
std::wstring Text(const CLangResMgr& m, LangTable t, int id) {
    std::wstring out;
    m.GetText(t, id, out);
    return out;
}

} // namespace

// SelectLanguage answers 2 when the requested file exists, 1 when only the fallback does, and -1
// when neither does, leaving the fallback id selected. Without a loaded file LoadScreen answers
// -2; with one, even an unknown screen answers 0.
TEST(LangSelect, FallbackTable) {
    struct Case {
        bool requestedExists;
        bool fallbackExists;
        int result;
        int selected;
    } cases[] = {
        {true, true, 2, 0x0407},
        {true, false, 2, 0x0407},
        {false, true, 1, 0x0409},
        {false, false, -1, 0x0409},
    };
    for (const Case& c : cases) {
        LangFolder dir;
        if (c.requestedExists) dir.Write(0x0407, {L"[CMN_STR]", L"S_1=Deutsch"});
        if (c.fallbackExists) dir.Write(0x0409, {L"[CMN_STR]", L"S_1=English"});
        CLangResMgr m;
        EXPECT_EQ(m.SelectLanguage(dir.Path(), 0x0407, 0x0409), c.result);
        EXPECT_EQ(m.IsLoaded(), c.result > 0);
        EXPECT_EQ(m.LanguageId(), c.selected);
        if (c.result > 0) {
            // The file name is the chosen id as four hex digits plus .DAT.
            EXPECT_EQ(m.FileName(), c.result == 2 ? L"0407.DAT" : L"0409.DAT");
            EXPECT_EQ(m.LoadScreen(L"ANY"), 0);
            EXPECT_EQ(Text(m, LangTable::CommonStrings, 1),
                      c.result == 2 ? L"Deutsch" : L"English");
        } else {
            EXPECT_EQ(m.LoadScreen(L"ANY"), -2);
        }
    }
}

TEST(LangSelect, EmptyFolderAndReselectEmptyTables) {
    LangFolder dir;
    dir.Write(0x0409, {L"[CMN_STR]", L"S_1=English", L"[SCR_STR]", L"S_2=two"});
    CLangResMgr m;
    // An empty folder fails just like a missing file.
    EXPECT_EQ(m.SelectLanguage(L"", 0x0409, 0x0409), -1);
    ASSERT_EQ(m.SelectLanguage(dir.Path(), 0x0409, 0x0409), 2);
    ASSERT_EQ(m.LoadScreen(L"SCR"), 0);
    EXPECT_EQ(Text(m, LangTable::ScreenStrings, 2), L"two");
    // A failed selection leaves nothing to look up.
    EXPECT_EQ(m.SelectLanguage(dir.Path() + L"\\missing", 0x0409, 0x0409), -1);
    std::wstring out = L"old";
    // -3 is the miss code, and the failed reselection emptied both the common and the screen
    // tables.
    EXPECT_EQ(m.GetText(LangTable::CommonStrings, 1, out), -3);
    EXPECT_EQ(out, L"");
    EXPECT_EQ(m.GetText(LangTable::ScreenStrings, 2, out), -3);
}

// An empty screen name is refused with -3 before the loaded check, so it wins over -2 even with
// nothing selected.
TEST(LangSelect, LoadScreenArguments) {
    LangFolder dir;
    dir.Write(0x0409, {L"[CMN_STR]", L"S_1=x"});
    CLangResMgr m;
    EXPECT_EQ(m.LoadScreen(L"SCR"), -2);
    EXPECT_EQ(m.LoadScreen(L""), -3);
    ASSERT_EQ(m.SelectLanguage(dir.Path(), 0x0409, 0x0409), 2);
    EXPECT_EQ(m.LoadScreen(L""), -3);
    EXPECT_EQ(m.LoadScreen(L"NO_SUCH_SCREEN"), 0);
}

TEST(LangSections, SectionLongerThanOneBlockIsReadWhole) {
    // About 6000 characters in one section: several growth steps.
    std::vector<std::wstring> lines{L"[BIG_STR]"};
    for (int i = 0; i < 200; ++i)
        lines.push_back(L"LINE_" + std::to_wstring(i) + L"=text number " + std::to_wstring(i) +
                        L" of the long section");
    LangFolder dir;
    const std::wstring file = dir.Write(0x0409, lines);

    std::wstring raw;
    // More than 4096 characters read back, with the last line intact, shows the buffer grew until
    // the whole section fit.
    ASSERT_EQ(CLangResMgr::ReadSection(file, L"BIG_STR", raw), 0);
    EXPECT_GT(raw.size(), 4096u);
    EXPECT_NE(raw.find(L"LINE_199=text number 199 of the long section"), std::wstring::npos);

    CLangResMgr m;
    ASSERT_EQ(m.SelectLanguage(dir.Path(), 0x0409, 0x0409), 2);
    ASSERT_EQ(m.LoadScreen(L"BIG"), 0);
    // The ids 0 to 199 are distinct, so each of the 200 lines keeps its own entry.
    EXPECT_EQ(m.Table(LangTable::ScreenStrings).size(), 200u);
    EXPECT_EQ(Text(m, LangTable::ScreenStrings, 0), L"text number 0 of the long section");
    EXPECT_EQ(Text(m, LangTable::ScreenStrings, 199), L"text number 199 of the long section");
}

TEST(LangSections, SectionSizesAroundTheBlockBoundary) {
    // Sections whose raw size falls just below, on and above one 1024 block.
    for (int total : {1020, 1021, 1022, 1023, 1024, 1025, 2046, 2047, 2048}) {
        const std::wstring prefix = L"K_1=";
        const std::wstring value(total - prefix.size() - 2, L'v'); // line NUL + list NUL
        LangFolder dir;
        const std::wstring file = dir.Write(0x0409, {L"[S_STR]", prefix + value});
        std::wstring raw;
        ASSERT_EQ(CLangResMgr::ReadSection(file, L"S_STR", raw), 0) << total;
        // The raw text keeps the line's own NUL but not the list's closing one.
        EXPECT_EQ(raw, prefix + value + std::wstring(1, L'\0')) << total;
    }
}

TEST(LangSections, ReadSectionErrors) {
    LangFolder dir;
    // EMPTY_STR has a header but no lines, which reads as absent (-1) just like NONE. An empty
    // file or section name gives -3, and the output is cleared first.
    const std::wstring file = dir.Write(0x0409, {L"[EMPTY_STR]", L"[X_STR]", L"A_1=a"});
    std::wstring raw = L"old";
    EXPECT_EQ(CLangResMgr::ReadSection(L"", L"X_STR", raw), -3);
    EXPECT_EQ(raw, L"");
    EXPECT_EQ(CLangResMgr::ReadSection(file, L"", raw), -3);
    EXPECT_EQ(CLangResMgr::ReadSection(file, L"NONE", raw), -1);
    EXPECT_EQ(CLangResMgr::ReadSection(file, L"EMPTY_STR", raw), -1);
    EXPECT_EQ(CLangResMgr::ReadSection(file, L"X_STR", raw), 0);
}

// Every case twice: on a file written moments ago, which the profile reader parses at every call,
// and on a settled one, which an earlier load has already passed through the reader (Wine keeps
// its own copy of such a file).
class LangScreen : public ::testing::TestWithParam<bool> {
protected:
    void Load(const std::vector<std::wstring>& lines, const wchar_t* screen = L"SCR") {
        const std::wstring file = dir_.Write(0x0409, lines);
        // Both managers must succeed for the case to mean anything; m_ is the one each test
        // inspects.
        if (GetParam()) {
            kq::test::SetWrittenAgo(file, 3600);
            CLangResMgr earlier;
            ASSERT_EQ(earlier.SelectLanguage(dir_.Path(), 0x0409, 0x0409), 2);
            ASSERT_EQ(earlier.LoadScreen(screen), 0);
        }
        ASSERT_EQ(m_.SelectLanguage(dir_.Path(), 0x0409, 0x0409), 2);
        ASSERT_EQ(m_.LoadScreen(screen), 0);
    }
    LangFolder dir_;
    CLangResMgr m_;
};

// Names the two instances after the parameter so a failure shows which file state it hit.
INSTANTIATE_TEST_SUITE_P(FreshAndSettledFile, LangScreen, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Settled" : "Fresh"; });

// Four of the eight lines survive: a hex id, a decimal id, the id after the last underscore (7)
// and a non-numeric suffix read as 0. Lines without an id or "=" are dropped, and the entry keeps
// the full key text.
TEST_P(LangScreen, KeysAndSkippedLines) {
    Load({L"[SCR_CAP]", L"IDC_EDIT_0x03E9=Edit", L"LABEL_12=Twelve", L"LABEL=none", L"LABEL_=none",
          L"A_B_7=Seven", L"LABEL_X=Zero", L"no equals sign", L"=empty key"});
    const auto& caps = m_.Table(LangTable::Captions);
    EXPECT_EQ(caps.size(), 4u);
    EXPECT_EQ(Text(m_, LangTable::Captions, 1001), L"Edit");
    EXPECT_EQ(caps.at(1001).key, L"IDC_EDIT_0x03E9");
    EXPECT_EQ(Text(m_, LangTable::Captions, 12), L"Twelve");
    EXPECT_EQ(Text(m_, LangTable::Captions, 7), L"Seven");
    EXPECT_EQ(Text(m_, LangTable::Captions, 0), L"Zero");
}

// A list column needs four parts, so the three-part Short line is dropped, leaving three entries.
// An empty width becomes -1, hex works in any part, and an alignment of 7 is stored as read.
TEST_P(LangScreen, ListColumns) {
    Load({L"[SCR_LSTCTRL]", L"IDC_LIST_1005=Name||0||120||1", L"IDC_LIST_1005=Port||1||||2",
          L"IDC_LIST_1005=Short||2||80", L"IDC_LIST_1006=Right||0x1||0x10||7"});
    const auto& cols = m_.ListColumns();
    ASSERT_EQ(cols.size(), 3u);
    auto [first, last] = cols.equal_range(1005);
    ASSERT_EQ(std::distance(first, last), 2);
    EXPECT_EQ(first->second.text, L"Name");
    EXPECT_EQ(first->second.column, 0);
    EXPECT_EQ(first->second.width, 120);
    EXPECT_EQ(first->second.alignment, 1);
    ++first;
    EXPECT_EQ(first->second.text, L"Port");
    EXPECT_EQ(first->second.width, -1);
    EXPECT_EQ(first->second.alignment, 2);
    const auto& other = cols.find(1006)->second;
    EXPECT_EQ(other.column, 1);
    EXPECT_EQ(other.width, 16);
    EXPECT_EQ(other.alignment, 7);
}

// Combo lines need two parts, so TextAlone is dropped. An empty value part gives -1, the number
// read from empty text. The map is ordered by control id and keeps file order within one id.
TEST_P(LangScreen, ComboItemsKeepFileOrder) {
    Load({L"[SCR_CMB]", L"IDC_COMBO_1000=English||0x0409", L"IDC_COMBO_1000=Deutsch||1031",
          L"IDC_COMBO_1000=TextAlone", L"IDC_COMBO_1000=Empty||", L"IDC_COMBO_999=Other||5"});
    const auto& items = m_.ComboItems();
    ASSERT_EQ(items.size(), 4u);
    std::vector<std::pair<std::wstring, int>> got;
    for (auto [it, end] = items.equal_range(1000); it != end; ++it)
        got.emplace_back(it->second.text, it->second.itemValue);
    EXPECT_EQ(got, (std::vector<std::pair<std::wstring, int>>{
                       {L"English", 1033}, {L"Deutsch", 1031}, {L"Empty", -1}}));
    EXPECT_EQ(items.begin()->first, 999); // ascending control id
}

// Within a section the last line for an id wins. LoadScreen merges into the screen tables: OTHER
// overwrites id 1 but leaves SCR's id 2, and the combo items of both screens add up to two.
TEST_P(LangScreen, SameIdLastWinsAcrossScreens) {
    Load({L"[SCR_STR]", L"S_1=first", L"S_1=second", L"S_2=kept", L"[OTHER_STR]", L"S_1=third",
          L"[OTHER_CMB]", L"C_5=a||1", L"[SCR_CMB]", L"C_5=b||2"});
    EXPECT_EQ(Text(m_, LangTable::ScreenStrings, 1), L"second");
    ASSERT_EQ(m_.LoadScreen(L"OTHER"), 0);
    EXPECT_EQ(Text(m_, LangTable::ScreenStrings, 1), L"third");
    EXPECT_EQ(Text(m_, LangTable::ScreenStrings, 2), L"kept");
    EXPECT_EQ(m_.ComboItems().count(5), 2u);
}

// Screen strings and combo texts whose whole value is a known common reference take that text,
// escapes already expanded (0x1A finds M_26). Malformed references, an unknown id such as 99 and
// references inside longer text stay literal.
TEST_P(LangScreen, ReferencesToCommonTexts) {
    Load({L"[CMN_STR]", L"S_12=Common twelve", L"S_3=]CMN_STR_12", L"[CMN_MSG]",
          L"M_5=Message five", L"M_26=Hex message\\nline two", L"[SCR_STR]", L"A_1=]CMN_STR_12",
          L"A_2=]CMN_MSG_5", L"A_3=]CMN_MSG_0x1A", L"A_4=]", L"A_5=]OTHER_5", L"A_6=]CMN_STR_A_5",
          L"A_7=]CMN_STR_99", L"A_8=text ]CMN_STR_12", L"[SCR_CMB]", L"C_9=]CMN_MSG_5||3"});
    struct Case {
        int id;
        const wchar_t* text;
    } cases[] = {
        {1, L"Common twelve"},
        {2, L"Message five"},
        {3, L"Hex message\r\nline two"},
        {4, L"]"},
        {5, L"]OTHER_5"},
        {6, L"]CMN_STR_A_5"},
        {7, L"]CMN_STR_99"},
        {8, L"text ]CMN_STR_12"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Text(m_, LangTable::ScreenStrings, c.id), c.text) << c.id;
    // Common sections are not resolved against each other.
    EXPECT_EQ(Text(m_, LangTable::CommonStrings, 3), L"]CMN_STR_12");
    EXPECT_EQ(m_.ComboItems().find(9)->second.text, L"Message five");
}

// Escapes are expanded in common messages, captions, screen messages and list-column texts alike.
TEST_P(LangScreen, EscapesInEverySection) {
    Load({L"[CMN_MSG]", L"M_1=one\\ntwo", L"[SCR_CAP]", L"C_1=a\\sb", L"[SCR_MSG]",
          L"M_1=col\\tcol", L"[SCR_LSTCTRL]", L"L_4=Head\\ser||0||10||0"});
    EXPECT_EQ(Text(m_, LangTable::CommonMessages, 1), L"one\r\ntwo");
    EXPECT_EQ(Text(m_, LangTable::Captions, 1), L"a b");
    EXPECT_EQ(Text(m_, LangTable::ScreenMessages, 1), L"col\tcol");
    EXPECT_EQ(m_.ListColumns().find(4)->second.text, L"Head er");
}

// Text beyond Latin and a surrogate pair come back unchanged from the UTF-16 file.
TEST_P(LangScreen, AnyScriptRoundTrips) {
    Load({L"[SCR_STR]", L"S_1=Drucker ausw\x00E4hlen", L"S_2=\x30D7\x30EA\x30F3\x30BF",
          L"S_3=\xD83D\xDDA8"});
    EXPECT_EQ(Text(m_, LangTable::ScreenStrings, 1), L"Drucker ausw\x00E4hlen");
    EXPECT_EQ(Text(m_, LangTable::ScreenStrings, 2), L"\x30D7\x30EA\x30F3\x30BF");
    EXPECT_EQ(Text(m_, LangTable::ScreenStrings, 3), L"\xD83D\xDDA8");
}

// The block starts at the given id and appends each following id with CR LF until the first
// missing one: 100 collects 100 to 102 and stops at 103. A missing start gives empty text, and
// starting at the int maximum ends there without wrapping.
TEST_P(LangScreen, MessageBlockStopsAtFirstGap) {
    Load({L"[SCR_MSG]", L"M_100=first", L"M_101=second", L"M_102=third", L"M_104=after gap",
          L"M_0x7FFFFFFF=last"});
    std::wstring out = L"old";
    m_.GetMessageBlock(100, out);
    EXPECT_EQ(out, L"first\r\nsecond\r\nthird\r\n");
    m_.GetMessageBlock(103, out);
    EXPECT_EQ(out, L"");
    m_.GetMessageBlock(0x7FFFFFFF, out);
    EXPECT_EQ(out, L"last\r\n");
}

// TextOr returns the default exactly where GetText answers -3.
TEST_P(LangScreen, GetTextEmptiesOutputAndDefaults) {
    Load({L"[SCR_MSG]", L"M_3=Found"});
    std::wstring out = L"previous";
    EXPECT_EQ(m_.GetText(LangTable::ScreenMessages, 4, out), -3);
    EXPECT_EQ(out, L"");
    EXPECT_EQ(m_.GetText(LangTable::ScreenMessages, 3, out), 0);
    EXPECT_EQ(out, L"Found");
    EXPECT_EQ(m_.TextOr(LangTable::ScreenMessages, 4, L"Default"), L"Default");
    EXPECT_EQ(m_.TextOr(LangTable::ScreenMessages, 3, L"Default"), L"Found");
}

// Sections are read through the profile reader at each screen load, never kept by the manager: a
// file changed while the utility runs gives the next load its new texts, and each language's file
// keeps its own texts across switches.
TEST(LangFileChanges, ChangedFileIsReadAgain) {
    LangFolder dir;
    const std::wstring file = dir.Write(0x0409, {L"[SCR_STR]", L"S_1=one"});
    kq::test::SetWrittenAgo(file, 3600);
    auto load = [&] {
        CLangResMgr m;
        EXPECT_EQ(m.SelectLanguage(dir.Path(), 0x0409, 0x0409), 2);
        EXPECT_EQ(m.LoadScreen(L"SCR"), 0);
        return Text(m, LangTable::ScreenStrings, 1);
    };
    ASSERT_EQ(load(), L"one");
    // Same size, another time.
    dir.Write(0x0409, {L"[SCR_STR]", L"S_1=two"});
    // Only the content and the write time differ from the first version; the load must still see
    // the new text.
    kq::test::SetWrittenAgo(file, 3500);
    EXPECT_EQ(load(), L"two");
    // Written moments ago: read as it is now, each time.
    dir.Write(0x0409, {L"[SCR_STR]", L"S_1=four"});
    EXPECT_EQ(load(), L"four");
    dir.Write(0x0409, {L"[SCR_STR]", L"S_1=five"});
    EXPECT_EQ(load(), L"five");
    // Read once, then gone between the selection and the load: nothing is served from memory.
    kq::test::SetWrittenAgo(file, 3600);
    ASSERT_EQ(load(), L"five");
    CLangResMgr m;
    ASSERT_EQ(m.SelectLanguage(dir.Path(), 0x0409, 0x0409), 2);
    ASSERT_TRUE(DeleteFileW(file.c_str()));
    // Selection needs the file but the screen load does not: it answers 0 and finds nothing.
    EXPECT_EQ(m.LoadScreen(L"SCR"), 0);
    EXPECT_EQ(Text(m, LangTable::ScreenStrings, 1), L"");
}

// References resolve against the file just selected, so the same "]CMN_STR_1" gives OK or Gut.
// Switching back and forth twice shows each selection starts from empty screen tables.
TEST(LangFileChanges, LanguageSwitchTakesTheOtherFilesTexts) {
    LangFolder dir;
    kq::test::SetWrittenAgo(
        dir.Write(0x0409, {L"[CMN_STR]", L"S_1=OK", L"[SCR_STR]", L"S_1=]CMN_STR_1", L"S_2=Port"}),
        3600);
    kq::test::SetWrittenAgo(
        dir.Write(0x0407, {L"[CMN_STR]", L"S_1=Gut", L"[SCR_STR]", L"S_1=]CMN_STR_1"}), 3600);
    CLangResMgr m;
    for (int id : {0x0409, 0x0407, 0x0409, 0x0407}) {
        ASSERT_EQ(m.SelectLanguage(dir.Path(), id, 0x0409), 2);
        ASSERT_EQ(m.LoadScreen(L"SCR"), 0);
        EXPECT_EQ(Text(m, LangTable::ScreenStrings, 1), id == 0x0409 ? L"OK" : L"Gut");
        // The German file has no id 2: nothing of the English screen stays behind.
        EXPECT_EQ(Text(m, LangTable::ScreenStrings, 2), id == 0x0409 ? L"Port" : L"");
    }
}

// CLocalizeManager starts at 0x0409 with no folder. PrepareScreen fails without a folder or with
// an empty or null screen name. Otherwise it selects the set language with 0x0409 as fallback,
// loads the screen and returns true even when the fallback was taken.
TEST(LocalizeManager, PrepareScreen) {
    LangFolder dir;
    dir.Write(0x0409, {L"[SCR_STR]", L"S_1=English"});
    dir.Write(0x0411, {L"[SCR_STR]", L"S_1=\x65E5\x672C\x8A9E"});
    CLocalizeManager lm;
    ILocalizeManager& i = lm;
    EXPECT_EQ(i.GetLanguage(), 0x0409);
    CLangResMgr m;
    EXPECT_FALSE(i.PrepareScreen(L"SCR", m)); // no folder yet
    lm.SetFolder(dir.Path());
    EXPECT_FALSE(i.PrepareScreen(L"", m));
    EXPECT_FALSE(i.PrepareScreen(nullptr, m));
    i.SetLanguage(0x0411);
    EXPECT_EQ(i.GetLanguage(), 0x0411);
    ASSERT_TRUE(i.PrepareScreen(L"SCR", m));
    EXPECT_EQ(m.LanguageId(), 0x0411);
    EXPECT_EQ(Text(m, LangTable::ScreenStrings, 1), L"\x65E5\x672C\x8A9E");
    i.SetLanguage(0x0407); // missing: falls back to English
    ASSERT_TRUE(i.PrepareScreen(L"SCR", m));
    EXPECT_EQ(m.LanguageId(), 0x0409);
    EXPECT_EQ(Text(m, LangTable::ScreenStrings, 1), L"English");
}
