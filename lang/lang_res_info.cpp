/*
 * Tells whether the dialog child with the entry's id has exactly the given class; a missing id,
 * name, parent or child gives false.
 */
#include "lang/lang_res_info.h"

#include <cwchar>

bool CLangInfoBase::HasControlClass(HWND parent, const wchar_t* className) const {
    if (id == -1 || className == nullptr || className[0] == L'\0' || parent == nullptr)
        return false;
    const HWND child = GetDlgItem(parent, id);
    if (child == nullptr) return false;
    wchar_t actual[261] = {};
    if (GetClassNameW(child, actual, 261) == 0) return false;
    return std::wcscmp(actual, className) == 0;
}
