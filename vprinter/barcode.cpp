/*
 * Encodes the data bytes of one GS k barcode system into a BarcodeSymbol: alternating bar and
 * space widths plus the human-readable text, or a symbol that holds only an error. EncodeBarcode
 * maps systems 0..6 onto 65..71 and dispatches to one encoder per symbology. UPC-A reuses the
 * EAN-13 encoder, and the two-width symbologies share PutWide's narrow 2 and wide 5 half-module
 * widths. Where a symbology has a check digit or check values, they are computed here, and a check
 * digit supplied in the data is never read. BarcodeElementDots and BarcodeWidthDots then scale the
 * widths by the module width.
 */
#include "vprinter/barcode.h"

#include <array>
#include <string_view>

namespace kq::vprinter {

namespace {

using Data = std::span<const std::uint8_t>;

// A failed symbol has no widths and no text; callers tell failure apart by the non-empty error.
BarcodeSymbol Fail(std::string why) {
    BarcodeSymbol s;
    s.error = std::move(why);
    return s;
}

// Appends widths written as digits ("3211").
void Put(BarcodeSymbol& s, std::string_view digits) {
    // Each character must be a digit; '3' becomes width 3.
    for (char c : digits)
        s.widths.push_back(static_cast<std::uint8_t>(c - '0'));
}

bool AllDigits(Data d) {
    for (auto b : d)
        if (b < '0' || b > '9') return false;
    // Empty data is rejected here, so every encoder that calls this also refuses an empty input.
    return !d.empty();
}

// ---- EAN / UPC -----------------------------------------------------------------

// Left-hand odd (set A) widths, space first; set B is set A reversed; the
// right-hand set has set A's widths, bar first.
constexpr std::array<std::string_view, 10> kEanA = {"3211", "2221", "2122", "1411", "1132",
                                                    "1231", "1114", "1312", "1213", "3112"};
// Parity of the six left-hand digits of EAN-13 by the first digit (1 = set B).
constexpr std::array<std::uint8_t, 10> kEan13Parity = {0x00, 0x0B, 0x0D, 0x0E, 0x13,
                                                       0x19, 0x1C, 0x15, 0x16, 0x1A};
// Parity of UPC-E's six digits by the check digit, number system 0 (1 = set B).
constexpr std::array<std::uint8_t, 10> kUpcEParity = {0x38, 0x34, 0x32, 0x31, 0x2C,
                                                      0x26, 0x23, 0x2A, 0x29, 0x25};

void PutDigit(BarcodeSymbol& s, int digit, bool setB) {
    // Set B pushes set A's four widths in reverse order, so for digit 0 the widths run 1, 1, 2, 3
    // instead of 3, 2, 1, 1.
    std::string_view a = kEanA[digit];
    if (!setB) return Put(s, a);
    for (auto it = a.rbegin(); it != a.rend(); ++it)
        s.widths.push_back(static_cast<std::uint8_t>(*it - '0'));
}

// Check digit for digits weighted 3, 1, 3, ... from the right end.
int CheckDigit(const std::vector<int>& d) {
    // Example for EAN-8's seven digits 1234567, read from the right: 7·3 + 6·1 + 5·3 + 4·1 + 3·3 +
    // 2·1 + 1·3 = 60, so the check digit is (10 - 0) % 10 = 0.
    int sum = 0;
    for (std::size_t i = 0; i < d.size(); ++i)
        sum += d[d.size() - 1 - i] * (i % 2 == 0 ? 3 : 1);
    return (10 - sum % 10) % 10;
}

// The caller must have checked that data holds at least n bytes and that they are all digits;
// nothing is checked here.
std::vector<int> Digits(Data d, std::size_t n) {
    std::vector<int> out;
    for (std::size_t i = 0; i < n; ++i)
        out.push_back(d[i] - '0');
    return out;
}

// d[0] is never drawn as bars. It only picks the parity entry, whose bit 5 governs digit 1 and
// whose bit 0 governs digit 6. The right half always uses the right-hand set.
BarcodeSymbol Ean13(std::vector<int> d) { // 12 digits; the check digit is added
    d.push_back(CheckDigit(d));
    BarcodeSymbol s;
    Put(s, "111");
    for (int i = 1; i <= 6; ++i)
        PutDigit(s, d[i], (kEan13Parity[d[0]] >> (6 - i)) & 1);
    Put(s, "11111");
    for (int i = 7; i <= 12; ++i)
        PutDigit(s, d[i], false);
    Put(s, "111");
    for (int v : d)
        s.text += static_cast<char>('0' + v);
    return s;
}

BarcodeSymbol UpcA(Data data) {
    if ((data.size() != 11 && data.size() != 12) || !AllDigits(data))
        return Fail("UPC-A takes 11 or 12 digits");
    // Only the first 11 digits are read, so a 12th digit in the data is ignored. The leading 0
    // makes the EAN-13 encoder draw the number, and that 0 is removed from the text again.
    std::vector<int> d = Digits(data, 11);
    d.insert(d.begin(), 0);
    BarcodeSymbol s = Ean13(d);
    s.text.erase(0, 1);
    return s;
}

BarcodeSymbol Ean13Of(Data data) {
    if ((data.size() != 12 && data.size() != 13) || !AllDigits(data))
        return Fail("EAN-13 takes 12 or 13 digits");
    // A 13th digit is not compared with the computed one; only 12 digits are read.
    return Ean13(Digits(data, 12));
}

// Both halves use set A, four digits each, around the five-element centre pattern, with the check
// digit as the eighth digit.
BarcodeSymbol Ean8(Data data) {
    if ((data.size() != 7 && data.size() != 8) || !AllDigits(data))
        return Fail("EAN-8 takes 7 or 8 digits");
    std::vector<int> d = Digits(data, 7);
    d.push_back(CheckDigit(d));
    BarcodeSymbol s;
    Put(s, "111");
    for (int i = 0; i < 4; ++i)
        PutDigit(s, d[i], false);
    Put(s, "11111");
    for (int i = 4; i < 8; ++i)
        PutDigit(s, d[i], false);
    Put(s, "111");
    for (int v : d)
        s.text += static_cast<char>('0' + v);
    return s;
}

// UPC-E from "0" and six digits (optionally followed by the check digit), or six digits.
BarcodeSymbol UpcE(Data data) {
    // An 8-byte input has its last digit skipped: only the six digits after the leading 0 are
    // read.
    if (!AllDigits(data)) return Fail("UPC-E takes digits");
    std::vector<int> e;
    if (data.size() == 6)
        e = Digits(data, 6);
    else if ((data.size() == 7 || data.size() == 8) && data[0] == '0')
        e = Digits(data.subspan(1), 6);
    else
        return Fail("UPC-E takes 0 and six digits");
    // The check digit is the one of the UPC-A number this symbol stands for.
    std::vector<int> a{0, e[0], e[1]};
    // The last digit decides where the zeros of the expanded UPC-A number go. For example, e =
    // 123455 has e[5] = 5, which falls to the default branch and gives a = 0,1,2,3,4,5,0,0,0,0,5;
    // its check digit is 8.
    switch (e[5]) {
    case 0:
    case 1:
    case 2:
        a.insert(a.end(), {e[5], 0, 0, 0, 0, e[2], e[3], e[4]});
        break;
    case 3:
        a.insert(a.end(), {e[2], 0, 0, 0, 0, 0, e[3], e[4]});
        break;
    case 4:
        a.insert(a.end(), {e[2], e[3], 0, 0, 0, 0, 0, e[4]});
        break;
    default:
        a.insert(a.end(), {e[2], e[3], e[4], 0, 0, 0, 0, e[5]});
        break;
    }
    // The check digit is not drawn as its own character. It only selects the parity pattern, whose
    // bit 5 governs e[0] down to bit 0 for e[5].
    const int check = CheckDigit(a);
    BarcodeSymbol s;
    Put(s, "111");
    for (int i = 0; i < 6; ++i)
        PutDigit(s, e[i], (kUpcEParity[check] >> (5 - i)) & 1);
    // There is no centre pattern, only the six-element end pattern.
    Put(s, "111111");
    s.text = "0";
    for (int v : e)
        s.text += static_cast<char>('0' + v);
    s.text += static_cast<char>('0' + check);
    return s;
}

// ---- two-width symbologies -------------------------------------------------------

// Wide elements as bits, first element in the highest bit.
void PutWide(BarcodeSymbol& s, unsigned bits, int count) {
    // The highest of the `count` bits is pushed first, so the first element's width comes out
    // first.
    for (int i = count - 1; i >= 0; --i)
        s.widths.push_back((bits >> i) & 1 ? 5 : 2);
}

constexpr std::string_view kCode39Chars = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%*";
constexpr std::array<std::uint16_t, 44> kCode39 = {
    0x034, 0x121, 0x061, 0x160, 0x031, 0x130, 0x070, 0x025, 0x124, 0x064, 0x109,
    0x049, 0x148, 0x019, 0x118, 0x058, 0x00D, 0x10C, 0x04C, 0x01C, 0x103, 0x043,
    0x142, 0x013, 0x112, 0x052, 0x007, 0x106, 0x046, 0x016, 0x181, 0x0C1, 0x1C0,
    0x091, 0x190, 0x0D0, 0x085, 0x184, 0x0C4, 0x0A8, 0x0A2, 0x08A, 0x02A, 0x094};

BarcodeSymbol Code39(Data data) {
    std::string text(data.begin(), data.end());
    if (text.empty()) return Fail("CODE39 takes at least one character");
    // A missing start or stop '*' is added. The single byte "*" becomes "**" through the size
    // test, which keeps one '*' from serving as both start and stop.
    if (text.front() != '*') text = "*" + text;
    if (text.size() < 2 || text.back() != '*') text += '*';
    BarcodeSymbol s;
    s.halfModules = true;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto at = kCode39Chars.find(text[i]);
        // A '*' is accepted only as the first or last character.
        const bool inner = i > 0 && i + 1 < text.size();
        if (at == std::string_view::npos || (inner && text[i] == '*'))
            return Fail("CODE39 cannot encode this character");
        // A narrow space (2 half modules) separates characters, so each character after the first
        // adds 10 elements.
        if (i > 0) s.widths.push_back(2); // gap between characters
        PutWide(s, kCode39[at], 9);
    }
    s.text = text;
    return s;
}

constexpr std::array<std::uint8_t, 10> kItf = {0x06, 0x11, 0x09, 0x18, 0x05,
                                               0x14, 0x0C, 0x03, 0x12, 0x0A};

BarcodeSymbol Itf(Data data) {
    // An empty input fails through AllDigits; an odd count fails because the digits are drawn in
    // pairs.
    if (!AllDigits(data) || data.size() % 2 != 0) return Fail("ITF takes an even number of digits");
    BarcodeSymbol s;
    s.halfModules = true;
    PutWide(s, 0x0, 4); // start: narrow bar, space, bar, space
    for (std::size_t i = 0; i < data.size(); i += 2) {
        // The first digit of each pair sets the five bar widths and the second sets the five space
        // widths, interleaved bar then space.
        const unsigned bars = kItf[data[i] - '0'], spaces = kItf[data[i + 1] - '0'];
        for (int j = 4; j >= 0; --j) {
            s.widths.push_back((bars >> j) & 1 ? 5 : 2);
            s.widths.push_back((spaces >> j) & 1 ? 5 : 2);
        }
    }
    PutWide(s, 0x4, 3); // stop: wide bar, narrow space, narrow bar
    s.text.assign(data.begin(), data.end());
    return s;
}

constexpr std::string_view kCodabarChars = "0123456789-$:/.+ABCD";
constexpr std::array<std::uint8_t, 20> kCodabar = {0x03, 0x06, 0x09, 0x60, 0x12, 0x42, 0x21,
                                                   0x24, 0x30, 0x48, 0x0C, 0x18, 0x45, 0x51,
                                                   0x54, 0x15, 0x1A, 0x29, 0x0B, 0x0E};

BarcodeSymbol Codabar(Data data) {
    std::string text;
    for (auto b : data)
        text += static_cast<char>(b >= 'a' && b <= 'd' ? b - 32 : b);
    auto isStartStop = [](char c) { return c >= 'A' && c <= 'D'; };
    if (text.size() < 2 || !isStartStop(text.front()) || !isStartStop(text.back()))
        return Fail("CODABAR starts and ends with A to D");
    BarcodeSymbol s;
    s.halfModules = true;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto at = kCodabarChars.find(text[i]);
        const bool inner = i > 0 && i + 1 < text.size();
        // A..D are accepted only at the two ends, and every other character must be in the
        // character table.
        if (at == std::string_view::npos || (inner && isStartStop(text[i])))
            return Fail("CODABAR cannot encode this character");
        if (i > 0) s.widths.push_back(2);
        PutWide(s, kCodabar[at], 7);
    }
    s.text.assign(data.begin(), data.end());
    return s;
}

