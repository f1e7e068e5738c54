/*
 * Turns the model file's memory-switch and customize-value groups into checked value lists,
 * reaching the file only through a ModelLookup by path. A file-local Reader wraps the lookup and
 * an optional problem list: its readers fetch "val" or "opt" at a path, parse them with Number and
 * note each rejection. ReadMemorySwitches and ReadCustomizeValues walk entries 1..count, skip
 * unusable or repeated numbers, and replace a default that is not offered with the first choice.
 * FieldValue and WithField get and set a field's bits in a switch value, and ChoicesOf expands a
 * range into one choice per number.
 */
#include "standins/plugins/common/model_settings.h"

#include <algorithm>
#include <optional>
#include <set>

namespace kq::screens {

namespace {

// Decimal digits only, at most `max`.
std::optional<uint32_t> Number(const std::string& text, uint32_t max) {
    // At most 10 digits keeps v below 10^10, which fits uint64_t, so the sum cannot overflow
    // before the max check; "4294967296" parses to 2^32 and fails against max 0xFFFFFFFF. Leading
    // zeros count toward the 10.
    if (text.empty() || text.size() > 10) return std::nullopt;
    uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + static_cast<uint64_t>(c - '0');
    }
    if (v > max) return std::nullopt;
    return static_cast<uint32_t>(v);
}

class Reader {
public:
    Reader(const ModelLookup& lookup, std::vector<std::string>* problems)
        : lookup_(lookup), problems_(problems) {}

    bool Has(const std::string& path) {
        std::string v, o;
        return lookup_ && lookup_(path, v, o);
    }
    // "val" as a number; nullopt (noted) when missing or out of range.
    std::optional<uint32_t> Val(const std::string& path, uint32_t max, bool required = true) {
        std::string v, o;
        // A missing setting is noted only when required, but a present value that is not a number
        // up to max is always noted.
        if (!lookup_ || !lookup_(path, v, o)) {
            if (required) Note(path + ": missing");
            return std::nullopt;
        }
        auto n = Number(v, max);
        if (!n) Note(path + ": \"" + v + "\" is not a number up to " + std::to_string(max));
        return n;
    }
    // "opt" as a language text id; -1 (noted) when it is not one.
    int NameId(const std::string& path) {
        std::string v, o;
        // A missing setting gives -1 silently; a present one whose "opt" is empty or not a number
        // is noted. The 0x7FFFFFFF bound keeps the id within int.
        if (!lookup_ || !lookup_(path, v, o)) return -1;
        auto n = Number(o, 0x7FFFFFFF);
        if (!n) {
            Note(path + ": no text id in \"opt\"");
            return -1;
        }
        return static_cast<int>(*n);
    }
    // Entries 1..count of a list at `path`, bounded.
    int Count(const std::string& path, int max) {
        // The count is required only when the setting exists, so an absent list reads as 0 entries
        // with no note, while a present but unreadable count is noted and also gives 0.
        auto n = Val(path, 0xFFFFFFFFu, Has(path));
        if (!n) return 0;
        // A count of 100 with max 64 is noted and 64 returned, so entries 65..100 are never looked
        // up.
        if (*n > static_cast<uint32_t>(max)) {
            Note(path + ": " + std::to_string(*n) + " entries, only the first " +
                 std::to_string(max) + " are read");
            return max;
        }
        return static_cast<int>(*n);
    }
    // A missing or bad entry is skipped without stopping the loop. For a repeated value the first
    // entry wins and later ones are noted and dropped.
    std::vector<Choice> Choices(const std::string& path, uint32_t maxValue) {
        std::vector<Choice> out;
        std::set<uint32_t> seen;
        const int n = Count(path + "/Choice", kMaxChoices);
        for (int c = 1; c <= n; ++c) {
            const std::string at = path + "/Choice/" + std::to_string(c);
            auto v = Val(at, maxValue);
            if (!v) continue;
            if (!seen.insert(*v).second) {
                Note(at + ": value " + std::to_string(*v) + " given twice");
                continue;
            }
            out.push_back({*v, NameId(at)});
        }
        return out;
    }
    void Note(const std::string& text) {
        if (problems_) problems_->push_back(text);
    }

private:
    // Each reader function builds its Reader from its own lookup parameter, so this reference
    // outlives the Reader.
    const ModelLookup& lookup_;
    std::vector<std::string>* problems_;
};

bool Offers(const std::vector<Choice>& choices, uint32_t v) {
    return std::any_of(choices.begin(), choices.end(),
                       [v](const Choice& c) { return c.value == v; });
}

// usedBits collects the masks of the switch's accepted fields and is updated only once a field
// passes every check, so a rejected field never blocks a later one.
std::optional<FieldDef> ReadField(Reader& r, const std::string& at, uint32_t& usedBits) {
    auto first = r.Val(at, 7);
    if (!first) return std::nullopt;
    FieldDef f;
    f.firstBit = static_cast<int>(*first);
    // Bits is optional with width 1 when absent; a present but invalid Bits is noted and also
    // falls back to 1. A width of 0 passes Number and is caught below.
    f.bits = static_cast<int>(r.Val(at + "/Bits", 8, r.Has(at + "/Bits")).value_or(1));
    // firstBit 6 with 3 bits gives 6 + 3 = 9 > 8 and is noted as "bits 6..8".
    if (f.bits < 1 || f.firstBit + f.bits > 8) {
        r.Note(at + ": bits " + std::to_string(f.firstBit) + ".." +
               std::to_string(f.firstBit + f.bits - 1) + " do not fit in a switch");
        return std::nullopt;
    }
    // firstBit 2, bits 3: (1 << 3) - 1 = 7, shifted by 2 gives 0x1C.
    const uint32_t mask = ((1u << f.bits) - 1) << f.firstBit;
    if (usedBits & mask) {
        r.Note(at + ": overlaps another field");
        return std::nullopt;
    }
    f.nameId = r.NameId(at);
    // Choice values must fit the width: 3 bits allow 0..7.
    f.choices = r.Choices(at, (1u << f.bits) - 1);
    if (f.choices.empty()) {
        r.Note(at + ": no choices");
        return std::nullopt;
    }
    usedBits |= mask;
    return f;
}

} // namespace

