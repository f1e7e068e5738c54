/*
 * Reads SETTING.INI, AppInfo.ini and the printer settings file of settings-file mode into AppData,
 * and each reader fills its own group of fields. Text keys are read into a 260-character buffer.
 * Numeric keys go through GetPrivateProfileIntW with a fallback for each key. Interface types are
 * taken from SETTING.INI first, then from the Port section of AppInfo.ini, and last from the
 * language file's PORT_ADD_DLG texts. A closure loads those texts on first use, so the language
 * file is opened only when both files lack the keys.
 */
#include "app/app_settings.h"

#include "app/settings_parse.h"
#include "base/bounded.h"
#include "kq/app_data.h"
#include "lang/lang_res_mgr.h"

#include <windows.h>

#include <cwchar>
#include <memory>

namespace kq {

namespace {

constexpr DWORD kTextLen = 260;

std::wstring ReadText(const std::wstring& file, const wchar_t* section, const wchar_t* key,
                      const wchar_t* fallback = L"") {
    wchar_t text[kTextLen] = {};
    GetPrivateProfileStringW(section, key, fallback, text, kTextLen, file.c_str());
    return text;
}

int32_t ReadInt(const std::wstring& file, const wchar_t* section, const wchar_t* key,
                int32_t fallback) {
    // A fallback of -1 survives the round trip through UINT, because the cast back to int32_t
    // gives -1 again.
    return static_cast<int32_t>(GetPrivateProfileIntW(section, key, fallback, file.c_str()));
}

} // namespace

void ReadLanguageSetting(const std::wstring& settingIni, AppData& data) {
    const std::wstring name = ReadText(settingIni, L"LANGUAGE", L"LANGID", L"0409");
    CopyBounded(data.langName, std::wstring_view(name));
    // wcstol stops at the first character that is not hexadecimal, so "040Z" gives 0x40, which is
    // 64.
    data.langId = static_cast<int32_t>(std::wcstol(name.c_str(), nullptr, 16));
}

void ReadFeatureSwitches(const std::wstring& settingIni, AppData& data) {
    data.fontA = ReadInt(settingIni, L"Font", L"EnableFontA", 0);
    data.fontB = ReadInt(settingIni, L"Font", L"EnableFontB", 0);
    data.flexibleFont = ReadInt(settingIni, L"Font", L"EnableFlexibleFont", 0);
    data.ifSelectEnabled = ReadInt(settingIni, L"IFSetting", L"EnableIFSelect", 0);
    data.btSearch = ReadInt(settingIni, L"IFSetting", L"EnableBTSearch", 0);
    data.autoKeycodeNumbering = ReadInt(settingIni, L"Logo", L"AutoKeycodeNumbering", 0);
    data.wmSupport = ReadInt(settingIni, L"Support", L"WM", 0);
}

PortAddTexts LanguageFilePortAddTexts(const std::wstring& langFolder, int languageId) {
    // The manager and the flag are shared, so every copy of the returned function sees the same
    // loaded state and tables.
    auto manager = std::make_shared<CLangResMgr>();
    auto loaded = std::make_shared<bool>(false);
    return [=](int messageId) {
        if (!*loaded) {
            *loaded = true;
            if (manager->SelectLanguage(langFolder, languageId, CLangResMgr::kEnglishUs) >= 0)
                manager->LoadScreen(L"PORT_ADD_DLG");
        }
        return manager->TextOr(LangTable::ScreenMessages, messageId);
    };
}

void ReadSupportedInterfaces(const std::wstring& settingIni, const std::wstring& appInfoIni,
                             const PortAddTexts& texts, AppData& data) {
    // All five slots start at -1 and the default at 2. Both are therefore set even when
    // SETTING.INI is not named.
    for (int32_t& type : data.commIfTypes)
        type = -1;
    data.defaultIfType = 2;
    if (!settingIni.empty()) {
        // CommIFType_1 to CommIFType_5 are read in order, and the first missing key ends the list.
        // For example, if 1 and 2 are present and 3 is missing, slots 3 to 5 stay at -1 even when
        // CommIFType_4 exists.
        for (int n = 1; n <= 5; ++n) {
            wchar_t key[16];
            std::swprintf(key, 16, L"CommIFType_%d", n);
            const int32_t type = ReadInt(settingIni, L"SupportCommIF", key, -1);
            if (type == -1) break;
            data.commIfTypes[n - 1] = type;
        }
        data.defaultIfType = ReadInt(settingIni, L"SupportCommIF", L"DefaultIFType", -1);
        // A first slot filled from SETTING.INI means the Port section and the language texts are
        // never read.
        if (data.commIfTypes[0] != -1) return;
    }

    std::wstring list = ReadText(appInfoIni, L"Port", L"PortList");
    if (list.empty() && texts) list = texts(100);
    // Slots beyond the parsed list keep the -1 set above.
    const auto types = ParseInterfaceList<wchar_t>(list);
    for (std::size_t i = 0; i < types.size(); ++i)
        data.commIfTypes[i] = types[i];

    std::wstring fallback = ReadText(appInfoIni, L"Port", L"DefaultPort");
    if (fallback.empty() && texts) fallback = texts(101);
    // The default read from SETTING.INI is replaced here whenever the fallback path is taken.
    data.defaultIfType = ParseDecimal<wchar_t>(fallback);
}

bool ReadPrinterSettingsFile(const std::wstring& path, bool queueGiven, AppData& data) {
    if (path.empty()) return false;
    const wchar_t* file = path.c_str();
    const std::wstring printerName = ReadText(path, L"PrinterInfo", L"PrinterName");
    if (printerName.empty()) return false;
    const std::wstring filePath = ReadText(path, L"FilePath", L"Path");
    // Every value is read into a local before the record is written, so the early returns above
    // leave the record as it was.
    const auto deviceId = ParseDeviceId<wchar_t>(ReadText(path, L"PrinterInfo", L"DeviceID"));

    CopyBounded(data.printerName, std::wstring_view(printerName));
    CopyBounded(data.filePath, std::wstring_view(filePath));
    for (std::size_t i = 0; i < deviceId.size(); ++i)
        data.deviceId[i] = deviceId[i];
    data.resolution = ReadInt(file, L"DeviceSpec", L"Resolution", 180);
    data.paperWidth = ReadInt(file, L"DeviceSpec", L"PaperWidth", 512);
    data.paperSize = ReadInt(file, L"DeviceSpec", L"PaperSize", 6);
    data.columnCompatible = ReadInt(file, L"DeviceSpec", L"ColumnCompatibleMode", 0);
    data.variableContrast = ReadInt(file, L"DeviceSpec", L"VariableContrast", 0);
    data.nvBitImage = ReadInt(file, L"DeviceSpec", L"NVBitImage", 1);
    // The start mode is set here because InitBeforePrinter does not copy the command line into the
    // record in this mode.
    data.startMode = 5;
    // A zero or negative value in the file falls back to the same 512 and 6 as a missing key.
    if (data.paperWidth <= 0) data.paperWidth = 512;
    if (data.paperSize <= 0) data.paperSize = 6;
    // The selection is 1 when the q switch carried a queue name and 5 otherwise.
    data.ifSelect = queueGiven ? 1 : 5;
    data.portText[0] = L'\0';
    return true;
}

} // namespace kq
