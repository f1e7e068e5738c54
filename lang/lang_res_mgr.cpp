/*
 * Picks one language's file in a folder and reads its profile sections into tables keyed by the
 * number after each key's last underscore. SelectLanguage empties every table and must succeed
 * before LoadScreen. LoadScreen reads the two common sections first and then the screen's five,
 * adding to whatever earlier screens left in the tables. Screen texts of the form "]CMN_STR_<n>"
 * or "]CMN_MSG_<n>" are replaced by the common text as they are stored. GetText, TextOr and
 * GetMessageBlock only read the tables.
 */
#include "lang/lang_res_mgr.h"

#include "base/profile.h"
#include "lang/lang_line.h"

#include <climits>
#include <cwchar>
#include <vector>

namespace {

bool FileExists(const std::wstring& path) {
    const DWORD attr = GetFileAttributesW(path.c_str());
    // A directory with the file's name does not count.
    return attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::wstring JoinPath(const std::wstring& folder, int languageId) {
    return folder + L"\\" + CLangResMgr::LanguageFileName(languageId);
}

} // namespace

std::wstring CLangResMgr::LanguageFileName(int languageId) {
    wchar_t name[32];
    // The id is written as at least four hex digits: 0x0409 gives "0409.DAT" and -1 gives
    // "FFFFFFFF.DAT".
    std::swprintf(name, 32, L"%04X.DAT", static_cast<unsigned>(languageId));
    return name;
}

void CLangResMgr::Clear() {
    loaded_ = false;
    commonStrings_.clear();
    commonMessages_.clear();
    captions_.clear();
    screenStrings_.clear();
    screenMessages_.clear();
    listColumns_.clear();
    comboItems_.clear();
}

int CLangResMgr::SelectLanguage(const std::wstring& folder, int languageId, int fallbackId) {
    Clear();
    if (folder.empty()) return -1;
    int result;
    int selected;
    if (FileExists(JoinPath(folder, languageId))) {
        selected = languageId;
        result = 2;
    } else if (FileExists(JoinPath(folder, fallbackId))) {
        selected = fallbackId;
        result = 1;
    } else {
        return -1;
    }
    // The selection is stored only on success; after a -1 the manager reports that nothing is
    // loaded.
    folder_ = folder;
    languageId_ = selected;
    fileName_ = LanguageFileName(selected);
    loaded_ = true;
    return result;
}

std::wstring CLangResMgr::FilePath() const {
    return loaded_ ? JoinPath(folder_, languageId_) : std::wstring();
}

int CLangResMgr::ReadSection(const std::wstring& path, const std::wstring& section,
                             std::wstring& out) {
    out.clear();
    if (path.empty() || section.empty()) return -3;
    // Each read parses the whole file: start with room for the whole file, so one read does.
    WIN32_FILE_ATTRIBUTE_DATA data{};
    // The size is the file's wide characters plus two for the terminators, so a 1000-byte file
    // gives 502. A size that cannot be read, or one of 32 MiB or more, passes 0.
    const DWORD fileChars = GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) &&
                                    data.nFileSizeHigh == 0 && data.nFileSizeLow < (1u << 25)
                                ? data.nFileSizeLow / sizeof(wchar_t) + 2
                                : 0;
    out = kq::ReadProfileList(
        [&](wchar_t* buffer, DWORD size) {
            return GetPrivateProfileSectionW(section.c_str(), buffer, size, path.c_str());
        },
        fileChars);
    // A missing section and an empty one both give -1.
    return out.empty() ? -1 : 0;
}

int CLangResMgr::LoadScreen(const std::wstring& screen) {
    if (screen.empty()) return -3;
    if (!loaded_) return -2;
    const std::wstring path = FilePath();
    struct Step {
        Section kind;
        std::wstring name;
    };
    // The common sections come first, so that references in the screen sections find their
    // targets.
    const Step steps[] = {
        {Section::CommonStr, L"CMN_STR"},         {Section::CommonMsg, L"CMN_MSG"},
        {Section::Cap, screen + L"_CAP"},         {Section::Cmb, screen + L"_CMB"},
        {Section::LstCtrl, screen + L"_LSTCTRL"}, {Section::Msg, screen + L"_MSG"},
        {Section::Str, screen + L"_STR"},
    };
    std::wstring lines;
    for (const Step& step : steps) {
        // A section that cannot be read is skipped, and the result is still 0.
        if (ReadSection(path, step.name, lines) == 0) FillSection(step.kind, lines);
    }
    return 0;
}

