// The single-instance check and the administrator check of start-up.

#include "app/kqutil_app.h"

#include "base/instance_property.h"
#include "base/win_handles.h"

namespace kq {

namespace {

struct FindInstance {
    std::wstring property;
    HWND found = nullptr;
};

// Windows without the instance property are skipped. The first window that has it is recorded and
// brought to the front, and FALSE stops EnumWindows.
BOOL CALLBACK BringInstanceForward(HWND hwnd, LPARAM lp) {
    auto* find = reinterpret_cast<FindInstance*>(lp);
    if (::GetPropW(hwnd, find->property.c_str()) == nullptr) return TRUE;
    find->found = hwnd;
    ::SetForegroundWindow(hwnd);
    return FALSE;
}

} // namespace

// Model text "ABC" gives "Global\ABC_UTILITY"; the Global prefix puts the mutex in the namespace
// that all sessions share.
std::wstring CKQUtilApp::MutexName(const std::wstring& modelText) {
    return L"Global\\" + modelText + L"_UTILITY";
}

std::wstring CKQUtilApp::InstanceProperty(const std::wstring& modelName) {
    return InstancePropertyName(modelName);
}

// When multiple instances are allowed, no mutex is made. ERROR_ALREADY_EXISTS means another
// instance owns the name: its window is brought forward, the handle is dropped, and false stops
// start-up.
bool CKQUtilApp::SingleInstanceCheck() {
    const std::wstring text = ModelText();
    if (cmdLine_.MultipleInstances()) return true;
    mutex_.reset(::CreateMutexW(nullptr, TRUE, MutexName(text).c_str()));
    if (!mutex_) return false;
    if (::GetLastError() == ERROR_ALREADY_EXISTS) {
        FindInstance find{InstanceProperty(appInfo_.GetModelName())};
        ::EnumWindows(&BringInstanceForward, reinterpret_cast<LPARAM>(&find));
        mutex_.reset();
        return false;
    }
    return true;
}

bool IsAdministrator() {
    kq::Handle token;
    // The thread's impersonation token comes first. ERROR_NO_TOKEN means the thread is not
    // impersonating, so the process token is used; any other failure counts as not an
    // administrator.
    if (!::OpenThreadToken(::GetCurrentThread(), TOKEN_QUERY, TRUE, token.put())) {
        if (::GetLastError() != ERROR_NO_TOKEN) return false;
        if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, token.put())) return false;
    }
    DWORD size = 0;
    ::GetTokenInformation(token.get(), TokenGroups, nullptr, 0, &size);
    if (size == 0) return false;
    std::vector<BYTE> buffer(size);
    auto* groups = reinterpret_cast<TOKEN_GROUPS*>(buffer.data());
    if (!::GetTokenInformation(token.get(), TokenGroups, groups, size, &size)) return false;

    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    PSID admins = nullptr;
    if (!::AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0,
                                    0, 0, 0, 0, 0, &admins))
        return false;
    bool member = false;
    // Membership means the group list contains the SID of the built-in Administrators group.
    for (DWORD i = 0; i < groups->GroupCount && !member; ++i)
        member = ::EqualSid(groups->Groups[i].Sid, admins) != FALSE;
    ::FreeSid(admins);
    return member;
}

} // namespace kq
