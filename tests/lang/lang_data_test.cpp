// The shipped language files: both load, hold the same keys, and carry the
// texts that the windows rely on.
#include "lang/lang_line.h"
#include "lang/lang_res_mgr.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// Takes the running test binary's full path, cuts it at the last backslash to get its folder, then
// goes one folder up into dist\LANG, so the binary must sit one level below the folder holding
// dist.
std::wstring LangFolder() {
    wchar_t exe[MAX_PATH];
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    std::wstring dir(exe);
    dir.resize(dir.rfind(L'\\'));
    return dir + L"\\..\\dist\\LANG";
}

// The file name comes from CLangResMgr for the language id; the tests use 0x0409 for English and
// 0x0407 for German.
std::wstring FileOf(int id) {
    return LangFolder() + L"\\" + CLangResMgr::LanguageFileName(id);
}

// GetPrivateProfileSectionNamesW returns the buffer size minus two when the names do not fit, so
// the loop doubles the buffer until the count plus two stays below its size; for example, 1022
// returned into 1024 triggers a retry with 2048.
std::vector<std::wstring> SectionNames(const std::wstring& file) {
    std::vector<wchar_t> buf(1024);
    DWORD n;
    while ((n = GetPrivateProfileSectionNamesW(buf.data(), static_cast<DWORD>(buf.size()),
                                               file.c_str())) +
               2 >=
           buf.size())
        buf.resize(buf.size() * 2);
    std::vector<std::wstring> names;
    // Only the first n characters returned by the call are handed to SplitLines.
    for (auto v : kq::lang::SplitLines(std::wstring_view(buf.data(), n)))
        names.emplace_back(v);
    return names;
}

// The suffix of a section's name sets how many parts each of its lines must have:
// "PRT_SELECT_DLG_CMB" needs 2 and a name ending in "_LSTCTRL" needs 4. The suffix must be
// strictly shorter than the name, so a section named just "_CMB" needs 1.
std::size_t FewestParts(const std::wstring& section) {
    auto ends = [&](std::wstring_view s) {
        return section.size() > s.size() &&
               section.compare(section.size() - s.size(), s.size(), s) == 0;
    };
    if (ends(L"_CMB")) return 2;
    if (ends(L"_LSTCTRL")) return 4;
    return 1;
}

// The "%" directives of a text, in order: a translation must keep them.
std::wstring Directives(std::wstring_view text) {
    std::wstring d;
    // Each '%' is kept together with the character after it, and that character is then skipped,
    // so "%%" counts as one pair. A lone '%' at the very end is dropped: "%d of %s%" gives "%d%s".
    for (std::size_t i = 0; i + 1 < text.size(); ++i)
        if (text[i] == L'%') d += text.substr(i, 2), ++i;
    return d;
}

// The directives key is "section|id", plus "|parts[1]" in multi-part sections. Screens are section
// names with their last "_suffix" cut off. Skipped holds each line ParseLine rejected, prefixed by
// its section.
struct FileKeys {
    std::map<std::wstring, std::wstring> directives; // section|id[|value] -> directives
    std::set<std::wstring> screens;
    std::vector<std::wstring> skipped;
};

FileKeys ReadKeys(int languageId) {
    FileKeys keys;
    const std::wstring file = FileOf(languageId);
    for (const std::wstring& section : SectionNames(file)) {
        std::wstring lines;
        // A failed read is reported but does not stop the scan; lines stays as ReadSection left
        // it.
        EXPECT_EQ(CLangResMgr::ReadSection(file, section, lines), 0) << section;
        const std::size_t fewest = FewestParts(section);
        // The two common sections name no screen. Every other section adds its name up to the last
        // underscore, so "PRT_SELECT_DLG_CMB" adds "PRT_SELECT_DLG"; a name without an underscore
        // is kept whole.
        if (section != L"CMN_STR" && section != L"CMN_MSG")
            keys.screens.insert(section.substr(0, section.rfind(L'_')));
        for (auto raw : kq::lang::SplitLines(lines)) {
            const auto line = kq::lang::ParseLine(raw, fewest);
            if (!line) {
                keys.skipped.emplace_back(section + L": " + std::wstring(raw));
                continue;
            }
            std::wstring key = section + L"|" + std::to_wstring(line->id);
            // Adding the second part lets an id repeat in combo and list sections with different
            // items and still give distinct keys.
            if (fewest > 1) key.append(L"|").append(line->parts[1]);
            // On a duplicate, emplace keeps the first entry's directives and reports false.
            const bool fresh = keys.directives.emplace(key, Directives(line->parts[0])).second;
            // Multi-valued sections may repeat an id, never the same item.
            EXPECT_TRUE(fresh) << "duplicate " << key;
        }
    }
    return keys;
}

} // namespace

