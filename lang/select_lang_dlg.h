#pragma once
// The language selection dialog: offers the languages that the current
// language file lists (combo-box items of SELECT_LANG_DLG, item value = the
// language id) and, on OK, keeps the chosen id and its "%04X" name in its
// own copy of the application data record.
//
// The owner loads SELECT_LANG_DLG into LangMgr() before DoModal; after OK
// LangMgr() holds that screen in the chosen language. OK without a
// selection ends the dialog as Cancel, so no made-up language is ever taken.

#include <memory>
#include <string>

#include "fw/dialog.h"
#include "kq/app_data.h"
#include "lang/lang_res_mgr.h"

class CSelectLangDlg : public fw::Dialog {
public:
    static constexpr int kComboId = 1000;

    CSelectLangDlg();

    kq::AppData& Data() noexcept { return *data_; }
    const kq::AppData& Data() const noexcept { return *data_; }
    CLangResMgr& LangMgr() noexcept { return lang_; }

    int LanguageId() const noexcept { return data_->langId; }
    const wchar_t* LanguageName() const noexcept { return data_->langName; }
    // The display name of a language id in the loaded screen; the fallback when it lacks one.
    std::wstring LanguageDisplayName(int languageId, const wchar_t* fallback = L"English") const;

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    std::unique_ptr<kq::AppData> data_;
    CLangResMgr lang_;
};
