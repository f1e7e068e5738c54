#pragma once
// The sections of language files as the profile reader returned them, parsed into lines and kept
// for the process while the file stays the same: its size and last-write time, looked at once
// per screen load, are what the profile reader itself checks before it serves a file from
// memory. Under Wine every reader call opens the file (about as long as reading the whole file
// once), and a screen asks for seven sections, so a screen read through the reader alone costs
// seven times the file's read; with this, a screen already read costs one look at the file's
// attributes.
//
// What the operator sees: texts come from the file as it is when a window loads its screen. A
// file changed while the utility runs is read again by the next window that loads a screen from
// it (windows already open keep their texts, as before); a file written in the last two seconds
// is always read through the reader (file systems with coarse time stamps could hide a second
// write). Not noticed: a file replaced by another of exactly the same size and last-write time
// (Wine's reader keeps serving its own copy of such a file too).
//
// Thread-safe; the lines handed out never change.

#include "lang/lang_line.h"

#include <windows.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kq::lang {

// One line of a section, parsed as far as it does not depend on the tables it goes into.
struct SectionLine {
    std::wstring key;
    int id = 0;
    std::size_t partCount = 0;
    std::wstring text;                  // the first part, escapes expanded
    std::optional<Reference> reference; // when the first part names a common text
    int numbers[3] = {-1, -1, -1};      // the second to fourth parts by the number rule
};
using SectionLines = std::vector<SectionLine>;

// Parses the NUL-separated lines of one section (as ReadSection gives them); lines without
// "=", key or id are left out.
SectionLines ParseSectionLines(std::wstring_view lines);

// The size and last-write time of a file; none when it cannot be read.
struct FileStamp {
    std::uint64_t size = 0;
    std::uint64_t written = 0; // FILETIME as one number
    bool operator==(const FileStamp&) const = default;
};
std::optional<FileStamp> StampOf(const std::wstring& path);

// A language file as one screen load sees it: the file's stamp is looked at once, on
// construction, and every section asked for afterwards comes from the kept copy of that
// version, or from the profile reader.
class LanguageFileView {
public:
    explicit LanguageFileView(std::wstring path);
    // The section's lines; null when the section is missing or empty.
    std::shared_ptr<const SectionLines> Section(const std::wstring& name) const;

private:
    std::wstring path_;
    std::optional<FileStamp> stamp_; // none: not kept (missing, or written moments ago)
};

} // namespace kq::lang
