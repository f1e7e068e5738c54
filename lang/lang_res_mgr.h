#pragma once
// Language manager: picks the language file of one language (falling back to
// another when it is missing), reads the common sections and the sections of
// one or more screens into tables keyed by id, and answers look-ups.
//
// Every window owns its own instance; tables are never shared. GUI thread only.
// The file-level operations live in lang_res_mgr.cpp; the operations that put
// the texts into a dialog's controls live in lang_res_controls.cpp.

#include "lang/lang_res_info.h"

#include <map>
#include <string>
#include <string_view>

// The five single-valued tables, as GetText addresses them.
enum class LangTable {
    CommonStrings,  // "CMN_STR"
    CommonMessages, // "CMN_MSG"
    Captions,       // SCREEN_CAP, keyed by control id
    ScreenStrings,  // SCREEN_STR
    ScreenMessages, // SCREEN_MSG
};

class CLangResMgr {
public:
    using EntryMap = std::map<int, CLangInfoBase>;
    using ComboMap = std::multimap<int, CComboBoxResInfo>; // same id: file order
    using ColumnMap = std::multimap<int, CListCtrlResInfo>;

    static constexpr int kEnglishUs = 0x0409;

    CLangResMgr() = default;

    // 2 requested language selected, 1 fallback selected, -1 no file (or empty folder).
    // Always empties the tables first.
    int SelectLanguage(const std::wstring& folder, int languageId, int fallbackId);
    // 0 done, -3 empty name, -2 no language file selected. Adds to the tables.
    int LoadScreen(const std::wstring& screen);
    // 0 found, -3 not found; the output is emptied in every case.
    int GetText(LangTable table, int id, std::wstring& out) const;
    // The text of the id, or the given default when the look-up fails.
    std::wstring TextOr(LangTable table, int id, std::wstring_view fallback = {}) const;
    // Screen messages firstId, firstId+1, ... each followed by CR LF, up to the first gap.
    void GetMessageBlock(int firstId, std::wstring& out) const;

    // Dialog operations (lang_res_controls.cpp). A null window does nothing.
    void ApplyCaptions(HWND dialog) const;
    void FillComboBoxes(HWND dialog) const;
    void ApplyListColumns(HWND dialog) const;
    std::wstring GetComboItemText(int controlId, int itemValue) const;
    std::wstring GetComboItemTextAt(int controlId, int n) const; // n = 1 is the first

    bool IsLoaded() const { return loaded_; }
    int LanguageId() const { return languageId_; }
    const std::wstring& Folder() const { return folder_; }
    const std::wstring& FileName() const { return fileName_; }
    // "<folder>\<id>.DAT" of the selected language; empty when none is selected.
    std::wstring FilePath() const;

    const EntryMap& Table(LangTable table) const;
    const ComboMap& ComboItems() const { return comboItems_; }
    const ColumnMap& ListColumns() const { return listColumns_; }

    // One whole section of a profile file as NUL-separated lines (the final
    // list terminator dropped). 0 read; -1 missing or empty; -3 empty path or name.
    static int ReadSection(const std::wstring& path, const std::wstring& section,
                           std::wstring& out);
    // "%04X.DAT"
    static std::wstring LanguageFileName(int languageId);

private:
    enum class Section { CommonStr, CommonMsg, Cap, Cmb, LstCtrl, Msg, Str };

    void Clear();
    EntryMap& TableOf(LangTable table);
    void FillSection(Section kind, const std::wstring& lines);
    std::wstring_view ResolveReference(std::wstring_view text) const;

    std::wstring folder_;
    std::wstring fileName_;
    int languageId_ = kEnglishUs;
    bool loaded_ = false;

    EntryMap commonStrings_;
    EntryMap commonMessages_;
    EntryMap captions_;
    EntryMap screenStrings_;
    EntryMap screenMessages_;
    ColumnMap listColumns_;
    ComboMap comboItems_;
};
