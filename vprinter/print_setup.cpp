/*
 * Turns a printer's JSON "print" section, its model's definition files and its stored settings
 * into the setup it prints with. ParsePrintConfig checks and copies the configured values.
 * ApplyModelFile then fills what stayed empty from the chain of model files: the dpi, the paper,
 * each paper's printable width and the graphics memory. ResolveSetup picks the paper, width, dpi,
 * code table and ink from that result and the printer's customize values. Throughout, a zero dpi,
 * an empty paper name or zero graphicsBytes means not configured, so a model value or a built-in
 * default takes its place.
 */
#include "vprinter/print_setup.h"

#include <algorithm>
#include <charconv>
#include <set>
#include <vector>

#include "base/json.h"
#include "kq/model_info.h"
#include "vprinter/code_pages.h"
#include "vprinter/config.h"

namespace kq::vprinter {

namespace {

// Built-in printable widths at 203 dpi, for a model file that lacks them.
const std::map<std::string, std::int32_t> kDefaultPrintable = {
    {"58mm", 384}, {"69_5mm", 496}, {"76mm", 544}, {"80mm", 576}};
constexpr std::uint32_t kDefaultDpi = 203;

// A non-negative whole number no larger than max, given as a JSON number or as a decimal string;
// anything else gives nullopt.
std::optional<std::uint64_t> Whole(const picojson::value& v, std::uint64_t max) {
    std::uint64_t n = 0;
    if (v.is<double>()) {
        const double d = v.get<double>();
        // The round trip through uint64_t rejects fractions such as 2.5; the range check comes
        // first so that the conversion is never out of range.
        if (d < 0 || d > double(max) || d != double(std::uint64_t(d))) return std::nullopt;
        n = std::uint64_t(d);
    } else if (v.is<std::string>()) {
        const std::string& s = v.get<std::string>();
        // from_chars takes no sign or spaces, and the whole string must be consumed, so "12" is
        // accepted while "+12", " 12" and "12x" are not.
        auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
        if (s.empty() || ec != std::errc() || p != s.data() + s.size() || n > max)
            return std::nullopt;
    } else {
        return std::nullopt;
    }
    return n;
}

// The "val" text at a path of nested objects, e.g. {"PaperWidth", "Default"}.
std::optional<std::string> Val(const picojson::value& root,
                               std::initializer_list<std::string> path) {
    const picojson::value* v = &root;
    for (const auto& key : path) {
        if (!v->is<picojson::object>()) return std::nullopt;
        const auto& o = v->get<picojson::object>();
        auto it = o.find(key);
        if (it == o.end()) return std::nullopt;
        v = &it->second;
    }
    // The path must end at an object holding a string "val"; a bare string at the path's end does
    // not count.
    if (!v->is<picojson::object>()) return std::nullopt;
    const auto& o = v->get<picojson::object>();
    auto it = o.find("val");
    if (it == o.end() || !it->second.is<std::string>()) return std::nullopt;
    return it->second.get<std::string>();
}

// Like Whole for strings, but bounded only by uint32; a missing string stays nullopt, so callers
// can fall back with value_or.
std::optional<std::uint32_t> Number(const std::optional<std::string>& s) {
    if (!s) return std::nullopt;
    std::uint32_t n = 0;
    auto [p, ec] = std::from_chars(s->data(), s->data() + s->size(), n);
    if (s->empty() || ec != std::errc() || p != s->data() + s->size()) return std::nullopt;
    return n;
}

} // namespace

// A width code whose name is not one of the built-in roll papers gives nullopt, so the caller
// keeps its paper.
std::optional<std::string> PaperOfCode(std::uint32_t code) {
    // Only the roll papers this printer prints on.
    const std::string name(PaperWidthName(code));
    if (!kDefaultPrintable.count(name)) return std::nullopt;
    return name;
}

bool ParsePrintConfig(const picojson::object& printer, PrintConfig& out, std::string& error) {
    auto it = printer.find("print");
    // A missing section is not an error; out keeps what it already holds.
    if (it == printer.end()) return true;
    if (!it->second.is<picojson::object>()) {
        error = "\"print\" is not an object";
        return false;
    }
    for (const auto& [key, v] : it->second.get<picojson::object>()) {
        bool ok = true;
        if (key == "paper" || key == "font") {
            ok = v.is<std::string>();
            if (ok) (key == "paper" ? out.paper : out.font) = v.get<std::string>();
        } else if (key == "printable") {
            ok = v.is<picojson::object>();
            // When "printable" is not an object the loop runs over nothing and ok stays false.
            // Entries written before a bad entry stay in out.
            for (const auto& [paper, dots] : ok ? v.get<picojson::object>() : picojson::object{}) {
                auto n = Whole(dots, 4096);
                ok = ok && n && *n >= 8;
                if (ok) out.printable[paper] = static_cast<std::int32_t>(*n);
            }
        } else {
            struct Field {
                const char* name;
                std::uint64_t max;
                std::function<void(std::uint64_t)> set;
            };
            const Field fields[] = {
                {"dpi", 1200, [&](std::uint64_t n) { out.dpi = std::uint32_t(n); }},
                {"code_page", 255, [&](std::uint64_t n) { out.codeTable = std::uint8_t(n); }},
                {"paper_width_id", 0xFFFF,
                 [&](std::uint64_t n) { out.paperWidthId = std::uint16_t(n); }},
                {"density_id", 0xFFFF, [&](std::uint64_t n) { out.densityId = std::uint16_t(n); }},
                {"pause_ms", 600000, [&](std::uint64_t n) { out.pauseMs = std::uint32_t(n); }},
                {"keep", 100000, [&](std::uint64_t n) { out.keep = std::uint32_t(n); }},
                {"graphics_bytes", 16 * 1024 * 1024,
                 [&](std::uint64_t n) { out.graphicsBytes = std::uint32_t(n); }},
            };
            // An unknown key finds no field, leaves n empty and fails as "bad print.<key>".
            const Field* f = nullptr;
            for (const auto& candidate : fields)
                if (key == candidate.name) f = &candidate;
            auto n = f ? Whole(v, f->max) : std::nullopt;
            ok = n.has_value();
            if (ok) f->set(*n);
        }
        if (!ok) {
            error = "bad print." + key;
            return false;
        }
    }
    // An explicit dpi of 0 is refused, because 0 is what ApplyModelFile and ResolveSetup read as
    // unset.
    if (out.dpi == 0 && it->second.get<picojson::object>().count("dpi")) {
        error = "bad print.dpi";
        return false;
    }
    if (!CodeTableName(out.codeTable)) {
        error = "print.code_page: no such character code table";
        return false;
    }
    return true;
}

// Fills only what the configuration left unset. Values set in c are never overwritten.
void ApplyModelFile(PrintConfig& c, const std::string& model,
                    const std::function<std::optional<std::string>(const std::string&)>& load) {
    // The model's chain of files, the model's own first.
    std::vector<picojson::value> chain;
    std::set<std::string> seen;
    std::string id = model;
    // The chain stops at an empty or repeated id, at 16 files, or at a file that fails to load,
    // fails to parse or is not an object. The files read so far are kept.
    while (!id.empty() && seen.insert(id).second && chain.size() < 16) {
        auto text = load ? load(id) : std::nullopt;
        picojson::value v;
        if (!text || !kq::ParseJson(v, *text).empty() || !v.is<picojson::object>()) break;
        chain.push_back(v);
        const auto& o = v.get<picojson::object>();
        auto name = o.find("ModelName");
        id.clear();
        if (name != o.end() && name->second.is<picojson::object>()) {
            const auto& n = name->second.get<picojson::object>();
            auto opt = n.find("opt");
            if (opt != n.end() && opt->second.is<std::string>())
                id = opt->second.get<std::string>();
        }
    }
    // The first file in the chain that has the path wins, so a model's own values override those
    // of the files it names.
    auto first = [&](std::initializer_list<std::string> path) -> std::optional<std::string> {
        for (const auto& v : chain)
            if (auto s = Val(v, path)) return s;
        return std::nullopt;
    };
    const std::uint32_t modelDpi = Number(first({"DPI"})).value_or(kDefaultDpi);
    if (c.dpi == 0) c.dpi = modelDpi;
    if (c.paper.empty()) c.paper = first({"PaperWidth", "Default"}).value_or("80mm");
    std::map<std::string, std::int32_t> papers = kDefaultPrintable;
    // A configured paper that is not built in is given 576 dots; emplace leaves built-in papers
    // unchanged.
    papers.emplace(c.paper, 576);
    for (const auto& [paper, dots] : papers) {
        if (c.printable.count(paper)) continue;
        auto area = Number(first({"PaperWidth", paper, "Standard", "PrintableArea"}));
        // The model's area is in its own dots; a configured density scales it.
        std::uint64_t n = area ? *area : std::uint64_t(dots) * modelDpi / kDefaultDpi;
        // For example, 576 dots, a model at 203 dpi and a configured 300 dpi give 576 * 300 / 203
        // = 851. The max guards against a model DPI of 0.
        n = n * c.dpi / std::max<std::uint32_t>(modelDpi, 1);
        c.printable[paper] = static_cast<std::int32_t>(std::clamp<std::uint64_t>(n, 8, 4096));
    }
    // NVSize.Graphics is in KB; values above 16384 KB (16 MiB, the configured maximum) fall back
    // to 384 KB.
    if (c.graphicsBytes == 0) {
        auto kb = Number(first({"NVSize", "Graphics"}));
        c.graphicsBytes = kb && *kb <= 16 * 1024 ? *kb * 1024 : 384 * 1024;
    }
}

PrintSetup ResolveSetup(const PrintConfig& c, const PrinterSettings& settings) {
    PrintSetup s;
    s.paper = c.paper.empty() ? "80mm" : c.paper;
    // Overrides the paper only when the id has a stored value that names a built-in roll paper.
    if (c.paperWidthId) {
        auto it = settings.customize.find(c.paperWidthId);
        if (it != settings.customize.end())
            if (auto paper = PaperOfCode(it->second)) s.paper = *paper;
    }
    auto area = c.printable.find(s.paper);
    // Without an entry for the paper, 576 dots are used.
    s.width = area != c.printable.end() ? area->second : 576;
    s.dpi = c.dpi ? c.dpi : kDefaultDpi;
    s.codeTable = c.codeTable;
    if (c.densityId) {
        auto it = settings.customize.find(c.densityId);
        if (it != settings.customize.end()) {
            // A 16-bit signed step: 0 standard, 1..6 heavier, -1..-6 (65535..65530) lighter.
            const int step = static_cast<std::int16_t>(it->second & 0xFFFF);
            // Only lighter steps change ink, by 24 per step up to 6: 65533 reads as -3 and gives
            // 72, and -10 gives 144. Zero and positive steps leave the default.
            if (step < 0) s.ink = static_cast<std::uint8_t>(24 * std::min(-step, 6));
        }
    }
    return s;
}

} // namespace kq::vprinter
