#pragma once
// The rows a setting list shows: one per memory switch field, one per
// customize value, each the part of an entry's value it edits, with its texts
// and choices. Pure: names come through a lookup of language text ids.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "standins/plugins/common/model_settings.h"

namespace kq::screens {

struct SettingItem {
    std::size_t entry = 0; // index of the entry (SettingValues) the row edits
    int firstBit = 0;      // the bits of the entry's value the row edits
    int bits = 32;
    std::wstring group;                                     // first column: the switch or the id
    std::wstring name;                                      // second column
    std::wstring unit;                                      // after a value, for ranges
    std::vector<std::pair<uint32_t, std::wstring>> choices; // value, text
};

// A language text by id (empty when missing).
using TextLookup = std::function<std::wstring(int id)>;

// The row's value within its entry's value, and the entry's value with it set.
uint32_t ItemValue(const SettingItem& item, uint32_t entryValue);
uint32_t WithItemValue(const SettingItem& item, uint32_t entryValue, uint32_t itemValue);
// The text of the row's value: its choice's, or the number (and unit).
std::wstring ItemValueText(const SettingItem& item, uint32_t itemValue);

// Entries (key, default) and rows of the memory switches: one entry per
// switch, one row per field; `switchLabel` makes the group column from the
// switch number ("Msw 1"), to which the switch's name is added.
std::vector<std::pair<uint32_t, uint32_t>> SwitchDefaults(const std::vector<MemorySwitchDef>& defs);
std::vector<SettingItem> SwitchItems(const std::vector<MemorySwitchDef>& defs,
                                     const TextLookup& text,
                                     const std::function<std::wstring(uint32_t)>& switchLabel);

// Entries and rows of the customize values: one entry and one row each.
std::vector<std::pair<uint32_t, uint32_t>> CustomizeDefaults(const std::vector<CustomizeDef>& defs);
std::vector<SettingItem> CustomizeItems(const std::vector<CustomizeDef>& defs,
                                        const TextLookup& text);

} // namespace kq::screens