// ---- CODE93 ---------------------------------------------------------------------------

constexpr std::array<std::string_view, 49> kCode93 = {
    "131112", "111213", "111312", "111411", "121113", "121212", "121311", "111114", "131211",
    "141111", "211113", "211212", "211311", "221112", "221211", "231111", "112113", "112212",
    "112311", "122112", "132111", "111123", "111222", "111321", "121122", "131121", "212112",
    "212211", "211122", "211221", "221121", "222111", "112122", "112221", "122121", "123111",
    "121131", "311112", "311211", "321111", "112131", "113121", "211131", "121221", "312111",
    "311121", "122211", "111141", "1111411"};
constexpr std::string_view kCode93Chars = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%";
enum : int { k93Dollar = 43, k93Percent = 44, k93Slash = 45, k93Plus = 46, k93Start = 47 };

// The values that stand for one ASCII character (full ASCII through shifts).
bool Code93Values(std::uint8_t c, std::vector<int>& out) {
    auto letter = [](int shift, char l, std::vector<int>& o) {
        o.push_back(shift);
        // Letter values start at 10 because 'A' sits at index 10 of kCode93Chars. For example, 'a'
        // (0x61) takes the plus branch and becomes {46, 10}.
        o.push_back(10 + (l - 'A'));
    };
    // Bytes with the high bit set cannot be encoded; characters in the table map to their own
    // index.
    if (c >= 0x80) return false;
    if (const auto at = kCode93Chars.find(static_cast<char>(c)); at != std::string_view::npos) {
        out.push_back(static_cast<int>(at));
        return true;
    }
    if (c == 0)
        letter(k93Percent, 'U', out);
    else if (c <= 26)
        letter(k93Dollar, static_cast<char>('A' + c - 1), out);
    else if (c <= 31)
        letter(k93Percent, static_cast<char>('A' + c - 27), out);
    else if (c >= 'a' && c <= 'z')
        letter(k93Plus, static_cast<char>(c - 32), out);
    else if (c >= '!' && c <= ',')
        letter(k93Slash, static_cast<char>('A' + c - '!'), out);
    else if (c == ':')
        letter(k93Slash, 'Z', out);
    else if (c >= ';' && c <= '?')
        letter(k93Percent, static_cast<char>('F' + c - ';'), out);
    else if (c == '@')
        letter(k93Percent, 'V', out);
    else if (c >= '[' && c <= '_')
        letter(k93Percent, static_cast<char>('K' + c - '['), out);
    else if (c == '`')
        letter(k93Percent, 'W', out);
    else if (c >= '{' && c <= 0x7F)
        letter(k93Percent, static_cast<char>('P' + c - '{'), out);
    else
        return false;
    return true;
}

