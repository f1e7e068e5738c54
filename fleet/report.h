#pragma once
// The tool's output on standard output: a table for people, JSON or CSV for scripts. Only the
// records go there; progress and diagnostic lines never do. Pure.

#include <string>
#include <utility>
#include <vector>

#include "fleet/plan.h"

namespace kq::fleet {

enum class Format { Table, Json, Csv };

// One printer's (or one listed interface's) result: ordered fields, and for apply and verify
// the settings that were (or would be) changed or that differ.
struct Record {
    std::vector<std::pair<std::string, std::string>> fields;
    std::vector<Difference> changes;

    const std::string& Get(const std::string& key) const;
    void Set(const std::string& key, std::string value);
};

struct Layout {
    std::vector<std::string> columns; // table and CSV columns, in order
    bool changes = false;             // records carry a list of changes
    bool blocks = false;              // table: one block of "key value" lines per record
};

// JSON: an array of objects with every field (and "changes" when the layout has them).
// CSV: a header line and one line per record (changes joined into one column).
// Table: aligned columns, each change on a line of its own below its record.
std::string Render(const std::vector<Record>& records, const Layout& layout, Format format);

// JSON string literal of UTF-8 text (control characters escaped).
std::string JsonString(const std::string& text);
// One CSV field, quoted when it must be.
std::string CsvField(const std::string& text);

} // namespace kq::fleet
