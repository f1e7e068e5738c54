/*
 * Writes the backup export's source file: model and printer name in SOURCE, then one section per
 * setting block with key=value for each entry. It is built under a .tmp name and moved over the
 * target only when every write succeeded; AnswerBackupSource copies the path into the caller's
 * buffer.
 */
#include "standins/plugins/memswitch/backup_source.h"

#include <algorithm>
#include <cwchar>

#include "base/bounded.h"
#include "base/profile.h"
#include "base/text.h"
#include "base/win_handles.h"
#include "standins/plugins/common/setting_values.h"

namespace kq::screens {

namespace {

// The section of one block: "key=value" of every entry the screen holds.
bool WriteBlockSection(IPluginDataMgr* data, int32_t blockId, const wchar_t* section,
                       const std::wstring& path) {
    // A block that is not registered adds no section and does not fail the file.
    if (!data || data->FindIndex(blockId) < 0) return true; // no such screen: no section
    SettingBlockImage image{};
    if (data->ReadBlock(blockId, &image, kSettingBlockSize) != kPluginDataOk) return false;
    // Clamped so a count beyond the array in the stored block cannot read past the entries.
    const uint32_t count = std::min<uint32_t>(image.count, kMaxSettingEntries);
    for (uint32_t i = 0; i < count; ++i) {
        const SettingEntry& e = image.entries[i];
        // Writes the screen's value, not the printer's, both in decimal.
        if (!::WritePrivateProfileStringW(section, std::to_wstring(e.key).c_str(),
                                          std::to_wstring(e.value).c_str(), path.c_str()))
            return false;
    }
    return true;
}

// An empty UTF-16 file, so the profile functions keep writing UTF-16.
bool CreateUnicodeFile(const std::wstring& path) {
    // No sharing and CREATE_ALWAYS, so a staging file left by an earlier failure is truncated.
    FileHandle f(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!f) return false;
    const unsigned char bom[] = {0xFF, 0xFE};
    DWORD put = 0;
    return ::WriteFile(f.get(), bom, sizeof bom, &put, nullptr) && put == sizeof bom;
}

} // namespace

std::wstring WriteBackupSource(const CPluginScreen& screen) {
    const AppData* record = screen.Record();
    if (!record) return {};
    std::wstring folder(FixedText(record->tempFolder));
    if (folder.empty()) return {};
    // Example: "C:\Temp" and "C:\Temp\" both give "C:\Temp\KQBackupSource.ini".
    if (folder.back() != L'\\') folder += L'\\';
    const std::wstring path = folder + kBackupSourceName;
    const std::wstring staging = path + L".tmp";
    bool ok = CreateUnicodeFile(staging);
    if (ok) {
        char model[128] = {};
        if (IModelInfo* info = screen.Model())
            info->GetValueByCode(model_code::kModelName, model, sizeof model, nullptr, 0);
        // The && chain stops at the first failed write; later sections are not written.
        ok = ::WritePrivateProfileStringW(L"SOURCE", L"Model", Utf8ToWide(model).c_str(),
                                          staging.c_str()) &&
             ::WritePrivateProfileStringW(L"SOURCE", L"Printer",
                                          std::wstring(FixedText(record->printerName)).c_str(),
                                          staging.c_str()) &&
             WriteBlockSection(screen.Data(), kMemorySwitchBlock, L"MEMORY_SWITCH", staging) &&
             WriteBlockSection(screen.Data(), kCustomizeBlock, L"CUSTOMIZE", staging);
        FlushProfile(staging);
    }
    if (ok)
        ok = ::MoveFileExW(staging.c_str(), path.c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
    // On any failure the staging file is removed and an earlier target file is left as it was.
    if (!ok) {
        ::DeleteFileW(staging.c_str());
        return {};
    }
    return path;
}

int32_t AnswerBackupSource(const CPluginScreen& screen, wchar_t* buffer) {
    if (!buffer) return kPluginNoBuffer;
    // Cleared first, so a 0 answer leaves the caller an empty string.
    std::fill(buffer, buffer + kBackupSourceChars, L'\0');
    const std::wstring path = WriteBackupSource(screen);
    // `>=` keeps one character for the terminating zero: a path of kBackupSourceChars-1 characters
    // fits.
    if (path.empty() || path.size() >= static_cast<std::size_t>(kBackupSourceChars)) return 0;
    std::copy(path.begin(), path.end(), buffer);
    return 1;
}

} // namespace kq::screens