uint32_t FieldValue(const FieldDef& f, uint32_t switchValue) {
    // Field at bit 2, width 3, switch 0xB4: 0xB4 >> 2 = 0x2D, and 0x2D & 7 = 5.
    return (switchValue >> f.firstBit) & ((1u << f.bits) - 1);
}

uint32_t WithField(const FieldDef& f, uint32_t switchValue, uint32_t fieldValue) {
    const uint32_t mask = ((1u << f.bits) - 1) << f.firstBit;
    // fieldValue is masked, so high bits cannot spill into other fields: field bits 2..4, switch
    // 0xFF, value 1 gives (0xFF & ~0x1C) | 0x04 = 0xE7.
    return (switchValue & ~mask) | ((fieldValue << f.firstBit) & mask);
}

std::vector<MemorySwitchDef> ReadMemorySwitches(const ModelLookup& lookup,
                                                std::vector<std::string>* problems) {
    Reader r(lookup, problems);
    std::vector<MemorySwitchDef> out;
    std::set<uint32_t> numbers;
    const int n = r.Count("MemorySwitch", kMaxGroupEntries);
    for (int k = 1; k <= n; ++k) {
        const std::string at = "MemorySwitch/" + std::to_string(k);
        auto number = r.Val(at, 255);
        // A number must be 1..255 and unused; Val notes a missing number, and zero or a repeat is
        // noted here. Either way the whole entry is skipped, and for a repeat the earlier entry
        // stays.
        if (!number || *number == 0 || !numbers.insert(*number).second) {
            if (number) r.Note(at + ": switch " + std::to_string(*number) + " not usable");
            continue;
        }
        MemorySwitchDef s;
        s.number = *number;
        s.nameId = r.NameId(at);
        // Kept per switch, so fields of different switches may use the same bits.
        uint32_t used = 0;
        const int fields = r.Count(at + "/Field", kMaxFields);
        for (int j = 1; j <= fields; ++j)
            if (auto f = ReadField(r, at + "/Field/" + std::to_string(j), used))
                s.fields.push_back(std::move(*f));
        if (s.fields.empty()) {
            r.Note(at + ": no fields");
            continue;
        }
        // Default is required, so a missing one is noted and 0 is used.
        uint32_t def = r.Val(at + "/Default", 255).value_or(0);
        // Fields never overlap, so repairing one field's bits leaves the others alone, and bits
        // outside every field keep Default's value; a default of 0 with choices 1 and 2 gets 1 at
        // that field's position.
        for (const auto& f : s.fields) {
            if (Offers(f.choices, FieldValue(f, def))) continue;
            r.Note(at + ": the default is not a choice of every field; the first choice is used");
            def = WithField(f, def, f.choices.front().value);
        }
        // def is at most 255 from Val and WithField changes only bits 0..7, so the cast keeps
        // every bit.
        s.defaultValue = static_cast<uint8_t>(def);
        out.push_back(std::move(s));
    }
    return out;
}