BarcodeSymbol Code93(Data data) {
    if (data.empty()) return Fail("CODE93 takes at least one character");
    std::vector<int> v;
    for (auto b : data)
        if (!Code93Values(b, v)) return Fail("CODE93 cannot encode this character");
    // There are two check values, weighted 1..20 and then 1..15 from the right; the second one
    // also covers the first. For v = {1, 2}: 2·1 + 1·2 = 4, then 4·1 + 2·1·2 + 1·3 = 11, giving
    // {1, 2, 4, 11}.
    for (int weightMax : {20, 15}) {
        int sum = 0;
        for (std::size_t i = 0; i < v.size(); ++i)
            sum += v[v.size() - 1 - i] * static_cast<int>(i % weightMax + 1);
        v.push_back(sum % 47);
    }
    BarcodeSymbol s;
    Put(s, kCode93[k93Start]);
    for (int x : v)
        Put(s, kCode93[x]);
    Put(s, kCode93[48]); // stop and termination bar
    for (auto b : data)
        s.text += b >= 0x20 && b < 0x7F ? static_cast<char>(b) : ' ';
    return s;
}

// ---- CODE128 ----------------------------------------------------------------------

constexpr std::array<std::string_view, 107> kCode128 = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212",
    "221213", "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221",
    "223211", "221132", "221231", "213212", "223112", "312131", "311222", "321122", "321221",
    "312212", "322112", "322211", "212123", "212321", "232121", "111323", "131123", "131321",
    "112313", "132113", "132311", "211313", "231113", "231311", "112133", "112331", "132131",
    "113123", "113321", "133121", "313121", "211331", "231131", "213113", "213311", "213131",
    "311123", "311321", "331121", "312113", "312311", "332111", "314111", "221411", "431111",
    "111224", "111422", "121124", "121421", "141122", "141221", "112214", "112412", "122114",
    "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111", "111242",
    "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311",
    "113141", "114131", "311141", "411131", "211412", "211214", "211232", "2331112"};

