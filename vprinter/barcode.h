#pragma once
// One-dimensional barcodes as the printer draws them (GS k). Pure: the
// symbology's number and the data bytes in, bar and space widths out.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kq::vprinter {

struct BarcodeSymbol {
    // Widths in modules, alternately bar and space, starting with a bar. A
    // wide element of the two-width symbologies counts 2.5 narrow ones, so
    // widths are given in half modules there: see `halfModules`.
    std::vector<std::uint8_t> widths;
    bool halfModules = false;
    std::string text;  // the human-readable interpretation
    std::string error; // empty when the data encodes
};

// `system`: 0..6 or 65..73 as GS k numbers them (UPC-A, UPC-E, EAN-13, EAN-8,
// CODE39, ITF, CODABAR; 72 CODE93, 73 CODE128).
BarcodeSymbol EncodeBarcode(std::uint8_t system, std::span<const std::uint8_t> data);

// The symbol's width in dots for module width `module` (GS w).
std::uint64_t BarcodeWidthDots(const BarcodeSymbol& s, unsigned module);
// Appends each element's width in dots for module width `module`.
std::vector<std::uint32_t> BarcodeElementDots(const BarcodeSymbol& s, unsigned module);

} // namespace kq::vprinter
