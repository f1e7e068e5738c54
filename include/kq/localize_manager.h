#pragma once
// The application-wide language choice (service type 10 of IRequestApp).
// Virtual operations in this order: PrepareScreen, SetLanguage, GetLanguage,
// destructor. Do not reorder.

class CLangResMgr;

class ILocalizeManager {
public:
    // Selects the current language (with its fallback) in the given manager
    // and loads the screen. False when no file was found, the name is empty or
    // the screen could not be loaded. The manager must come from the shell's
    // own language library: its tables are filled by the callee.
    virtual bool PrepareScreen(const wchar_t* screenName, CLangResMgr& manager) = 0;
    virtual void SetLanguage(int languageId) = 0;
    virtual int GetLanguage() = 0;
    virtual ~ILocalizeManager() = default;
};
