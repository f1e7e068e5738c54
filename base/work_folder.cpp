/*
 * Builds work-folder paths by joining base, maker folder and name with backslashes, putting the
 * default name in place of an empty configured one.
 */
#include "base/work_folder.h"

namespace kq {

std::wstring WorkFolderName(const std::wstring& configured) {
    return configured.empty() ? kDefaultWorkFolderName : configured;
}

std::wstring MakerFolderPath(const std::wstring& commonBase) {
    return commonBase + L"\\" + kMakerFolder;
}

std::wstring WorkFolderPath(const std::wstring& commonBase, const std::wstring& name) {
    return MakerFolderPath(commonBase) + L"\\" + WorkFolderName(name);
}

} // namespace kq
