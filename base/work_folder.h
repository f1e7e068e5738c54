#pragma once
// Where the work folder lies: <common application data>\ZYMET\<name>, the
// name being AppInfo.ini's [path] KQUTLFolderName. The application and the
// backup restore tool find it by the same rule.

#include <string>

namespace kq {

inline constexpr const wchar_t* kMakerFolder = L"ZYMET";
inline constexpr const wchar_t* kDefaultWorkFolderName = L"KQUTL";

// The configured name, or KQUTL when it is empty (an empty name would make
// the maker's shared folder itself the work folder).
std::wstring WorkFolderName(const std::wstring& configured);
// <base>\ZYMET and <base>\ZYMET\<name>.
std::wstring MakerFolderPath(const std::wstring& commonBase);
std::wstring WorkFolderPath(const std::wstring& commonBase, const std::wstring& name);

} // namespace kq
