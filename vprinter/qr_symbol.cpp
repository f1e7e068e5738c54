/*
 * Turns raw bytes into a QR module grid: it picks the densest mode the bytes allow, builds one
 * segment, lets the library choose the version and mask, and copies the modules out row by row. On
 * failure only `error` is set and `size` stays 0.
 */
#include "vprinter/qr_symbol.h"

#include <algorithm>

#include "vprinter/qrcodegen.h"

namespace kq::vprinter {

QrSymbol EncodeQr(std::span<const std::uint8_t> data, int level) {
    QrSymbol out;
    if (data.empty() || data.size() > 7089) {
        out.error = "QR Code data must be 1 to 7089 bytes";
        return out;
    }
    const std::string text(data.begin(), data.end());
    const bool numeric =
        std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    // c_str() stops at the first NUL, so text with an embedded NUL is kept out of alphanumeric
    // mode and goes to byte mode.
    const bool alnum =
        !numeric && text.find('\0') == std::string::npos && qrcodegen_isAlphanumeric(text.c_str());
    const qrcodegen_Mode mode = numeric ? qrcodegen_Mode_NUMERIC
                                : alnum ? qrcodegen_Mode_ALPHANUMERIC
                                        : qrcodegen_Mode_BYTE;
    std::vector<std::uint8_t> segBuf(qrcodegen_calcSegmentBufferSize(mode, data.size()));
    qrcodegen_Segment seg;
    if (numeric)
        seg = qrcodegen_makeNumeric(text.c_str(), segBuf.data());
    else if (alnum)
        seg = qrcodegen_makeAlphanumeric(text.c_str(), segBuf.data());
    else
        seg = qrcodegen_makeBytes(data.data(), data.size(), segBuf.data());
    std::vector<std::uint8_t> qr(qrcodegen_BUFFER_LEN_MAX), temp(qrcodegen_BUFFER_LEN_MAX);
    // Out-of-range levels are clamped, so 7 becomes 3 and -1 becomes 0.
    const auto ecl = static_cast<qrcodegen_Ecc>(std::clamp(level, 0, 3));
    // boostEcl false keeps the requested level; this fails only when no version up to the maximum
    // holds the data.
    if (!qrcodegen_encodeSegmentsAdvanced(&seg, 1, ecl, qrcodegen_VERSION_MIN,
                                          qrcodegen_VERSION_MAX, qrcodegen_Mask_AUTO, false,
                                          temp.data(), qr.data())) {
        out.error = "QR Code data too long for the error correction level";
        return out;
    }
    out.size = qrcodegen_getSize(qr.data());
    // Version 1 gives 21 modules per side, so 441 entries.
    out.dark.resize(static_cast<std::size_t>(out.size) * out.size);
    for (int y = 0; y < out.size; ++y)
        for (int x = 0; x < out.size; ++x)
            out.dark[static_cast<std::size_t>(y) * out.size + x] =
                qrcodegen_getModule(qr.data(), x, y) ? 1 : 0;
    return out;
}

} // namespace kq::vprinter
