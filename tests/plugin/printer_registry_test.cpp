// PrinterSetting.INI: what a file may announce (COUNT, Dir), and how the
// registry is written back: whole, in UTF-16, and reported when it fails.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/win_handles.h"
#include "plugin/plugin_data_mgr.h"
#include "plugin/plugin_fixture.h"
#include "plugin/printer_registry_rules.h"

using namespace kq;
using namespace kq::test;

namespace {

// A profile file as the utility writes it: UTF-16LE with a byte-order mark.
void WriteIni(const fs::path& p, const std::wstring& text) {
    // The file starts with the UTF-16LE byte-order mark FF FE, and each 16-bit character follows
    // low byte first: L'C' (0x0043) becomes 43 00.
    std::vector<uint8_t> bytes = {0xFF, 0xFE};
    for (wchar_t c : text) {
        bytes.push_back(static_cast<uint8_t>(c & 0xFF));
        bytes.push_back(static_cast<uint8_t>(c >> 8));
    }
    WriteAll(p, bytes);
}

// Reads one key through the Windows profile API. An absent section or key gives the empty default,
// and values longer than the 260-character buffer come back cut short.
std::wstring Profile(const fs::path& file, const wchar_t* section, const wchar_t* key) {
    wchar_t buf[260] = {};
    ::GetPrivateProfileStringW(section, key, L"", buf, 260, file.c_str());
    return buf;
}

// Leading blanks and '+' are accepted, and reading stops at the first non-digit ("12abc" gives
// 12). A negative or unreadable count gives 0. Anything above 1000 gives 1000, even when it
// overflows 32 bits or has leading zeros.
TEST(RegistryRules, PrinterCount) {
    struct Case {
        const wchar_t* text;
        int32_t count;
    };
    const Case cases[] = {
        {L"", 0},
        {L"3", 3},
        {L" \t12", 12},
        {L"+7", 7},
        {L"12abc", 12},
        {L"abc", 0},
        {L"-4", 0},
        {L"-99999999999", 0},
        {L"1000", 1000},
        {L"1001", 1000},
        {L"4294967295", 1000}, // what an unsigned read of -1 would give
        {L"99999999999999999999999", 1000},
        {L"0001000", 1000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(printer_registry::PrinterCount(c.text), c.count) << c.text;
}

// Names in any script pass. A name fails if it is empty, made only of dots, or ends in a dot or
// space. It also fails if it holds a path separator, a drive or stream colon, a wildcard, a tab,
// or one of < > | ".
TEST(RegistryRules, FolderNames) {
    struct Case {
        const wchar_t* dir;
        bool safe;
    };
    const Case cases[] = {
        {L"PORT_0", true},
        {L"PORT_999", true},
        {L"Kasse 2", true},
        {L"\u30D7\u30EA\u30F3\u30BF", true}, // any script
        {L"", false},
        {L".", false},
        {L"..", false},
        {L"...", false},
        {L"PORT_0.", false}, // Windows drops the dot: another name than the one written
        {L"PORT_0 ", false},
        {L"..\\..\\Windows", false},
        {L"../etc", false},
        {L"PORT_0\\sub", false},
        {L"C:", false},
        {L"C:\\Windows", false},
        {L"\\\\server\\share", false},
        {L"PORT_0:stream", false},
        {L"PORT_*", false},
        {L"a?b", false},
        {L"a\tb", false},
        {L"a<b>", false},
        {L"a|b", false},
        {L"\"quoted\"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(printer_registry::IsSafeFolderName(c.dir), c.safe) << c.dir;
}

// COUNT=1500 is held to the bound, so all four sections are read. Only PORT_0 and PORT_3 carry a
// Dir that passes the folder-name rule. The load answers with the number of printers accepted.
TEST(PrinterRegistry, ReadsAtMostTheBoundAndOnlyFoldersInsideTheWorkFolder) {
    TempDir work;
    WriteIni(work.Path() / L"PrinterSetting.INI",
             L"[INFO]\r\nCOUNT=1500\r\n"
             L"[PORT_0]\r\nDeviceName=KQ-R80\r\nPortName=ZSDPRT001\r\nDir=PORT_0\r\n"
             L"[PORT_1]\r\nDeviceName=Evil\r\nPortName=COM1\r\nDir=..\\..\\Windows\r\n"
             L"[PORT_2]\r\nDeviceName=Other\r\nPortName=COM2\r\nDir=C:\\Temp\r\n"
             L"[PORT_3]\r\nDeviceName=KQ-R58\r\nPortName=ZSDPRT002\r\nDir=PORT_3\r\n");
    CPluginDataMgr m;
    EXPECT_EQ(m.LoadPrinterRegistry(work.Str(), work.Str()), 2);
    // A setting file's path is the work folder, then the entry's Dir, then
    // "<DeviceName>_Setting.DAT".
    EXPECT_EQ(m.GetSettingFile(L"KQ-R80", L"ZSDPRT001"),
              work.Str() + L"\\PORT_0\\KQ-R80_Setting.DAT");
    EXPECT_EQ(m.GetSettingFile(L"KQ-R58", L"ZSDPRT002"),
              work.Str() + L"\\PORT_3\\KQ-R58_Setting.DAT");
    // Refused entries are not registered, so looking them up by device and port gives an empty
    // path.
    EXPECT_EQ(m.GetSettingFile(L"Evil", L"COM1"), L"");
    EXPECT_EQ(m.GetSettingFile(L"Other", L"COM2"), L"");
    // Counts entries whose settingFile lacks the prefix "<work>\PORT_". Calling rfind at position
    // 0 tests only for a prefix.
    const auto outside =
        std::count_if(m.Printers().begin(), m.Printers().end(), [&](const PrinterEntry& e) {
            return e.settingFile.rfind(work.Str() + L"\\PORT_", 0) != 0;
        });
    EXPECT_EQ(outside, 0);
}

TEST(PrinterRegistry, NoPrinterBeyondTheBound) {
    TempDir work;
    CPluginDataMgr m;
    // Fills the list to kMaxPrinters, which the next line checks is 1000. One more AddPrinter is
    // then dropped.
    for (int i = 0; i < printer_registry::kMaxPrinters; ++i)
        m.AddPrinter(work.Str(), L"KQ-R80", L"COM" + std::to_wstring(i));
    ASSERT_EQ(m.Printers().size(), 1000u);
    m.AddPrinter(work.Str(), L"KQ-R80", L"one too many");
    EXPECT_EQ(m.Printers().size(), 1000u);
    EXPECT_EQ(m.GetSettingFile(L"KQ-R80", L"one too many"), L"");
}

TEST(PrinterRegistry, NewPrinterNeverSharesAnotherOnesFolder) {
    TempDir work;
    // Edited by hand, or left so by a refused entry: PORT_1 is already taken.
    WriteIni(work.Path() / L"PrinterSetting.INI",
             L"[INFO]\r\nCOUNT=1\r\n"
             L"[PORT_0]\r\nDeviceName=KQ-R80\r\nPortName=COM1\r\nDir=PORT_1\r\n");
    CPluginDataMgr m;
    ASSERT_EQ(m.LoadPrinterRegistry(work.Str(), work.Str()), 1);
    m.AddPrinter(work.Str(), L"KQ-R80", L"COM2");
    ASSERT_EQ(m.Printers().size(), 2u);
    // The new printer must get a folder other than PORT_1, and so a setting file of its own.
    EXPECT_NE(m.Printers()[1].dir, L"PORT_1");
    EXPECT_NE(m.GetSettingFile(L"KQ-R80", L"COM2"), m.GetSettingFile(L"KQ-R80", L"COM1"));
}

TEST(PrinterRegistry, SavedWholeAsUtf16SoThatAnyScriptSurvives) {
    TempDir work;
    const fs::path ini = work.Path() / L"PrinterSetting.INI";
    // An older, longer registry: what it held beyond the saved printers goes.
    WriteIni(ini,
             L"[INFO]\r\nCOUNT=8\r\n[PORT_7]\r\nDeviceName=Old\r\nPortName=COM9\r\nDir=PORT_7\r\n");
    const std::wstring japanese = L"\u30EC\u30B7\u30FC\u30C8";    // katakana
    const std::wstring greek = L"\u0395\u03BA\u03C4\u03C5\u03C0"; // Greek
    CPluginDataMgr m;
    m.AddPrinter(work.Str(), japanese, L"ZSDPRT001");
    m.AddPrinter(work.Str(), greek, L"\u0398\u03CD\u03C1\u03B1 1");
    // The save answers with the number of printers written.
    EXPECT_EQ(m.SavePrinterRegistry(work.Str()), 2);

    const auto bytes = ReadAll(ini);
    ASSERT_GE(bytes.size(), 2u);
    // The byte-order mark lets the profile API keep the katakana and Greek names that an ANSI code
    // page might not hold.
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0xFE);
    EXPECT_EQ(Profile(ini, L"INFO", L"COUNT"), L"2");
    EXPECT_EQ(Profile(ini, L"PORT_7", L"DeviceName"), L"");

    CPluginDataMgr again;
    ASSERT_EQ(again.LoadPrinterRegistry(work.Str(), work.Str()), 2);
    EXPECT_EQ(again.Printers()[0].deviceName, japanese);
    EXPECT_EQ(again.Printers()[1].deviceName, greek);
    EXPECT_EQ(again.Printers()[1].portName, L"\u0398\u03CD\u03C1\u03B1 1");
    // Folders follow position in the list, so the second printer lands in PORT_1.
    EXPECT_EQ(again.GetSettingFile(greek, L"\u0398\u03CD\u03C1\u03B1 1"),
              work.Str() + L"\\PORT_1\\" + greek + L"_Setting.DAT");
    // No temporary file is left behind.
    int files = 0;
    // Only PrinterSetting.INI may remain as a regular file. A leftover temporary file from the
    // save would raise the count.
    for (const auto& e : fs::directory_iterator(work.Path()))
        files += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1);
}

TEST(PrinterRegistry, FailedSaveIsReportedAndTraced) {
    TempDir work;
    CPluginDataMgr m;
    m.AddPrinter(work.Str(), L"KQ-R80", L"ZSDPRT001");
    const std::wstring missing = work.Str() + L"\\gone";
    TraceWatch trace;
    // Saving into a folder that does not exist answers negative and does not create the folder. It
    // must also leave a trace line that begins "T CPluginDataMgr::SavePrinterRegistry".
    EXPECT_LT(m.SavePrinterRegistry(missing), 0);
    EXPECT_FALSE(fs::exists(missing));
    const auto lines = trace.Lines();
    EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                           [](const std::string& l) {
                               return l.rfind("T CPluginDataMgr::SavePrinterRegistry", 0) == 0;
                           }),
              lines.end());

    // A registry that cannot be replaced stays as it was.
    const fs::path ini = work.Path() / L"PrinterSetting.INI";
    WriteIni(ini, L"[INFO]\r\nCOUNT=0\r\n");
    const auto before = ReadAll(ini);
    {
        // Held open by another program that lets nobody replace it.
        FileHandle held(::CreateFileW(ini.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(held);
        // The handle shares reading only, so the registry cannot be replaced while it is open. The
        // save must fail without changing the old bytes.
        EXPECT_LT(m.SavePrinterRegistry(work.Str()), 0);
    }
    EXPECT_EQ(ReadAll(ini), before);
    int files = 0;
    for (const auto& e : fs::directory_iterator(work.Path()))
        files += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1); // no temporary file left behind

    // With no printer nothing is written, and that is no failure.
    CPluginDataMgr empty;
    // With no printer nothing is written, so even the missing folder gives 0 rather than a
    // failure.
    EXPECT_EQ(empty.SavePrinterRegistry(missing), 0);
}

} // namespace
