/*
 * Keeps one printer's receipts as numbered file pairs in a folder, NNNNNN.png and NNNNNN.txt, and
 * answers control lines about them. The constructor creates the folder, and Load rebuilds the list
 * from the .txt files already there, so numbering continues after the highest. Add draws the
 * receipt outside the lock. Under mu_ it then takes the next number, writes the picture through a
 * ".part" file, writes the description with WriteFileAtomic and drops the oldest entries beyond
 * keep_. Each Entry caches the info line and notes parsed from its text, so Control answers from
 * memory without reading files.
 */
#include "vprinter/receipt_store.h"

#include <windows.h>

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "base/text.h"
#include "base/win_handles.h"
#include "vprinter/png_file.h"
#include "vprinter/receipt_render.h"
#include "vprinter/state_file.h"

namespace kq::vprinter {

namespace {

// Returns the rest of the first line that begins with key and a space, or empty when there is
// none. For example "receipt 3\ninfo size=576x480 dpi=203\n" with "info" gives "size=576x480
// dpi=203"; a present but empty value also gives empty.
std::string Line(const std::string& text, const std::string& key) {
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        if (text.compare(at, key.size() + 1, key + " ") == 0)
            return text.substr(at + key.size() + 1, end - at - key.size() - 1);
        // Steps past the newline; on the last line end equals size, so at becomes size + 1 and the
        // loop stops.
        at = end + 1;
    }
    return {};
}

// "@offset text; @offset text" from the "note" lines of a receipt's text file.
std::string NotesOf(const std::string& text) {
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        // Each "note <offset> <text>" line becomes "@<offset> <text>", and the kept substring
        // starts with its space: "note 12 ESC L: not supported" gives "@12 ESC L: not supported".
        // A note with no space yields "@" and the whole rest.
        if (text.compare(at, 5, "note ") == 0) {
            std::string note = text.substr(at + 5, end - at - 5);
            const auto space = note.find(' ');
            if (!out.empty()) out += "; ";
            out += "@" + note.substr(0, space) +
                   (space == std::string::npos ? "" : note.substr(space));
        }
        at = end + 1;
    }
    return out;
}

} // namespace

std::string DescribeReceipt(const Receipt& r, std::uint32_t number,
                            const std::string& pictureError) {
    // The text file holds a "receipt N" line, an "info" line, one "note" line per note and an
    // optional "picture-error" line; Line and NotesOf read back exactly this layout.
    std::string text = "receipt " + std::to_string(number) + "\n";
    text += "info size=" + std::to_string(r.setup.width) + "x" +
            std::to_string(std::max(r.height, 1)) + " dpi=" + std::to_string(r.setup.dpi) +
            " paper=" + r.setup.paper + " end=" + ReceiptEndName(r.end) +
            (r.endDetail.empty() ? "" : ":" + r.endDetail) +
            " notes=" + std::to_string(r.notes.size()) + "\n";
    for (const auto& n : r.notes) {
        std::string line = n.text;
        // Newlines are flattened so that each note stays on one "note" line for NotesOf.
        std::replace(line.begin(), line.end(), '\n', ' ');
        // Semicolons become commas because "; " is the separator between notes in the string
        // NotesOf builds.
        std::replace(line.begin(), line.end(), ';', ',');
        text += "note " + std::to_string(n.offset) + " " + line + "\n";
    }
    if (!pictureError.empty()) text += "picture-error " + pictureError + "\n";
    return text;
}

ReceiptStore::ReceiptStore(std::wstring folder, std::wstring face, std::uint32_t keep)
    : folder_(std::move(folder)), face_(std::move(face)), keep_(std::max<std::uint32_t>(keep, 1)) {
    EnsureFolder(folder_);
    Load();
}

std::wstring ReceiptStore::Path(std::uint32_t number, const wchar_t* ext) const {
    wchar_t name[32];
    // Zero-padded to six digits: number 42 gives "\000042.png". Larger numbers simply print more
    // digits, and Load still parses them.
    wsprintfW(name, L"\\%06u.%s", number, ext);
    return folder_ + name;
}

