#pragma once
// The setting screens' groups of the model files (docs/models.md): every
// memory switch with its fields and choices, every customize value with its
// choices or range. Pure: the model file is reached through a lookup of
// "val" and "opt" by path, the result is values. Names are ids of language
// texts; the screens look them up.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kq::screens {

// One choice: the value it stands for and the id of its name.
struct Choice {
    uint32_t value = 0;
    int nameId = -1;
};

// Bits firstBit .. firstBit + bits - 1 of a memory switch.
struct FieldDef {
    int firstBit = 0;
    int bits = 1;
    int nameId = -1;
    std::vector<Choice> choices;
};

struct MemorySwitchDef {
    uint32_t number = 0; // the switch's number on the printer, 1..255
    int nameId = -1;
    uint8_t defaultValue = 0;
    std::vector<FieldDef> fields;
};

struct CustomizeDef {
    uint32_t id = 0; // the value's id on the printer, 1..65535
    int nameId = -1;
    uint32_t defaultValue = 0;
    int unitId = -1;             // language text of the unit, -1 for none
    bool isRange = false;        // a range of numbers instead of named choices
    uint32_t min = 0, max = 0;   // the range, both included
    std::vector<Choice> choices; // named choices (isRange false)
};

// Bounds a model file must keep; what lies beyond is left out, with a note.
inline constexpr int kMaxGroupEntries = 64; // switches, customize values
inline constexpr int kMaxFields = 8;
inline constexpr int kMaxChoices = 64;
inline constexpr uint32_t kMaxRangeSpan = 1024; // values a range may offer

// Finds the setting at `path` ("MemorySwitch/1/Field/2"): its "val" and
// "opt" (empty when absent); false when there is no such setting.
using ModelLookup =
    std::function<bool(const std::string& path, std::string& val, std::string& opt)>;

// The model's lists, in file order. Entries that break a rule (a number out
// of range or given twice, overlapping fields, a choice that does not fit its
// bits, a default outside the choices, no choices) are left out or corrected
// as noted in `problems` (when given), so a screen never offers what the
// printer cannot take.
std::vector<MemorySwitchDef> ReadMemorySwitches(const ModelLookup& lookup,
                                                std::vector<std::string>* problems = nullptr);
std::vector<CustomizeDef> ReadCustomizeValues(const ModelLookup& lookup,
                                              std::vector<std::string>* problems = nullptr);

// A field's value within a switch value, and the switch value with a field set.
uint32_t FieldValue(const FieldDef& f, uint32_t switchValue);
uint32_t WithField(const FieldDef& f, uint32_t switchValue, uint32_t fieldValue);

// The choices a customize value offers: its named choices, or every number
// of its range (name -1).
std::vector<Choice> ChoicesOf(const CustomizeDef& c);

} // namespace kq::screens
