#pragma once
// SETTING.INI and the printer settings file of settings-file mode, read into
// the application data record at start-up.

#include <functional>
#include <string>

namespace kq {

struct AppData;

// LANGUAGE/LANGID (default "0409") into the language name and, read as
// hexadecimal, the language id ("0409" gives 1033, text that is not
// hexadecimal gives 0).
void ReadLanguageSetting(const std::wstring& settingIni, AppData& data);

// The switches of the sections Font, IFSetting, Logo and Support.
void ReadFeatureSwitches(const std::wstring& settingIni, AppData& data);

// Screen messages 100 (interface list) and 101 (default interface) of
// "PORT_ADD_DLG"; an empty text when there is none.
using PortAddTexts = std::function<std::wstring(int messageId)>;

// The language file's texts, in the record's language (fallback 0x0409).
// The file is read at the first call only.
PortAddTexts LanguageFilePortAddTexts(const std::wstring& langFolder, int languageId);

// SupportCommIF of SETTING.INI into the five interface types and the default
// interface type; when the first type is missing (or the path is empty) the
// Port section of AppInfo.ini, and then the texts, are taken instead.
void ReadSupportedInterfaces(const std::wstring& settingIni, const std::wstring& appInfoIni,
                             const PortAddTexts& texts, AppData& data);

// The printer settings file named by the switch mC. False, with the record
// untouched, when the path is empty or PrinterName is missing.
// queueGiven: the switch q carried a text.
bool ReadPrinterSettingsFile(const std::wstring& path, bool queueGiven, AppData& data);

} // namespace kq
