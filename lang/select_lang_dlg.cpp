/*
 * Lets the user pick a language from combo items that CLangResMgr fills, each item's data holding
 * a language id. OnInitDialog preselects the item matching data_->langId. OnOK stores the picked
 * id and its hex name, switches the manager to that language and reloads the dialog's screen.
 */
#include "lang/select_lang_dlg.h"

#include <cwchar>

#include "res/resource.h"

CSelectLangDlg::CSelectLangDlg()
    : fw::Dialog(IDD_SELECT_LANG), data_(std::make_unique<kq::AppData>()) {}

std::wstring CSelectLangDlg::LanguageDisplayName(int languageId, const wchar_t* fallback) const {
    std::wstring name = lang_.GetComboItemText(kComboId, languageId);
    // An empty item text yields the fallback, and a null fallback yields an empty string.
    return name.empty() ? std::wstring(fallback ? fallback : L"") : name;
}

bool CSelectLangDlg::OnInitDialog() {
    lang_.ApplyCaptions(hwnd());
    HWND combo = Item(kComboId);
    ::SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    lang_.FillComboBoxes(hwnd());
    SetText(lang_.TextOr(LangTable::ScreenStrings, 0).c_str());
    ::SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    const LRESULT count = ::SendMessageW(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        if (static_cast<int>(::SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0)) ==
            data_->langId) {
            ::SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
            break;
        }
    }
    return true;
}

void CSelectLangDlg::OnOK() {
    HWND combo = Item(kComboId);
    const LRESULT sel = ::SendMessageW(combo, CB_GETCURSEL, 0, 0);
    if (sel == CB_ERR) {
        EndDialog(IDCANCEL);
        return;
    }
    const int id =
        static_cast<int>(::SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(sel), 0));
    data_->langId = id;
    // Four uppercase hex digits, e.g. id 1033 becomes "0409".
    std::swprintf(data_->langName, kq::kAppTextLen, L"%04X", static_cast<unsigned>(id));
    lang_.SelectLanguage(data_->langFolder, id, CLangResMgr::kEnglishUs);
    lang_.LoadScreen(L"SELECT_LANG_DLG");
    EndDialog(IDOK);
}
