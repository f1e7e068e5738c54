#pragma once
// Draws a receipt into a grey picture: text with the system's GDI fonts,
// pictures and rules dot by dot. Win32 (GDI), no window.

#include <cstdint>
#include <string>
#include <vector>

#include "vprinter/receipt.h"

namespace kq::vprinter {

struct GrayImage {
    std::int32_t width = 0, height = 0;
    std::vector<std::uint8_t> pixels; // row by row, 0 black .. 255 white
};

// The monospaced face the printer fonts are drawn with: `wanted` when the
// system has it, else the first of a few common ones that it has.
std::wstring ChooseFontFace(const std::wstring& wanted);

// Renders the whole receipt at its setup's width (and at least one dot high).
// False when the picture could not be made (no memory, no GDI).
bool RenderReceipt(const Receipt& receipt, const std::wstring& face, GrayImage& out);

} // namespace kq::vprinter
