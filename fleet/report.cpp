/*
 * Turns a list of records into the text written to standard output, in the format Render picks.
 * Record::Get and Set keep each record's fields as an ordered list of key/value pairs, so JSON and
 * block tables show fields in the order they were first set, while CSV and column tables follow
 * the layout's columns. JSON and CSV escape through JsonString and CsvField. The table path
 * instead replaces control characters and pads by terminal width.
 */
#include "fleet/report.h"

#include <algorithm>
#include <cstdio>

namespace kq::fleet {

namespace {

// Record::Get returns this by reference for a missing key, so it must outlive every call.
const std::string kEmpty;

// Characters on a terminal: UTF-8 continuation bytes take no column.
std::size_t Width(const std::string& s) {
    // Counts each byte whose top bits are not 10, one per code point: "Küche" is six bytes and
    // five columns.
    std::size_t n = 0;
    for (char c : s)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

// A printer's text may hold anything: no control character reaches a terminal.
std::string Printable(const std::string& s) {
    // Each control byte becomes one '?', so the byte length and Width stay the same.
    std::string out = s;
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return out;
}

// "location: "Hall" -> "Kitchen"": quoted, so that an empty text shows.
std::string ChangeText(const Difference& d) {
    return d.setting + ": \"" + d.present + "\" -> \"" + d.wanted + "\"";
}

std::string RenderJson(const std::vector<Record>& records, const Layout& layout) {
    std::string out = "[";
    for (std::size_t r = 0; r < records.size(); ++r) {
        out += r ? ",\n  {" : "\n  {";
        const Record& rec = records[r];
        for (std::size_t f = 0; f < rec.fields.size(); ++f) {
            out += f ? ", " : "";
            out += JsonString(rec.fields[f].first) + ": " + JsonString(rec.fields[f].second);
        }
        // The "changes" key follows the fields, with no leading comma when the record has none,
        // and is written even as an empty array.
        if (layout.changes) {
            out += rec.fields.empty() ? "\"changes\": [" : ", \"changes\": [";
            for (std::size_t c = 0; c < rec.changes.size(); ++c) {
                const Difference& d = rec.changes[c];
                out += c ? ", " : "";
                out += "{\"setting\": " + JsonString(d.setting) +
                       ", \"present\": " + JsonString(d.present) +
                       ", \"wanted\": " + JsonString(d.wanted) + "}";
            }
            out += "]";
        }
        out += "}";
    }
    // No records give "[]" on one line rather than an empty bracketed block.
    out += records.empty() ? "]\n" : "\n]\n";
    return out;
}

std::string RenderCsv(const std::vector<Record>& records, const Layout& layout) {
    std::string out;
    auto line = [&](const std::vector<std::string>& cells) {
        for (std::size_t i = 0; i < cells.size(); ++i)
            out += (i ? "," : "") + CsvField(cells[i]);
        out += "\r\n";
    };
    std::vector<std::string> header = layout.columns;
    if (layout.changes) header.push_back("changes");
    line(header);
    for (const Record& rec : records) {
        std::vector<std::string> cells;
        for (const std::string& c : layout.columns)
            cells.push_back(rec.Get(c));
        if (layout.changes) {
            std::string joined;
            for (const Difference& d : rec.changes)
                joined += (joined.empty() ? "" : "; ") + ChangeText(d);
            // Changes are joined with "; " into one cell, which CsvField quotes when any change
            // text holds a comma or a quote.
            cells.push_back(joined);
        }
        line(cells);
    }
    return out;
}

std::string RenderTable(const std::vector<Record>& records, const Layout& layout) {
    std::string out;
    if (layout.blocks) {
        for (const Record& rec : records) {
            std::size_t w = 0;
            // Block mode ignores layout.columns and shows every field, with each value starting
            // two spaces after the longest key.
            for (const auto& [k, v] : rec.fields)
                w = std::max(w, k.size());
            for (const auto& [k, v] : rec.fields)
                out += "  " + k + std::string(w - k.size() + 2, ' ') + Printable(v) + "\n";
            out += "\n";
        }
        return out;
    }
    std::vector<std::size_t> widths;
    for (const std::string& c : layout.columns) {
        // A column is as wide as its header or its widest printable value, whichever is more.
        std::size_t w = Width(c);
        for (const Record& rec : records)
            w = std::max(w, Width(Printable(rec.Get(c))));
        widths.push_back(w);
    }
    auto line = [&](auto cell) {
        std::string text;
        for (std::size_t i = 0; i < layout.columns.size(); ++i) {
            std::string v = cell(i);
            text += v;
            // The last column gets no padding, and the loop below trims the spaces that empty
            // cells leave at the end.
            if (i + 1 < layout.columns.size()) text += std::string(widths[i] - Width(v) + 2, ' ');
        }
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
        out += text + "\n";
    };
    line([&](std::size_t i) { return layout.columns[i]; });
    for (const Record& rec : records) {
        line([&](std::size_t i) { return Printable(rec.Get(layout.columns[i])); });
        // Changes follow their record's row, indented four spaces, outside the column grid.
        for (const Difference& d : rec.changes)
            out += "    " + Printable(ChangeText(d)) + "\n";
    }
    return out;
}

} // namespace

const std::string& Record::Get(const std::string& key) const {
    for (const auto& [k, v] : fields)
        if (k == key) return v;
    return kEmpty;
}

// An existing key is overwritten in place, so setting "result" again keeps its position; new keys
// go at the end.
void Record::Set(const std::string& key, std::string value) {
    for (auto& [k, v] : fields) {
        if (k == key) {
            v = std::move(value);
            return;
        }
    }
    fields.emplace_back(key, std::move(value));
}

std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20 || u == 0x7F) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", u);
            out += esc;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string CsvField(const std::string& text) {
    // A field is quoted when it holds a comma, quote, CR or LF, or starts or ends with a space;
    // inside, each quote is doubled, so a"b becomes "a""b".
    bool quote = text.find_first_of(",\"\r\n") != std::string::npos ||
                 (!text.empty() && (text.front() == ' ' || text.back() == ' '));
    if (!quote) return text;
    std::string out = "\"";
    for (char c : text)
        out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

std::string Render(const std::vector<Record>& records, const Layout& layout, Format format) {
    switch (format) {
    case Format::Json:
        return RenderJson(records, layout);
    case Format::Csv:
        return RenderCsv(records, layout);
    case Format::Table:
        // Table is handled after the switch, so a value outside the three named ones also yields a
        // table.
        break;
    }
    return RenderTable(records, layout);
}

} // namespace kq::fleet