// Data starts with {A, {B or {C; "{" escapes code set changes, shift, FNC1..4
// and "{" itself. Code set C takes byte values 0..99.
BarcodeSymbol Code128(Data data) {
    // The first two bytes choose the start code: 103 for {A, 104 for {B, 105 for {C.
    if (data.size() < 2 || data[0] != '{' || data[1] < 'A' || data[1] > 'C')
        return Fail("CODE128 data starts with {A, {B or {C");
    int set = data[1] - 'A';
    std::vector<int> v{103 + set};
    std::string text;
    bool shift = false;
    for (std::size_t i = 2; i < data.size(); ++i) {
        std::uint8_t c = data[i];
        // A shift switches only the next character between sets A and B. It is cleared here at
        // once, so an escape that follows the shift uses up the shift.
        const int active = shift ? (set == 0 ? 1 : 0) : set;
        shift = false;
        if (c == '{') {
            if (++i >= data.size()) return Fail("CODE128 data ends inside an escape");
            const std::uint8_t e = data[i];
            switch (e) {
            case 'A':
            case 'B':
            case 'C':
                // An escape that switches to the set already in use fails instead of emitting a
                // redundant switch code.
                if (e - 'A' == set) return Fail("CODE128 switches to the set it is in");
                v.push_back(e == 'A' ? 101 : e == 'B' ? 100 : 99);
                set = e - 'A';
                continue;
            case 'S':
                if (set == 2) return Fail("CODE128 has no shift in code set C");
                v.push_back(98);
                shift = true;
                continue;
            case '1':
                v.push_back(102);
                continue;
            case '2':
            case '3':
                if (set == 2) return Fail("CODE128 has no FNC2 or FNC3 in code set C");
                v.push_back(e == '2' ? 97 : 96);
                continue;
            case '4':
                if (set == 2) return Fail("CODE128 has no FNC4 in code set C");
                // FNC4 pushes 101 in set A and 100 in set B.
                v.push_back(set == 0 ? 101 : 100);
                continue;
            case '{':
                break; // a literal "{"
            default:
                return Fail("CODE128 has an unknown escape");
            }
            // "{{" falls through as a literal '{' byte, encoded in the active set like any other
            // byte.
            c = '{';
        }
        if (active == 2) {
            // In set C each byte is one value 0..99 and shows as two digits, so byte 7 adds value
            // 7 and the text "07".
            if (c > 99) return Fail("CODE128 code set C takes values 0..99");
            v.push_back(c);
            text += static_cast<char>('0' + c / 10);
            text += static_cast<char>('0' + c % 10);
        } else if (active == 0) {
            if (c > 0x5F) return Fail("CODE128 code set A cannot encode this character");
            // In set A, control bytes 0x00..0x1F map to values 64..95 and show as spaces in the
            // text; bytes 0x20..0x5F map to 0..63.
            v.push_back(c < 0x20 ? c + 64 : c - 32);
            text += c < 0x20 ? ' ' : static_cast<char>(c);
        } else {
            if (c < 0x20 || c > 0x7F)
                return Fail("CODE128 code set B cannot encode this character");
            v.push_back(c - 32);
            text += c == 0x7F ? ' ' : static_cast<char>(c);
        }
    }
    // The start code has weight 1 and each later value is weighted by its position. For example,
    // {BA gives v = {104, 33}, 104 + 33 = 137, and 137 % 103 = 34.
    int sum = v[0];
    for (std::size_t i = 1; i < v.size(); ++i)
        sum += static_cast<int>(i) * v[i];
    v.push_back(sum % 103);
    v.push_back(106);
    BarcodeSymbol s;
    for (int x : v)
        Put(s, kCode128[x]);
    s.text = text;
    return s;
}

} // namespace

