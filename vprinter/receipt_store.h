#pragma once
// The receipts of one virtual printer as files: each a PNG picture and a text
// file with its size, how it ended and what the printer noted, numbered in
// order in the printer's receipt folder. Win32; thread-safe.
//
// Control lines (after "@name"):
//   receipts                     ok 1 2 3        numbers of the receipts kept
//   receipts folder              ok <folder>
//   receipts clear               ok              removes them all
//   receipt <n>|last             ok <path of the PNG>
//   receipt <n>|last info        ok size=576x480 dpi=203 paper=80mm end=cut notes=1
//   receipt <n>|last notes       ok @12 ESC L (1B 4C): not supported; @40 ...

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "vprinter/receipt.h"

namespace kq::vprinter {

class ReceiptStore {
public:
    // Takes over the receipts already in `folder` (numbering goes on after them).
    ReceiptStore(std::wstring folder, std::wstring face, std::uint32_t keep);

    // Draws the receipt and saves it; the oldest receipts beyond `keep` go.
    void Add(Receipt&& receipt);
    std::string Control(const std::vector<std::string>& args);
    const std::wstring& folder() const { return folder_; }

private:
    struct Entry {
        std::uint32_t number = 0;
        std::string info;  // "size=... end=..."
        std::string notes; // "@12 ...; @40 ..."
    };
    std::wstring Path(std::uint32_t number, const wchar_t* ext) const;
    const Entry* Find(const std::string& which) const;
    void Load();

    std::mutex mu_;
    std::wstring folder_;
    std::wstring face_;
    std::uint32_t keep_;
    std::deque<Entry> entries_;
    std::uint32_t next_ = 1;
};

// Info and notes of a receipt as the text file beside its picture holds them.
std::string DescribeReceipt(const Receipt& r, std::uint32_t number,
                            const std::string& pictureError);

} // namespace kq::vprinter
