#pragma once
// Files of the virtual printer: whole-file reads and atomic replacement, so
// that a crash or a dying client never leaves a half-written state file.

#include <optional>
#include <string>
#include <string_view>

namespace kq::vprinter {

std::optional<std::string> ReadWholeFile(const std::wstring& path);
// Writes a temporary file beside `path`, flushes it, then replaces `path`.
bool WriteFileAtomic(const std::wstring& path, std::string_view data);
// Creates the folder and its missing parents.
bool EnsureFolder(const std::wstring& path);

} // namespace kq::vprinter
