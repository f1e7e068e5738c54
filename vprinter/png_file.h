#pragma once
// Writes a grey picture as a PNG file through the platform's imaging
// component (WIC). Win32.

#include <cstdint>
#include <string>

#include "vprinter/receipt_render.h"

namespace kq::vprinter {

// 8-bit grey PNG with the dot density as its resolution. False (and `error`)
// when WIC is missing or the file cannot be written.
bool WritePng(const std::wstring& path, const GrayImage& image, std::uint32_t dpi,
              std::string& error);

} // namespace kq::vprinter
