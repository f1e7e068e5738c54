// Feeds arbitrary UTF-16 code units through the section line codec.
#include "lang/lang_line.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::wstring buffer;
    // Bytes are paired little-endian into code units; an odd trailing byte is ignored.
    for (std::size_t i = 0; i + 1 < size; i += 2)
        buffer.push_back(static_cast<wchar_t>(data[i] | (data[i + 1] << 8)));
    for (std::wstring_view raw : kq::lang::SplitLines(buffer)) {
        // These are the part counts FewestParts can require.
        for (std::size_t fewest : {1u, 2u, 4u}) {
            auto line = kq::lang::ParseLine(raw, fewest);
            if (!line) continue;
            // A line that parses must have at least the required parts.
            if (line->parts.size() < fewest) __builtin_trap();
            (void)kq::lang::ParseReference(line->parts[0]);
            const std::wstring text = kq::lang::ExpandEscapes(line->parts[0]);
            // Expansion may at most double a text's length.
            if (text.size() > 2 * line->parts[0].size()) __builtin_trap();
            for (const auto& part : line->parts)
                (void)kq::lang::ParseNumber(part);
        }
    }
    return 0;
}