// The common text a reference names, or the text itself. Only screen sections
// are resolved, so the view stays valid while their lines are stored.
std::wstring_view CLangResMgr::ResolveReference(std::wstring_view text) const {
    const auto ref = kq::lang::ParseReference(text);
    if (!ref) return text;
    const EntryMap& table =
        ref->table == kq::lang::CommonTable::Strings ? commonStrings_ : commonMessages_;
    const auto it = table.find(ref->id);
    // An id the common table lacks leaves the text as written, like any other
    // reference that cannot be resolved.
    return it == table.end() ? text : it->second.text;
}

void CLangResMgr::FillSection(Section kind, const std::wstring& lines) {
    // Combo lines need a text and a value; list-column lines need a text, column, width and
    // alignment. Lines with fewer parts are dropped.
    const std::size_t fewest = kind == Section::Cmb ? 2 : kind == Section::LstCtrl ? 4 : 1;
    const bool common = kind == Section::CommonStr || kind == Section::CommonMsg;
    for (std::wstring_view raw : kq::lang::SplitLines(lines)) {
        auto line = kq::lang::ParseLine(raw, fewest);
        if (!line) continue;
        // Common texts are not resolved, so a reference inside a common section stays as written.
        std::wstring text =
            kq::lang::ExpandEscapes(common ? line->parts[0] : ResolveReference(line->parts[0]));
        std::wstring key(line->key);
        const auto& parts = line->parts;
        switch (kind) {
        case Section::Cmb:
            // The multimap keeps every line of an id, so several items can fill one combo box, in
            // file order.
            comboItems_.emplace(line->id,
                                CComboBoxResInfo(std::move(key), line->id, std::move(text),
                                                 kq::lang::ParseNumber(parts[1])));
            break;
        case Section::LstCtrl:
            // An empty number part becomes -1, so an empty width keeps the column's current width.
            listColumns_.emplace(line->id,
                                 CListCtrlResInfo(std::move(key), line->id, std::move(text),
                                                  kq::lang::ParseNumber(parts[1]),
                                                  kq::lang::ParseNumber(parts[2]),
                                                  kq::lang::ParseNumber(parts[3])));
            break;
        default: {
            EntryMap& table = kind == Section::CommonStr   ? commonStrings_
                              : kind == Section::CommonMsg ? commonMessages_
                              : kind == Section::Cap       ? captions_
                              : kind == Section::Msg       ? screenMessages_
                                                           : screenStrings_;
            // The last line with an id wins, also across screens.
            table.insert_or_assign(line->id,
                                   CLangInfoBase(std::move(key), line->id, std::move(text)));
            break;
        }
        }
    }
}

const CLangResMgr::EntryMap& CLangResMgr::Table(LangTable table) const {
    // Shares the switch in TableOf; the table is handed back only as const.
    return const_cast<CLangResMgr*>(this)->TableOf(table);
}

CLangResMgr::EntryMap& CLangResMgr::TableOf(LangTable table) {
    switch (table) {
    case LangTable::CommonStrings:
        return commonStrings_;
    case LangTable::CommonMessages:
        return commonMessages_;
    case LangTable::Captions:
        return captions_;
    case LangTable::ScreenStrings:
        return screenStrings_;
    case LangTable::ScreenMessages:
        // ScreenMessages, and any value outside the enum, reach the screen-message table.
        break;
    }
    return screenMessages_;
}

int CLangResMgr::GetText(LangTable table, int id, std::wstring& out) const {
    out.clear();
    const EntryMap& map = Table(table);
    const auto it = map.find(id);
    if (it == map.end()) return -3;
    out = it->second.text;
    return 0;
}

std::wstring CLangResMgr::TextOr(LangTable table, int id, std::wstring_view fallback) const {
    std::wstring text;
    // Only a missing id takes the fallback; a stored empty text is returned empty.
    if (GetText(table, id, text) != 0) text.assign(fallback);
    return text;
}

void CLangResMgr::GetMessageBlock(int firstId, std::wstring& out) const {
    out.clear();
    // With messages 10, 11 and 13 and firstId 10, the result is two texts, each followed by CR LF,
    // because the gap at 12 stops the loop. A missing firstId gives an empty result.
    for (int id = firstId;; ++id) {
        const auto it = screenMessages_.find(id);
        if (it == screenMessages_.end()) break;
        out += it->second.text;
        out += L"\r\n";
        if (id == INT_MAX) break; // ids are ints: never count past the last one
    }
}