// Both files must begin with the bytes FF FE, the UTF-16LE byte order mark.
TEST(LangData, FilesStartWithByteOrderMark) {
    for (int id : {0x0409, 0x0407}) {
        HANDLE h = CreateFileW(FileOf(id).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                               OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE) << id;
        unsigned char bom[2] = {};
        DWORD got = 0;
        ReadFile(h, bom, 2, &got, nullptr);
        CloseHandle(h);
        EXPECT_EQ(got, 2u);
        EXPECT_EQ(bom[0], 0xFF);
        EXPECT_EQ(bom[1], 0xFE);
    }
}

TEST(LangData, EnglishAndGermanHoldTheSameKeys) {
    const FileKeys en = ReadKeys(0x0409);
    const FileKeys de = ReadKeys(0x0407);
    // The failure message is streamed only when the expectation fails, so front() is called only
    // when skipped is non-empty.
    EXPECT_TRUE(en.skipped.empty()) << en.skipped.front();
    EXPECT_TRUE(de.skipped.empty()) << de.skipped.front();
    // More than 200 keys guards against both files being nearly empty and thus trivially equal.
    EXPECT_GT(en.directives.size(), 200u);
    // The check runs both ways: each English key must exist in German with identical directives,
    // and then each German key must exist in English.
    for (const auto& [key, directives] : en.directives) {
        const auto it = de.directives.find(key);
        if (it == de.directives.end()) {
            ADD_FAILURE() << "German lacks " << key;
            continue;
        }
        EXPECT_EQ(it->second, directives) << "format directives differ in " << key;
    }
    for (const auto& [key, directives] : de.directives)
        EXPECT_TRUE(en.directives.count(key)) << "English lacks " << key;
}

TEST(LangData, EveryScreenLoadsWithReferencesResolved) {
    const FileKeys en = ReadKeys(0x0409);
    const std::set<std::wstring> required = {
        L"KQ_UTILITY_APP",       L"MAIN_WINDOW",  L"MSG_CONFIRM_SAVE_FILE",
        L"PRT_SELECT_DLG",       L"PORT_ADD_DLG", L"SELECT_LANG_DLG",
        L"ADD_PORT_DLG",         L"PRT_STATUS",   L"DLG_ERR_CORR_MSG",
        L"PRINTER_SETTING_VIEW", L"MENU_ITEM",    L"PLUGIN_COMMON",
        L"UTIL_BATCH_SAVE_VIEW"};
    for (const auto& screen : required)
        EXPECT_TRUE(en.screens.count(screen)) << screen;
    // Both languages are checked against the screens found in the English file, using a fresh
    // manager per screen. English is the second id in every SelectLanguage call, and 2 is the
    // result each call must give.
    for (int id : {0x0409, 0x0407}) {
        for (const auto& screen : en.screens) {
            CLangResMgr m;
            ASSERT_EQ(m.SelectLanguage(LangFolder(), id, 0x0409), 2);
            ASSERT_EQ(m.LoadScreen(screen), 0);
            auto check = [&](const CLangInfoBase& e) {
                // An empty text fails, and so does a text still starting with ']', which this test
                // takes as a reference that was not resolved.
                EXPECT_FALSE(!e.text.empty() && e.text[0] == L']') << screen << L": " << e.key;
                EXPECT_FALSE(e.text.empty()) << screen << L": " << e.key;
            };
            // All five tables, the combo items and the list columns go through the same check.
            for (LangTable t :
                 {LangTable::Captions, LangTable::ScreenStrings, LangTable::ScreenMessages,
                  LangTable::CommonStrings, LangTable::CommonMessages})
                for (const auto& [tid, e] : m.Table(t))
                    check(e);
            for (const auto& [cid, e] : m.ComboItems())
                check(e);
            for (const auto& [cid, e] : m.ListColumns())
                check(e);
        }
    }
}