BarcodeSymbol EncodeBarcode(std::uint8_t system, Data data) {
    // Systems 0..6 are moved onto 65..71, so system 2 and system 67 both reach EAN-13.
    if (system <= 6) system = static_cast<std::uint8_t>(system + 65);
    switch (system) {
    case 65:
        return UpcA(data);
    case 66:
        return UpcE(data);
    case 67:
        return Ean13Of(data);
    case 68:
        return Ean8(data);
    case 69:
        return Code39(data);
    case 70:
        return Itf(data);
    case 71:
        return Codabar(data);
    case 72:
        return Code93(data);
    case 73:
        return Code128(data);
    default:
        return Fail("this barcode system is not supported");
    }
}

std::vector<std::uint32_t> BarcodeElementDots(const BarcodeSymbol& s, unsigned module) {
    std::vector<std::uint32_t> out;
    out.reserve(s.widths.size());
    for (auto w : s.widths)
        out.push_back(s.halfModules ? (w * module + 1) / 2 : w * module);
    return out;
}

// The sum is 64-bit, so adding many 32-bit element widths cannot overflow.
std::uint64_t BarcodeWidthDots(const BarcodeSymbol& s, unsigned module) {
    std::uint64_t sum = 0;
    for (auto d : BarcodeElementDots(s, module))
        sum += d;
    return sum;
}

} // namespace kq::vprinter
