#pragma once
// Entries of the language tables: one line of a language-file section each.

#include "lang/local_resource.h"

#include <string>

class CLangInfoBase : public ILocalResource {
public:
    CLangInfoBase() = default;
    CLangInfoBase(std::wstring key, int id, std::wstring text)
        : key(std::move(key)), id(id), text(std::move(text)) {}

    bool IsTargetControl(HWND) const override { return false; }
    // True when the parent's child with this entry's id has exactly this window class.
    bool HasControlClass(HWND parent, const wchar_t* className) const override;

    std::wstring key;  // as written left of "="
    int id = -1;       // number after the key's last underscore
    std::wstring text; // first value part, references and escapes resolved
};

class CComboBoxResInfo : public CLangInfoBase {
public:
    CComboBoxResInfo() = default;
    CComboBoxResInfo(std::wstring key, int id, std::wstring text, int itemValue)
        : CLangInfoBase(std::move(key), id, std::move(text)), itemValue(itemValue) {}

    bool IsTargetControl(HWND parent) const override {
        return HasControlClass(parent, L"ComboBox");
    }

    int itemValue = -1; // stored as the item's data; -1 when the part is empty
};

class CListCtrlResInfo : public CLangInfoBase {
public:
    CListCtrlResInfo() = default;
    CListCtrlResInfo(std::wstring key, int id, std::wstring text, int column, int width,
                     int alignment)
        : CLangInfoBase(std::move(key), id, std::move(text)), column(column), width(width),
          alignment(alignment) {}

    bool IsTargetControl(HWND parent) const override {
        return HasControlClass(parent, L"SysListView32");
    }

    int column = 0;
    int width = -1;    // -1 keeps the column's current width
    int alignment = 0; // 0 left, 1 centre, 2 right; anything else left
};