TEST(LangData, EnglishTextsTheWindowsQuote) {
    struct Case {
        const wchar_t* screen;
        LangTable table;
        int id;
        const wchar_t* text;
    } cases[] = {
        {L"PRT_SELECT_DLG", LangTable::ScreenMessages, 0,
         L"Please select the printer you want to setup."},
        {L"PRT_SELECT_DLG", LangTable::ScreenMessages, 1,
         L"Do you really want to delete the selected port?"},
        {L"PRT_SELECT_DLG", LangTable::ScreenStrings, 1, L"Serial"},
        {L"PRT_SELECT_DLG", LangTable::ScreenStrings, 2, L"Parallel"},
        {L"PRT_SELECT_DLG", LangTable::ScreenStrings, 3, L"USB"},
        {L"PRT_SELECT_DLG", LangTable::ScreenStrings, 4, L"NET"},
        {L"PRT_SELECT_DLG", LangTable::ScreenStrings, 5, L"Select"},
        {L"PRT_SELECT_DLG", LangTable::ScreenStrings, 6, L"Bluetooth"},
        {L"PRT_SELECT_DLG", LangTable::ScreenStrings, 98, L"Loading ..."},
        {L"PRT_SELECT_DLG", LangTable::ScreenStrings, 99, L"Loading ..."},
        {L"PRT_SELECT_DLG", LangTable::Captions, 1003, L"Add Port"},
        {L"PRT_SELECT_DLG", LangTable::Captions, 1004, L"Delete Port"},
        {L"PRT_SELECT_DLG", LangTable::Captions, 1018, L"Select Printer and Press [OK] Button."},
        {L"PRT_SELECT_DLG", LangTable::Captions, 1019,
         L"If the port to which the printer is connected is not listed, \r\nadd it by clicking "
         L"the Add Port button."},
        {L"PRT_SELECT_DLG", LangTable::Captions, 1026, L"Select Language"},
        {L"KQ_UTILITY_APP", LangTable::ScreenMessages, 4,
         L"Cannot launch the printer because it is in use by another application."},
        {L"MAIN_WINDOW", LangTable::ScreenStrings, 0, L"Communicating with the printer"},
        {L"PRT_STATUS", LangTable::ScreenStrings, 21, L"Unknown"},
        {L"PRT_STATUS", LangTable::ScreenStrings, 22, L"Port:"},
        {L"PRT_STATUS", LangTable::ScreenStrings, 28, L"Unknown"},
        {L"PRT_STATUS", LangTable::ScreenStrings, 100, L"Printer Name:"},
        {L"ADD_PORT_DLG", LangTable::ScreenStrings, 1, L"Serial"},
        {L"ADD_PORT_DLG", LangTable::ScreenStrings, 2, L"Parallel"},
        {L"ADD_PORT_DLG", LangTable::ScreenStrings, 3, L"USB"},
        {L"ADD_PORT_DLG", LangTable::ScreenStrings, 4, L"Network"},
        {L"ADD_PORT_DLG", LangTable::ScreenStrings, 5, L"Bluetooth"},
        {L"SELECT_LANG_DLG", LangTable::ScreenStrings, 0, L"Select Language"},
    };
    // Each case loads only its own screen into a new manager. Texts must match exactly, so entry
    // 1019 must expand to a real CR LF.
    for (const Case& c : cases) {
        CLangResMgr m;
        ASSERT_EQ(m.SelectLanguage(LangFolder(), 0x0409, 0x0409), 2);
        ASSERT_EQ(m.LoadScreen(c.screen), 0);
        std::wstring text;
        EXPECT_EQ(m.GetText(c.table, c.id, text), 0) << c.screen << L" " << c.id;
        EXPECT_EQ(text, c.text) << c.screen << L" " << c.id;
    }
}

TEST(LangData, FormatsAndListsTheCodeReads) {
    for (int id : {0x0409, 0x0407}) {
        CLangResMgr m;
        // The three screens are loaded into one manager, and the TextOr lookups below read from
        // what they loaded together.
        ASSERT_EQ(m.SelectLanguage(LangFolder(), id, 0x0409), 2);
        ASSERT_EQ(m.LoadScreen(L"PRT_SELECT_DLG"), 0);
        ASSERT_EQ(m.LoadScreen(L"PORT_ADD_DLG"), 0);
        ASSERT_EQ(m.LoadScreen(L"SELECT_LANG_DLG"), 0);
        // Message 3 must carry exactly one %s, message 100 must parse as five comma-separated
        // integers, and message 101 must read as 4.
        EXPECT_EQ(Directives(m.TextOr(LangTable::ScreenMessages, 3)), L"%s");
        int types[5] = {-1, -1, -1, -1, -1};
        EXPECT_EQ(swscanf(m.TextOr(LangTable::ScreenMessages, 100).c_str(), L"%d,%d,%d,%d,%d",
                          &types[0], &types[1], &types[2], &types[3], &types[4]),
                  5);
        EXPECT_EQ(_wtoi(m.TextOr(LangTable::ScreenMessages, 101).c_str()), 4);
        // Every language offered for selection is shipped.
        std::set<int> offered;
        // Combo id 1000 lists the selectable languages; equal_range gathers every item under that
        // id, and the item values must be exactly English and German, each with a file present.
        for (auto [it, end] = m.ComboItems().equal_range(1000); it != end; ++it)
            offered.insert(it->second.itemValue);
        EXPECT_EQ(offered, (std::set<int>{0x0409, 0x0407}));
        for (int lang : offered)
            EXPECT_NE(GetFileAttributesW(FileOf(lang).c_str()), INVALID_FILE_ATTRIBUTES);
        // Message blocks of the batch save view.
        CLangResMgr batch;
        // The batch save view gets its own manager. Its message block 110 must hold one %s, and
        // its string 120 must hold two.
        ASSERT_EQ(batch.SelectLanguage(LangFolder(), id, 0x0409), 2);
        ASSERT_EQ(batch.LoadScreen(L"UTIL_BATCH_SAVE_VIEW"), 0);
        std::wstring block;
        batch.GetMessageBlock(110, block);
        EXPECT_EQ(Directives(block), L"%s");
        EXPECT_EQ(Directives(batch.TextOr(LangTable::ScreenStrings, 120)), L"%s%s");
    }
}
