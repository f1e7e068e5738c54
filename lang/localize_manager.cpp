/*
 * Selects the held language, or its fallback, into the manager, then loads the named screen into
 * it.
 */
#include "lang/localize_manager.h"

bool CLocalizeManager::PrepareScreen(const wchar_t* screenName, CLangResMgr& manager) {
    if (manager.SelectLanguage(folder_, languageId_, fallbackId_) < 0) return false;
    if (screenName == nullptr || screenName[0] == L'\0') return false;
    return manager.LoadScreen(screenName) == 0;
}
