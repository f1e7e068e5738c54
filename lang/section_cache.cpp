#include "lang/section_cache.h"

#include "base/profile.h"
#include "lang/lang_res_mgr.h"

#include <list>
#include <map>
#include <mutex>

namespace kq::lang {

namespace {

// A file written less than this long ago (100 ns units) is not kept: the profile reader under
// Wine reads such a file again on every call too.
constexpr std::uint64_t kSettled = 20'000'000; // 2 s
// Language files kept at once (the selected language and a fallback, a switch or two).
constexpr std::size_t kFilesKept = 4;

std::uint64_t Join(const FILETIME& t) {
    return (std::uint64_t{t.dwHighDateTime} << 32) | t.dwLowDateTime;
}

struct KeptFile {
    std::wstring path;
    FileStamp stamp;
    // Section name as asked for -> its lines; null for a missing or empty section.
    std::map<std::wstring, std::shared_ptr<const SectionLines>> sections;
};

class Cache {
public:
    // Drops what was kept of another version of the file; true when there was such a version.
    bool DropOtherVersion(const std::wstring& path, const FileStamp& stamp) {
        std::lock_guard lock(mutex_);
        const auto file = FindFile(path);
        if (file == files_.end() || file->stamp == stamp) return false;
        files_.erase(file);
        return true;
    }

    std::optional<std::shared_ptr<const SectionLines>>
    Find(const std::wstring& path, const FileStamp& stamp, const std::wstring& section) {
        std::lock_guard lock(mutex_);
        const auto file = FindFile(path);
        if (file == files_.end() || !(file->stamp == stamp)) return std::nullopt;
        const auto it = file->sections.find(section);
        if (it == file->sections.end()) return std::nullopt;
        return it->second;
    }

    void Keep(const std::wstring& path, const FileStamp& stamp, const std::wstring& section,
              std::shared_ptr<const SectionLines> lines) {
        std::lock_guard lock(mutex_);
        auto file = FindFile(path);
        if (file == files_.end()) {
            if (files_.size() >= kFilesKept) files_.pop_back();
            file = files_.insert(files_.begin(), KeptFile{path, stamp, {}});
        } else if (!(file->stamp == stamp)) {
            // Another version of the file: what was kept of the old one goes.
            file->stamp = stamp;
            file->sections.clear();
        }
        files_.splice(files_.begin(), files_, file);
        file->sections.insert_or_assign(section, std::move(lines));
    }

private:
    std::list<KeptFile>::iterator FindFile(const std::wstring& path) {
        for (auto it = files_.begin(); it != files_.end(); ++it) {
            if (CompareStringOrdinal(it->path.c_str(), static_cast<int>(it->path.size()),
                                     path.c_str(), static_cast<int>(path.size()),
                                     TRUE) == CSTR_EQUAL)
                return it;
        }
        return files_.end();
    }

    std::mutex mutex_;
    std::list<KeptFile> files_; // most recently used first
};

Cache& TheCache() {
    static Cache cache;
    return cache;
}

std::shared_ptr<const SectionLines> ReadAndParse(const std::wstring& path,
                                                 const std::wstring& section) {
    std::wstring raw;
    if (CLangResMgr::ReadSection(path, section, raw) != 0) return nullptr;
    auto lines = std::make_shared<SectionLines>(ParseSectionLines(raw));
    if (lines->empty()) return nullptr;
    return lines;
}

} // namespace

SectionLines ParseSectionLines(std::wstring_view lines) {
    SectionLines out;
    for (std::wstring_view raw : SplitLines(lines)) {
        auto line = ParseLine(raw, 1);
        if (!line) continue;
        SectionLine& kept = out.emplace_back();
        kept.key = std::move(line->key);
        kept.id = line->id;
        kept.partCount = line->parts.size();
        kept.reference = ParseReference(line->parts[0]);
        kept.text = ExpandEscapes(line->parts[0]);
        for (std::size_t i = 1; i < line->parts.size() && i <= 3; ++i)
            kept.numbers[i - 1] = ParseNumber(line->parts[i]);
    }
    return out;
}

std::optional<FileStamp> StampOf(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return std::nullopt;
    FileStamp stamp;
    stamp.size = (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
    stamp.written = Join(data.ftLastWriteTime);
    return stamp;
}

LanguageFileView::LanguageFileView(std::wstring path) : path_(std::move(path)) {
    stamp_ = StampOf(path_);
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    // A time in the future counts as moments ago.
    if (stamp_ && !(stamp_->written + kSettled <= Join(now))) stamp_.reset();
    // The profile reader under Wine keeps its own copy while the last-write time is unchanged:
    // a file that changed only in size must not be served from that copy either.
    if (stamp_ && TheCache().DropOtherVersion(path_, *stamp_)) kq::FlushProfile(path_);
}

std::shared_ptr<const SectionLines> LanguageFileView::Section(const std::wstring& name) const {
    if (!stamp_) return ReadAndParse(path_, name);
    if (auto kept = TheCache().Find(path_, *stamp_, name)) return *kept;
    auto lines = ReadAndParse(path_, name);
    // Kept only when the file did not change while it was read.
    if (StampOf(path_) == stamp_) TheCache().Keep(path_, *stamp_, name, lines);
    return lines;
}

} // namespace kq::lang
