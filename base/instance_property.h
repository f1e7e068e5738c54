#pragma once
// The window property that marks a running instance's window (the printer
// selection dialog while it is up, then the main window): a second start of
// the utility looks for it on the top-level windows and brings that window to
// the front. Every window that sets, removes or looks for it builds the name here.

#include <string>
#include <string_view>

namespace kq {

// "KQ_UTILITY_" followed by ModelName of AppInfo.ini.
inline std::wstring InstancePropertyName(std::wstring_view modelName) {
    std::wstring name = L"KQ_UTILITY_";
    name += modelName;
    return name;
}

} // namespace kq
