/*
 * Tests for the readers that fill the AppData record from SETTING.INI, AppInfo.ini, the language
 * file and a printer settings file. Each case writes its files as UTF-16 into a fresh temporary
 * folder, runs one reader on a new record and compares the fields it should set. Missing files and
 * keys fall back to defaults that the case tables spell out. Interface reading has an order of
 * sources, and the tables show which source wins.
 */
#include "app/app_settings.h"

#include "app/temp_folder.h"
#include "base/text.h"
#include "kq/app_data.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>

namespace {

using kqtest::TempFolder;
using kqtest::WriteUtf16File;

// Converting to UTF-8 lets gtest print mismatching wide texts readably.
std::string U8(const wchar_t* s) {
    return kq::WideToUtf8(s);
}

std::unique_ptr<kq::AppData> NewRecord() {
    return std::make_unique<kq::AppData>();
}

// LANGID is read as hexadecimal text. "0411" gives 0x0411 (1041), and no file or no key gives
// "0409" and 1033. A text that is not hexadecimal, "zz", is kept as the name with id 0.
TEST(Settings, LanguageIdIsTheHexadecimalText) {
    const struct {
        const wchar_t* file; // null: no SETTING.INI at all
        const char* name;
        int32_t id;
    } cases[] = {
        {nullptr, "0409", 1033},
        {L"[LANGUAGE]\r\nLANGID=0411\r\n", "0411", 0x0411},
        {L"[LANGUAGE]\r\nLANGID=zz\r\n", "zz", 0},
        {L"[LANGUAGE]\r\n", "0409", 1033},
    };
    for (const auto& c : cases) {
        TempFolder dir(L"lang");
        if (c.file) WriteUtf16File(dir.File(L"SETTING.INI"), c.file);
        auto data = NewRecord();
        kq::ReadLanguageSetting(dir.File(L"SETTING.INI"), *data);
        EXPECT_EQ(U8(data->langName), c.name);
        EXPECT_EQ(data->langId, c.id) << c.name;
    }
}

TEST(Settings, FeatureSwitchesAndTheirDefaults) {
    TempFolder dir(L"switch");
    const std::wstring ini = dir.File(L"SETTING.INI");
    auto data = NewRecord();
    // Presetting 9 shows that a missing file resets both fields to 0 rather than leaving them
    // alone.
    data->fontA = data->wmSupport = 9;
    kq::ReadFeatureSwitches(ini, *data);
    EXPECT_EQ(data->fontA, 0);
    EXPECT_EQ(data->wmSupport, 0);

    // Each key sits in its own section and gets a distinct value from 1 to 7, so a key mapped to
    // the wrong field shows up.
    WriteUtf16File(ini, L"[Font]\r\nEnableFontA=1\r\nEnableFontB=2\r\nEnableFlexibleFont=3\r\n"
                        L"[IFSetting]\r\nEnableIFSelect=4\r\nEnableBTSearch=5\r\n"
                        L"[Logo]\r\nAutoKeycodeNumbering=6\r\n[Support]\r\nWM=7\r\n");
    kq::ReadFeatureSwitches(ini, *data);
    EXPECT_EQ(data->fontA, 1);
    EXPECT_EQ(data->fontB, 2);
    EXPECT_EQ(data->flexibleFont, 3);
    EXPECT_EQ(data->ifSelectEnabled, 4);
    EXPECT_EQ(data->btSearch, 5);
    EXPECT_EQ(data->autoKeycodeNumbering, 6);
    EXPECT_EQ(data->wmSupport, 7);
}

using Types = std::array<int32_t, 5>;

// Copies the five interface slots into one array so a case compares them in a single expectation.
Types TypesOf(const kq::AppData& d) {
    return {d.commIfTypes[0], d.commIfTypes[1], d.commIfTypes[2], d.commIfTypes[3],
            d.commIfTypes[4]};
}

struct InterfaceCase {
    const char* name;
    const wchar_t* setting; // null: no SETTING.INI
    const wchar_t* appInfo; // null: no AppInfo.ini
    // The language file supplies a port list "1,3" (message 100) and a default 3 (message 101)
    // when the readers fall back to it.
    bool languageFile;      // PORT_ADD_DLG messages 100 = "1,3", 101 = "3"
    Types types;
    int32_t defaultType;
    bool textsAsked;
};

// Sources are tried in order: SETTING.INI's CommIFType_n keys, then AppInfo.ini's PortList and
// DefaultPort, then the language texts. Keys stop at the first missing number, so _1=0 with _3=2
// gives only {0} and default -1. Unused slots are -1. With no keys, DefaultIFType=4 is ignored in
// favour of DefaultPort=2. The texts are asked only when AppInfo.ini lacks a list or a default. A
// non-numeric DefaultPort gives 0 without asking, and nothing anywhere gives default 0.
const InterfaceCase kInterfaceCases[] = {
    {"keys 1 and 3",
     L"[SupportCommIF]\r\nCommIFType_1=1\r\nCommIFType_2=3\r\nDefaultIFType=3\r\n",
     L"[Port]\r\nPortList=0,1\r\nDefaultPort=1\r\n",
     true,
     {1, 3, -1, -1, -1},
     3,
     false},
    {"keys stop at the first gap",
     L"[SupportCommIF]\r\nCommIFType_1=0\r\nCommIFType_3=2\r\n",
     nullptr,
     true,
     {0, -1, -1, -1, -1},
     -1,
     false},
    {"all five keys",
     L"[SupportCommIF]\r\nCommIFType_1=4\r\nCommIFType_2=3\r\nCommIFType_3=2\r\n"
     L"CommIFType_4=1\r\nCommIFType_5=0\r\nDefaultIFType=0\r\n",
     nullptr,
     false,
     {4, 3, 2, 1, 0},
     0,
     false},
    {"port list of AppInfo.ini",
     L"[SupportCommIF]\r\nDefaultIFType=4\r\n",
     L"[Port]\r\nPortList=1,2,4\r\nDefaultPort=2\r\n",
     true,
     {1, 2, 4, -1, -1},
     2,
     false},
    {"language file when AppInfo.ini has no list",
     nullptr,
     L"[common]\r\nModelName=X\r\n",
     true,
     {1, 3, -1, -1, -1},
     3,
     true},
    {"list from AppInfo.ini, default from the language file",
     nullptr,
     L"[Port]\r\nPortList=0,2\r\n",
     true,
     {0, 2, -1, -1, -1},
     3,
     true},
    {"nothing anywhere", nullptr, nullptr, false, {-1, -1, -1, -1, -1}, 0, true},
    {"default that is no number",
     nullptr,
     L"[Port]\r\nPortList=2\r\nDefaultPort=usb\r\n",
     false,
     {2, -1, -1, -1, -1},
     0,
     false},
};

TEST(Settings, SupportedInterfacesWithAndWithoutFallback) {
    for (const InterfaceCase& c : kInterfaceCases) {
        SCOPED_TRACE(c.name);
        TempFolder dir(L"ifs");
        if (c.setting) WriteUtf16File(dir.File(L"SETTING.INI"), c.setting);
        if (c.appInfo) WriteUtf16File(dir.File(L"AppInfo.ini"), c.appInfo);
        if (c.languageFile)
            WriteUtf16File(dir.File(L"LANG\\0409.DAT"),
                           L"[PORT_ADD_DLG_MSG]\r\nMSG_100=1,3\r\nMSG_101=3\r\n");
        bool asked = false;
        // Only 0409.DAT is written, yet the cases expect the fallback texts for id 0x0411, so the
        // lookup must reach that file.
        const kq::PortAddTexts real = kq::LanguageFilePortAddTexts(dir.File(L"LANG"), 0x0411);
        // Wraps the real texts only to record whether the reader asked for any.
        const kq::PortAddTexts texts = [&](int id) {
            asked = true;
            return real(id);
        };
        auto data = NewRecord();
        kq::ReadSupportedInterfaces(dir.File(L"SETTING.INI"), dir.File(L"AppInfo.ini"), texts,
                                    *data);
        EXPECT_EQ(TypesOf(*data), c.types);
        EXPECT_EQ(data->defaultIfType, c.defaultType);
        EXPECT_EQ(asked, c.textsAsked);
    }
}

TEST(Settings, EmptySettingPathGoesStraightToTheFallback) {
    TempFolder dir(L"ifs0");
    WriteUtf16File(dir.File(L"AppInfo.ini"), L"[Port]\r\nPortList=3\r\nDefaultPort=3\r\n");
    auto data = NewRecord();
    // An empty SETTING.INI path skips straight to AppInfo.ini, which here has both list and
    // default, so the null texts are never called.
    kq::ReadSupportedInterfaces(L"", dir.File(L"AppInfo.ini"), nullptr, *data);
    EXPECT_EQ(TypesOf(*data), (Types{3, -1, -1, -1, -1}));
    EXPECT_EQ(data->defaultIfType, 3);
}

// DeviceID is dot-separated numbers that go into deviceId in order.
const wchar_t kPrinterFile[] = L"[PrinterInfo]\r\nPrinterName=KQ-R80 \u65e5\r\nDeviceID=2.1.30\r\n"
                               L"[FilePath]\r\nPath=C:\\data\\logo.bmp\r\n"
                               L"[DeviceSpec]\r\nResolution=203\r\nPaperWidth=576\r\n"
                               L"PaperSize=3\r\nColumnCompatibleMode=1\r\nVariableContrast=2\r\n"
                               L"NVBitImage=0\r\n";

TEST(Settings, PrinterSettingsFileFillsTheRecord) {
    TempFolder dir(L"prn");
    WriteUtf16File(dir.File(L"printer.ini"), kPrinterFile);
    auto data = NewRecord();
    // Setting portText beforehand shows that a successful read clears it.
    data->portText[0] = L'X';
    ASSERT_TRUE(kq::ReadPrinterSettingsFile(dir.File(L"printer.ini"), false, *data));
    EXPECT_EQ(U8(data->printerName), U8(L"KQ-R80 \u65e5"));
    EXPECT_EQ(U8(data->filePath), "C:\\data\\logo.bmp");
    // "2.1.30" fills the first three entries; the fourth stays 0.
    EXPECT_EQ(data->deviceId[0], 2);
    EXPECT_EQ(data->deviceId[1], 1);
    EXPECT_EQ(data->deviceId[2], 30);
    EXPECT_EQ(data->deviceId[3], 0);
    EXPECT_EQ(data->resolution, 203);
    EXPECT_EQ(data->paperWidth, 576);
    EXPECT_EQ(data->paperSize, 3);
    EXPECT_EQ(data->columnCompatible, 1);
    EXPECT_EQ(data->variableContrast, 2);
    EXPECT_EQ(data->nvBitImage, 0);
    // The read sets startMode and ifSelect to 5 when its flag is false; with the flag true,
    // ifSelect becomes 1.
    EXPECT_EQ(data->startMode, 5);
    EXPECT_EQ(data->ifSelect, 5);
    EXPECT_EQ(data->portText[0], L'\0');

    ASSERT_TRUE(kq::ReadPrinterSettingsFile(dir.File(L"printer.ini"), true, *data));
    EXPECT_EQ(data->ifSelect, 1);
}

TEST(Settings, PrinterSettingsDefaultsAndClamps) {
    const struct {
        const wchar_t* deviceSpec;
        // A missing DeviceSpec key gives resolution 180, width 512, size 6 and NVBitImage 1. A
        // zero or negative width or size is replaced by its default, while 1 is kept. The
        // twelve-number DeviceID puts 10 in deviceId[9] and leaves reservedDev 0.
        int32_t resolution, width, size, nv;
    } cases[] = {
        {L"", 180, 512, 6, 1},
        {L"PaperWidth=0\r\nPaperSize=-3\r\n", 180, 512, 6, 1},
        {L"PaperWidth=-1\r\nPaperSize=0\r\n", 180, 512, 6, 1},
        {L"PaperWidth=1\r\nPaperSize=1\r\n", 180, 1, 1, 1},
    };
    for (const auto& c : cases) {
        TempFolder dir(L"clamp");
        WriteUtf16File(dir.File(L"p.ini"), std::wstring(L"[PrinterInfo]\r\nPrinterName=P\r\n"
                                                        L"DeviceID=1.2.3.4.5.6.7.8.9.10.11.12\r\n"
                                                        L"[DeviceSpec]\r\n") +
                                               c.deviceSpec);
        auto data = NewRecord();
        ASSERT_TRUE(kq::ReadPrinterSettingsFile(dir.File(L"p.ini"), false, *data));
        EXPECT_EQ(data->resolution, c.resolution);
        EXPECT_EQ(data->paperWidth, c.width) << U8(c.deviceSpec);
        EXPECT_EQ(data->paperSize, c.size) << U8(c.deviceSpec);
        EXPECT_EQ(data->nvBitImage, c.nv);
        EXPECT_EQ(data->deviceId[9], 10);
        EXPECT_EQ(data->reservedDev, 0); // the eleventh number goes nowhere
    }
}

// A file without PrinterName, a missing file and an empty path all return false and leave every
// field as preset, portText included.
TEST(Settings, PrinterSettingsFileWithoutPrinterNameChangesNothing) {
    TempFolder dir(L"noname");
    WriteUtf16File(dir.File(L"p.ini"), L"[PrinterInfo]\r\nDeviceID=7.7\r\n"
                                       L"[DeviceSpec]\r\nPaperWidth=300\r\n");
    for (const std::wstring& path :
         {dir.File(L"p.ini"), dir.File(L"missing.ini"), std::wstring()}) {
        auto data = NewRecord();
        data->paperWidth = 11;
        data->startMode = 3;
        data->portText[0] = L'X';
        EXPECT_FALSE(kq::ReadPrinterSettingsFile(path, true, *data));
        EXPECT_EQ(data->paperWidth, 11);
        EXPECT_EQ(data->deviceId[0], 0);
        EXPECT_EQ(data->startMode, 3);
        EXPECT_EQ(data->portText[0], L'X');
    }
}

} // namespace