std::vector<CustomizeDef> ReadCustomizeValues(const ModelLookup& lookup,
                                              std::vector<std::string>* problems) {
    Reader r(lookup, problems);
    std::vector<CustomizeDef> out;
    std::set<uint32_t> ids;
    const int n = r.Count("Customize", kMaxGroupEntries);
    for (int k = 1; k <= n; ++k) {
        const std::string at = "Customize/" + std::to_string(k);
        auto id = r.Val(at, 0xFFFF);
        if (!id || *id == 0 || !ids.insert(*id).second) {
            if (id) r.Note(at + ": id " + std::to_string(*id) + " not usable");
            continue;
        }
        CustomizeDef c;
        c.id = *id;
        c.nameId = r.NameId(at);
        // A Range setting makes the entry a numeric range, and its choices are then never read.
        if (r.Has(at + "/Range")) {
            auto min = r.Val(at + "/Range", 0xFFFFFFFFu);
            std::string v, o;
            // Val gives only "val", the lowest, so the lookup runs again for "opt", the highest.
            lookup(at + "/Range", v, o);
            auto max = Number(o, 0xFFFFFFFFu);
            // max < min is checked before the subtraction, so it cannot wrap. min 10, max 1033
            // spans 1023 and offers 1024 values; max 1034 is refused.
            if (!min || !max || *max < *min || *max - *min >= kMaxRangeSpan) {
                r.Note(at + "/Range: not a range of at most " + std::to_string(kMaxRangeSpan) +
                       " values (\"val\" lowest, \"opt\" highest)");
                continue;
            }
            c.isRange = true;
            c.min = *min;
            c.max = *max;
            // Unit is optional; when present but invalid it is noted and 0 is used, otherwise
            // unitId stays -1.
            if (r.Has(at + "/Unit"))
                c.unitId = static_cast<int>(r.Val(at + "/Unit", 0x7FFFFFFF).value_or(0));
        } else {
            c.choices = r.Choices(at, 0xFFFFFFFFu);
            if (c.choices.empty()) {
                r.Note(at + ": neither choices nor a range");
                continue;
            }
        }
        const uint32_t first = c.isRange ? c.min : c.choices.front().value;
        // A missing Default is noted and gives the first value, which is always offered, so it is
        // not noted twice.
        c.defaultValue = r.Val(at + "/Default", 0xFFFFFFFFu).value_or(first);
        const bool offered = c.isRange ? c.defaultValue >= c.min && c.defaultValue <= c.max
                                       : Offers(c.choices, c.defaultValue);
        if (!offered) {
            r.Note(at + ": the default is not offered; the first value is used");
            c.defaultValue = first;
        }
        out.push_back(std::move(c));
    }
    return out;
}

std::vector<Choice> ChoicesOf(const CustomizeDef& c) {
    if (!c.isRange) return c.choices;
    std::vector<Choice> out;
    // The uint64_t counter lets the loop end even when max is 0xFFFFFFFF; min 3, max 5 gives 3, 4,
    // 5, each with name -1.
    for (uint64_t v = c.min; v <= c.max; ++v)
        out.push_back({static_cast<uint32_t>(v), -1});
    return out;
}

} // namespace kq::screens
