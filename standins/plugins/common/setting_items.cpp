/*
 * Turns the model's memory switch and customize definitions into (key, default) entry lists and
 * into list rows, and converts between an entry's whole value and the bit field a row edits. Rows
 * refer to entries by their index in the definition vector, so the Defaults and Items functions of
 * one kind must be given the same vector. Missing texts fall back to numbers, "Bit n" or "Id n"
 * labels.
 */
#include "standins/plugins/common/setting_items.h"

namespace kq::screens {

namespace {

// Width in bits to a low mask: bits 3 gives 0x7. 32 or more gives all ones, because shifting 1u by
// 32 is not defined.
uint32_t Mask(const SettingItem& item) {
    return item.bits >= 32 ? 0xFFFFFFFFu : (1u << item.bits) - 1;
}

// A name whose text is missing still says which setting it is.
std::wstring NameOr(const TextLookup& text, int id, const std::wstring& fallback) {
    // A negative id or an empty lookup gives the fallback without calling the lookup. An empty
    // text from the lookup also gives the fallback.
    std::wstring s = id >= 0 && text ? text(id) : std::wstring();
    return s.empty() ? fallback : s;
}

} // namespace

uint32_t ItemValue(const SettingItem& item, uint32_t entryValue) {
    // With firstBit 4 and bits 3, entry 0x75 gives (0x75 >> 4) & 0x7 = 7.
    return (entryValue >> item.firstBit) & Mask(item);
}

uint32_t WithItemValue(const SettingItem& item, uint32_t entryValue, uint32_t itemValue) {
    // The row's value is masked, so bits above its width are dropped. With firstBit 4 and bits 3,
    // entry 0x75 and value 2 give (0x75 & ~0x70) | 0x20 = 0x25.
    const uint32_t mask = Mask(item) << item.firstBit;
    return (entryValue & ~mask) | ((itemValue << item.firstBit) & mask);
}

std::wstring ItemValueText(const SettingItem& item, uint32_t itemValue) {
    // A choice with empty text falls through to the number, as does a value with no choice.
    for (const auto& [value, text] : item.choices)
        if (value == itemValue && !text.empty()) return text;
    std::wstring s = std::to_wstring(itemValue);
    if (!item.unit.empty()) s += L" " + item.unit;
    return s;
}

std::vector<std::pair<uint32_t, uint32_t>>
SwitchDefaults(const std::vector<MemorySwitchDef>& defs) {
    std::vector<std::pair<uint32_t, uint32_t>> out;
    for (const auto& d : defs)
        out.emplace_back(d.number, d.defaultValue);
    return out;
}

std::vector<SettingItem> SwitchItems(const std::vector<MemorySwitchDef>& defs,
                                     const TextLookup& text,
                                     const std::function<std::wstring(uint32_t)>& switchLabel) {
    std::vector<SettingItem> out;
    for (std::size_t e = 0; e < defs.size(); ++e) {
        const MemorySwitchDef& d = defs[e];
        // Without a label function, the group column is the bare switch number. The switch's name
        // is appended after a colon only when it has one.
        std::wstring group = switchLabel ? switchLabel(d.number) : std::to_wstring(d.number);
        const std::wstring name = NameOr(text, d.nameId, L"");
        if (!name.empty()) group += L": " + name;
        for (const FieldDef& f : d.fields) {
            SettingItem item;
            item.entry = e;
            item.firstBit = f.firstBit;
            item.bits = f.bits;
            item.group = group;
            // Bit numbers are shown from 1, so a field at firstBit 0 is named "Bit 1".
            item.name = NameOr(text, f.nameId, L"Bit " + std::to_wstring(f.firstBit + 1));
            for (const Choice& c : f.choices)
                item.choices.emplace_back(c.value,
                                          NameOr(text, c.nameId, std::to_wstring(c.value)));
            out.push_back(std::move(item));
        }
    }
    return out;
}

std::vector<std::pair<uint32_t, uint32_t>>
CustomizeDefaults(const std::vector<CustomizeDef>& defs) {
    std::vector<std::pair<uint32_t, uint32_t>> out;
    for (const auto& d : defs)
        out.emplace_back(d.id, d.defaultValue);
    return out;
}

std::vector<SettingItem> CustomizeItems(const std::vector<CustomizeDef>& defs,
                                        const TextLookup& text) {
    std::vector<SettingItem> out;
    for (std::size_t e = 0; e < defs.size(); ++e) {
        const CustomizeDef& d = defs[e];
        SettingItem item;
        item.entry = e;
        item.group = std::to_wstring(d.id);
        item.name = NameOr(text, d.nameId, L"Id " + std::to_wstring(d.id));
        // A missing unit text leaves the unit empty, so nothing is appended after values.
        item.unit = d.unitId >= 0 ? NameOr(text, d.unitId, L"") : L"";
        for (const Choice& c : ChoicesOf(d)) {
            std::wstring t = c.nameId >= 0 ? NameOr(text, c.nameId, L"") : L"";
            // A choice without text shows its number with the item's unit, as ItemValueText does.
            if (t.empty())
                t = std::to_wstring(c.value) + (item.unit.empty() ? L"" : L" " + item.unit);
            item.choices.emplace_back(c.value, std::move(t));
        }
        out.push_back(std::move(item));
    }
    return out;
}

} // namespace kq::screens
