#pragma once
// QR Code symbols for GS ( k, encoded by the Nayuki QR Code generator library
// (vprinter/qrcodegen.c, MIT licence). Pure.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kq::vprinter {

struct QrSymbol {
    int size = 0;                   // modules per side; 0 when the data does not encode
    std::vector<std::uint8_t> dark; // size * size, row by row, 1 = dark
    std::string error;
};

// `level` 0..3 = L, M, Q, H. The smallest version that holds the data, in
// one segment of the densest mode that fits it (numeric, alphanumeric, byte).
QrSymbol EncodeQr(std::span<const std::uint8_t> data, int level);

} // namespace kq::vprinter
