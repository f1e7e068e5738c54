/*
 * Parses a settings file of [default] and [printer ADDRESS|MAC] sections holding key = value lines
 * into a SettingsFile, or returns the first error with its line number. Parser reads line by line,
 * with current_ pointing at the Values of the section being filled. Each check calls Fail, which
 * throws Failed, and ParseSettingsFile turns that into its returned FileError, so parsing stops at
 * the first problem. Texts go through the caller's encoder and are limited in encoded bytes. Merge
 * later lays a printer's section over the defaults key by key.
 */
#include "fleet/settings_file.h"

#include <algorithm>
#include <cstring>

#include "netcfg/texts.h"

namespace kq::fleet {

namespace {

// The values Put stores for method = auto and method = fixed.
constexpr std::uint16_t kAuto = 0x0004;
constexpr std::uint16_t kFixed = 0x8000;

struct Failed {
    FileError error;
};

[[noreturn]] void Fail(int line, std::string message) {
    throw Failed{{line, std::move(message)}};
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// ASCII-only lowering: keys and section kinds match in any case, while other bytes stay as they
// are.
std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool ValidUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t n;
        std::uint32_t cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            n = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            n = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            n = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // The lead byte and its n continuation bytes must all lie inside the text: with n = 2,
        // index i + 2 must be below the size.
        if (i + n >= s.size()) return false;
        for (std::size_t k = 1; k <= n; ++k) {
            const auto t = static_cast<unsigned char>(s[i + k]);
            if ((t & 0xC0) != 0x80) return false;
            cp = cp << 6 | (t & 0x3F);
        }
        static constexpr std::uint32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
        // kLeast rejects overlong forms by sequence length: C0 80 decodes to 0, below 0x80, and
        // fails; ED A0 80 decodes to 0xD800, a surrogate, and fails too.
        if (cp < kLeast[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += n + 1;
    }
    return true;
}

std::string Quoted(std::string_view s) {
    return "\"" + std::string(s) + "\"";
}

// The value of a line: quotes keep spaces at either end.
std::string_view Unquote(std::string_view v) {
    // A value loses its quotes only when it both starts and ends with one, so location = "  Hall "
    // keeps its spaces, while a lone or inner quote stays.
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') return v.substr(1, v.size() - 2);
    return v;
}

std::uint32_t Address(int line, std::string_view key, std::string_view v) {
    std::uint32_t out = 0;
    std::string error = ParseAddressSetting(key, v, out);
    if (!error.empty()) Fail(line, error);
    return out;
}

std::vector<std::uint32_t> Servers(int line, std::string_view v) {
    std::vector<std::uint32_t> out;
    std::size_t at = 0;
    while (at < v.size()) {
        std::size_t end = v.find_first_of(", ", at);
        if (end == std::string_view::npos) end = v.size();
        std::string_view item = v.substr(at, end - at);
        if (!item.empty()) out.push_back(Address(line, "dns-servers", item));
        at = end + 1;
    }
    // The count is checked after every item has parsed, so a bad address is reported before a
    // count that is too high.
    if (out.size() > kMaxDnsServers) Fail(line, "dns-servers: more than 8 addresses");
    return out;
}

class Parser {
public:
    explicit Parser(const TextEncoder& encode) : encode_(encode) {}
    SettingsFile Run(std::string_view text);

private:
    void Line(int line, std::string_view s);
    void Header(int line, std::string_view inner);
    void Setting(int line, std::string_view key, std::string_view value);
    std::string Text(int line, std::string_view key, std::string_view v, std::size_t most);
    template <typename T>
    void Put(std::optional<Given<T>>& slot, int line, std::string_view key, T value);

    const TextEncoder& encode_;
    SettingsFile file_;
    Values* current_ = nullptr;
    bool inDefault_ = false;
};

std::string Parser::Text(int line, std::string_view key, std::string_view v, std::size_t most) {
    auto encoded = encode_(v);
    // Fails when the encoder cannot represent the text; the limit counts encoded bytes, not
    // characters.
    if (!encoded)
        Fail(line, std::string(key) + ": " + Quoted(v) +
                       " has characters the printers' code page cannot hold");
    if (encoded->size() > most)
        Fail(line, std::string(key) + ": longer than " + std::to_string(most) + " bytes");
    return *encoded;
}

template <typename T>
void Parser::Put(std::optional<Given<T>>& slot, int line, std::string_view key, T value) {
    // Duplicates are refused only within one section; the same key in [default] and in a printer
    // section is allowed, and Merge prefers the section's.
    if (slot)
        Fail(line, std::string(key) + " is given twice in this section (first on line " +
                       std::to_string(slot->line) + ")");
    slot = Given<T>{std::move(value), line};
}

void Parser::Header(int line, std::string_view inner) {
    inner = Trim(inner);
    std::size_t space = inner.find_first_of(" \t");
    std::string kind = Lower(inner.substr(0, space));
    std::string_view name = space == std::string_view::npos ? "" : Trim(inner.substr(space));
    // "[default]" must have nothing after the word; "[default x]" falls through to the printer
    // check and fails as an unknown section.
    if (kind == "default" && name.empty()) {
        if (file_.defaultsLine)
            Fail(line, "[default] is given twice (first on line " +
                           std::to_string(file_.defaultsLine) + ")");
        file_.defaultsLine = line;
        current_ = &file_.defaults;
        inDefault_ = true;
        return;
    }
    if (kind != "printer")
        Fail(line, "unknown section " + Quoted(inner) + ": [default] or [printer ADDRESS|MAC]");
    auto target = ParseTarget(name);
    if (!target)
        Fail(line, "[printer " + std::string(name) +
                       "]: name the printer by its address (a.b.c.d) or MAC (00:26:AB:00:00:01)");
    for (const Section& s : file_.printers)
        if (s.target == *target)
            Fail(line, "printer " + target->Text() + " has a section already (line " +
                           std::to_string(s.line) + ")");
    if (file_.printers.size() >= kMaxPrinters)
        Fail(line, "more than " + std::to_string(kMaxPrinters) + " printers");
    // current_ is taken from back() after push_back, since push_back may move earlier sections and
    // leave older pointers dangling.
    file_.printers.push_back(Section{line, *target, {}});
    current_ = &file_.printers.back().values;
    inDefault_ = false;
}

void Parser::Setting(int line, std::string_view key, std::string_view value) {
    const std::string k = Lower(key);
    if (!current_)
        Fail(line, Quoted(key) + " is outside a section: begin with [default] or [printer ...]");
    Values& v = *current_;
    if (k == "method") {
        // Only the method value is lowered, so "Auto" is accepted; addresses and texts keep their
        // case.
        std::string m = Lower(value);
        if (m != "fixed" && m != "auto")
            Fail(line, "method: " + Quoted(value) + " is not fixed or auto");
        Put(v.method, line, k, m == "auto" ? kAuto : kFixed);
    } else if (k == "address") {
        if (inDefault_)
            Fail(line, "address in [default] would give every printer the same address");
        Put(v.address, line, k, Address(line, k, value));
    } else if (k == "mask") {
        Put(v.mask, line, k, Address(line, k, value));
    } else if (k == "gateway") {
        Put(v.gateway, line, k, Address(line, k, value));
    } else if (k == "location" || k == "admin") {
        Put(k == "location" ? v.location : v.admin, line, k, Text(line, k, value, kMaxTextBytes));
    } else if (k == "dns-name1" || k == "dns-name2") {
        bool first = k == "dns-name1";
        Put(first ? v.dnsName1 : v.dnsName2, line, k,
            Text(line, k, value, first ? kMaxDnsName1 : kMaxDnsName2));
    } else if (k == "dns-servers") {
        Put(v.dnsServers, line, k, Servers(line, value));
    } else if (k == "password" || k == "new-password") {
        Put(k == "password" ? v.password : v.newPassword, line, k,
            Text(line, k, value, kMaxPassword));
    } else {
        Fail(line, "unknown key " + Quoted(key) +
                       " (method, address, mask, gateway, location, admin, dns-name1, "
                       "dns-name2, dns-servers, password, new-password)");
    }
}

void Parser::Line(int line, std::string_view s) {
    // The UTF-8 check runs on the untrimmed line before comments are skipped, so a comment line
    // with bad bytes still fails.
    if (!ValidUtf8(s)) Fail(line, "not UTF-8 text");
    s = Trim(s);
    if (s.empty() || s.front() == '#' || s.front() == ';') return;
    // A tab is the only control character allowed; a CR inside a line, not at its end, fails here.
    for (char c : s)
        if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F)
            Fail(line, "control character in the line");
    if (s.front() == '[') {
        if (s.back() != ']') Fail(line, "a section header ends with ']'");
        Header(line, s.substr(1, s.size() - 2));
        return;
    }
    std::size_t eq = s.find('=');
    if (eq == std::string_view::npos) Fail(line, "expected \"key = value\" or a [section]");
    std::string_view key = Trim(s.substr(0, eq));
    if (key.empty()) Fail(line, "a key is missing before '='");
    Setting(line, key, Unquote(Trim(s.substr(eq + 1))));
}

SettingsFile Parser::Run(std::string_view text) {
    if (text.size() > kMaxFileSize) Fail(0, "larger than 1 MiB");
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    int line = 0;
    while (!text.empty()) {
        ++line;
        std::size_t end = text.find('\n');
        std::string_view s = text.substr(0, end);
        // Lines may end in LF or CR LF; the CR is dropped so it is not taken for a control
        // character.
        if (!s.empty() && s.back() == '\r') s.remove_suffix(1);
        Line(line, s);
        // A last line without a newline is parsed too; a final newline adds no empty line.
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    // Empty text, or text of only comments and blank lines, fails here.
    if (!file_.defaultsLine && file_.printers.empty())
        Fail(0, "no [default] and no [printer] section");
    return std::move(file_);
}

} // namespace

std::string ParseAddressSetting(std::string_view key, std::string_view text, std::uint32_t& out) {
    auto a = kq::ParseIpv4(text);
    if (!a) return std::string(key) + ": " + Quoted(text) + " is not an IPv4 address (a.b.c.d)";
    std::uint8_t b[4];
    std::memcpy(b, &*a, 4);
    // b holds the parsed value's bytes in memory order, and b[0] is checked as the first octet; 0,
    // 127 and 224 or more are refused only for address.
    if (key == "address" && (b[0] == 0 || b[0] == 127 || b[0] >= 224))
        return "address: " + Quoted(text) + " cannot be a printer's address";
    if (key == "mask") {
        std::uint32_t host =
            std::uint32_t(b[0]) << 24 | std::uint32_t(b[1]) << 16 | std::uint32_t(b[2]) << 8 | b[3];
        if (b[0] != 255 || ((~host + 1) & ~host) != 0)
            return "mask: " + Quoted(text) + " is not a network mask (255.x.x.x, ones then zeros)";
    }
    out = *a;
    return {};
}

Values Merge(const Values& d, const Values& s) {
    // Starts from the section's values and fills each unset slot from the defaults, carrying the
    // default's line number along.
    Values out = s;
    auto take = [](auto& slot, const auto& fallback) {
        if (!slot) slot = fallback;
    };
    take(out.method, d.method);
    take(out.address, d.address);
    take(out.mask, d.mask);
    take(out.gateway, d.gateway);
    take(out.location, d.location);
    take(out.admin, d.admin);
    take(out.dnsName1, d.dnsName1);
    take(out.dnsName2, d.dnsName2);
    take(out.dnsServers, d.dnsServers);
    take(out.password, d.password);
    take(out.newPassword, d.newPassword);
    return out;
}

std::variant<SettingsFile, FileError> ParseSettingsFile(std::string_view text,
                                                        const TextEncoder& encode) {
    try {
        Parser parser(encode);
        return parser.Run(text);
    } catch (const Failed& f) {
        return f.error;
    }
}

} // namespace kq::fleet
