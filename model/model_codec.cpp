/*
 * Turns a 32-bit query code into a slash-separated model-file path, and offers two helpers:
 * saturating decimal parsing and a check on model ids that go into file names. BuildQueryPath
 * splits the code into bytes, picks a group, and appends names from the lookup tables ModeName,
 * FontName and CounterKind. Paper-width paths go through PaperPath, which marks where a default
 * width must be spliced in later.
 */
#include "model/model_codec.h"

#include "kq/model_info.h"

#include <charconv>
#include <limits>

namespace kq::model {

namespace {

std::string_view ModeName(std::uint32_t mode) {
    switch (mode) {
    case 0:
        return "Standard";
    case 1:
        return "Emulation";
    default:
        return {};
    }
}

std::string_view FontName(std::uint32_t font) {
    switch (font) {
    case 0:
        return "FontA";
    case 1:
        return "FontB";
    default:
        return {};
    }
}

std::string_view CounterKind(std::uint32_t b) {
    switch (b) {
    case 1:
        return "Recipt";
    case 2:
        return "Slip";
    case 3:
        return "Validation";
    case 4:
        return "Endorsement";
    case 5:
        return "MICR";
    case 6:
        return "Check";
    case 7:
        return "Card";
    default:
        return {};
    }
}

// Produces "PaperWidth/<width>/<mode><tail>", failing when the mode byte has no name. When
// PaperWidthName gives no name for b, the width is left out and its position recorded: widthAt =
// 11, just after "PaperWidth/".
bool PaperPath(std::uint32_t b, std::uint32_t mode, std::string_view tail, QueryPath& out) {
    const auto modeName = ModeName(mode);
    if (modeName.empty()) return false;
    out = "PaperWidth/";
    const auto width = PaperWidthName(b);
    if (width.empty()) {
        out.needsDefaultWidth = true;
        out.widthAt = out.size;
    } else {
        out += width;
    }
    out += "/";
    out += modeName;
    out += tail;
    return true;
}

} // namespace

bool BuildQueryPath(std::uint32_t code, QueryPath& out) {
    out.size = 0; // not the whole buffer: a query is often only a few characters long
    out.needsDefaultWidth = false;
    out.widthAt = 0;
    const std::uint32_t low = code & 0xFFFFu;
    const std::uint32_t high = code >> 16;
    const std::uint32_t m = low & 0xFF00u;
    const std::uint32_t b = low & 0xFFu;
    const std::uint32_t bits16 = (code >> 16) & 0xFFu;
    const std::uint32_t bits24 = code >> 24;
    // The second byte takes precedence, then the low byte, then the high half. Code 0x0002 and
    // code 0x00020000 both land in group 2. Code 0x01000201 lands in group 0x200 with width byte
    // 1, mode byte 0 and font byte 1, giving "PaperWidth/<width 1>/Standard/Column/FontB".
    const std::uint32_t group = m != 0 ? m : (b != 0 ? b : high);

    switch (group) {
    case 1:
        out = high == 1 ? "ModelName/DLE_DC4" : "ModelName";
        return true;
    case 2:
        out = "DeviceId";
        return true;
    case 3:
        out = "DPI";
        return true;
    case 4:
        out = "NVSize/";
        if (high == 0)
            out += "Graphics";
        else if (high == 1)
            out += "Iamge";
        return true;
    case 0x100:
        return PaperPath(b, bits16, "/PrintableArea", out);
    case 0x200: {
        const auto font = FontName(bits24);
        if (font.empty()) return false;
        if (!PaperPath(b, bits16, "/Column/", out)) return false;
        out += font;
        return true;
    }
    case 0x300:
        if (high == 0xF001)
            out = "DeviceInfo/Support";
        else if (high == 0xF002)
            out = "DeviceInfo/CheckCommand";
        else
            return false;
        return true;
    case 0x400:
        out = "MaintenanceCounter/";
        out += CounterKind(b);
        out += "/";
        // With bits16 equal to 1, the top byte is appended as a number, e.g. 0x05010401 gives
        // "MaintenanceCounter/Recipt/5". A byte is at most 255, so three of the four characters
        // suffice.
        if (bits16 == 1) {
            char number[4];
            out += std::string_view(number, std::to_chars(number, number + 4, bits24).ptr - number);
        }
        return true;
    case 0x500:
        out = "KQ-i/zPOS-Print/";
        if (b == 1) out += "OFSC";
        if (high == 0xF001) out += "/Support";
        return true;
    case 0x600:
        out = "KQ-i/NetworkPrinter/";
        if (bits16 == 1) out += "Count";
        return true;
    case 0xF001:
        out = "Support";
        return true;
    default:
        return false;
    }
}

std::int32_t DecimalValue(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // Values are clamped to 2^31 while digits are read, so long inputs cannot overflow. That bound
    // lets "-2147483648" come out exact, while the positive side saturates to INT32_MAX. " -12ab"
    // gives -12 and "x" gives 0.
    constexpr std::int64_t limit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    std::int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > limit) value = limit;
    }
    if (negative) return static_cast<std::int32_t>(-value);
    return value >= limit ? std::numeric_limits<std::int32_t>::max()
                          : static_cast<std::int32_t>(value);
}

bool IsSafeModelId(std::string_view id) {
    if (id.empty() || id == "." || id == "..") return false;
    for (const char c : id) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) return false;
        switch (c) {
        case '\\':
        case '/':
        case ':':
        case '*':
        case '?':
        case '"':
        case '<':
        case '>':
        case '|':
            return false;
        default:
            break;
        }
    }
    return true;
}

} // namespace kq::model
