#pragma once
// Small helpers for the print tests: byte strings and a whole job's receipts.

#include <initializer_list>
#include <string_view>
#include <vector>

#include "vprinter/print_interp.h"

namespace kq::test {

inline vprinter::Bytes B(std::initializer_list<int> bytes) {
    vprinter::Bytes out;
    for (int b : bytes)
        out.push_back(static_cast<std::uint8_t>(b));
    return out;
}
inline vprinter::Bytes T(std::string_view text) {
    return vprinter::Bytes(text.begin(), text.end());
}
inline vprinter::Bytes operator+(vprinter::Bytes a, const vprinter::Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Prints `data` as one job (fed in pieces of `piece` bytes) and returns its receipts.
inline std::vector<vprinter::Receipt>
PrintJob(const vprinter::Bytes& data, vprinter::PrintSetup setup = {}, std::size_t piece = 0) {
    vprinter::PrintInterpreter p(setup);
    if (piece == 0) piece = data.size() + 1;
    for (std::size_t at = 0; at < data.size(); at += piece)
        p.Feed(std::span(data).subspan(at, std::min(piece, data.size() - at)), at);
    p.EndJob();
    return p.TakeReceipts();
}

// Every glyph of a receipt as text, bands in order.
inline std::u32string TextOf(const vprinter::Receipt& r) {
    std::u32string s;
    for (const auto& band : r.bands)
        for (const auto& g : band.glyphs)
            s += g.cp;
    return s;
}

} // namespace kq::test