void ReceiptStore::Load() {
    WIN32_FIND_DATAW fd{};
    // Only a name made entirely of decimal digits followed exactly by ".txt" with a number above 0
    // counts; for example "000042.txt" gives 42, while "x.txt" and "000042.txt.tmp" are skipped.
    FindHandle find(::FindFirstFileW((folder_ + L"\\*.txt").c_str(), &fd));
    std::vector<std::uint32_t> numbers;
    if (find) {
        do {
            const std::string name = WideToUtf8(fd.cFileName);
            std::uint32_t n = 0;
            auto [p, ec] = std::from_chars(name.data(), name.data() + name.size(), n);
            if (ec == std::errc() && std::string(p) == ".txt" && n > 0) numbers.push_back(n);
        } while (::FindNextFileW(find.get(), &fd));
    }
    // Sorting puts the oldest receipt first in entries_, which is what the trimming in Add
    // expects, and it leaves next_ one past the highest number. An unreadable text file gives
    // empty info and notes. More than keep_ receipts may be loaded; the next Add trims them.
    std::sort(numbers.begin(), numbers.end());
    for (auto n : numbers) {
        const std::string text = ReadWholeFile(Path(n, L"txt")).value_or("");
        entries_.push_back({n, Line(text, "info"), NotesOf(text)});
        next_ = n + 1;
    }
}

void ReceiptStore::Add(Receipt&& receipt) {
    GrayImage image;
    std::string error;
    // Drawing happens before the lock is taken, so a slow render does not block Control.
    if (!RenderReceipt(receipt, face_, image)) error = "the picture could not be drawn";
    std::lock_guard<std::mutex> lock(mu_);
    // A number is used up even when the picture fails; the receipt is still listed, and its text
    // records the picture-error.
    const std::uint32_t n = next_++;
    const std::wstring png = Path(n, L"png");
    // Written beside, then put in place: a listed receipt always has its whole picture.
    const std::wstring part = png + L".part";
    // The picture is written only when drawing succeeded. A failed move stores the Windows error
    // code in the message.
    if (error.empty() && WritePng(part, image, receipt.setup.dpi, error) &&
        !::MoveFileExW(part.c_str(), png.c_str(), MOVEFILE_REPLACE_EXISTING))
        error = "cannot move the picture into place (" + std::to_string(::GetLastError()) + ")";
    ::DeleteFileW(part.c_str());
    if (!error.empty()) std::fprintf(stderr, "kqvprinter: receipt %u: %s\n", n, error.c_str());
    const std::string text = DescribeReceipt(receipt, n, error);
    // The result is not checked; the entry is built from the text in memory, so it is listed even
    // if the file write failed.
    WriteFileAtomic(Path(n, L"txt"), text);
    entries_.push_back({n, Line(text, "info"), NotesOf(text)});
    // The front of the deque holds the lowest, oldest numbers, so those are deleted first, files
    // and all.
    while (entries_.size() > keep_) {
        ::DeleteFileW(Path(entries_.front().number, L"png").c_str());
        ::DeleteFileW(Path(entries_.front().number, L"txt").c_str());
        entries_.pop_front();
    }
}

const ReceiptStore::Entry* ReceiptStore::Find(const std::string& which) const {
    // An empty store finds nothing, "last" included.
    if (entries_.empty()) return nullptr;
    if (which == "last") return &entries_.back();
    std::uint32_t n = 0;
    auto [p, ec] = std::from_chars(which.data(), which.data() + which.size(), n);
    // The whole argument must be a decimal number: "12x" is rejected, and "007" finds receipt 7.
    if (ec != std::errc() || p != which.data() + which.size()) return nullptr;
    for (const auto& e : entries_)
        if (e.number == n) return &e;
    return nullptr;
}

// Expects at least one word; any first word other than "receipts" is handled as the "receipt"
// command. mu_ is held for the whole reply, so Add cannot change the list meanwhile.
std::string ReceiptStore::Control(const std::vector<std::string>& a) {
    std::lock_guard<std::mutex> lock(mu_);
    if (a[0] == "receipts") {
        if (a.size() == 1) {
            std::string r = "ok";
            for (const auto& e : entries_)
                r += " " + std::to_string(e.number);
            return r;
        }
        if (a.size() == 2 && a[1] == "folder") return "ok " + WideToUtf8(folder_);
        if (a.size() == 2 && a[1] == "clear") {
            for (const auto& e : entries_) {
                ::DeleteFileW(Path(e.number, L"png").c_str());
                ::DeleteFileW(Path(e.number, L"txt").c_str());
            }
            // next_ is left as it is, so numbering after a clear goes on from where it was.
            entries_.clear();
            return "ok";
        }
        return "error usage: receipts [folder|clear]";
    }
    if (a.size() < 2 || a.size() > 3 || (a.size() == 3 && a[2] != "info" && a[2] != "notes"))
        return "error usage: receipt <n>|last [info|notes]";
    const Entry* e = Find(a[1]);
    if (!e) return "error no receipt " + a[1];
    // With no sub-command the reply is the picture's path.
    if (a.size() == 2) return "ok " + WideToUtf8(Path(e->number, L"png"));
    if (a[2] == "info") return "ok " + e->info;
    // A receipt without notes answers a bare "ok".
    return e->notes.empty() ? "ok" : "ok " + e->notes;
}

} // namespace kq::vprinter
