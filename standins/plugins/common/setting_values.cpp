/*
 * Keeps, for each setting, the screen's value, the printer's last known value and the read and
 * pending flags, beside the defaults, and copies them into and out of the fixed block image. The
 * constructor fixes the entries and their order; Set, SetDefaults, TakePrinterValue and
 * MarkWritten then change values and flags, and each ends by clearing pending when the printer's
 * known value equals the screen's. Pending lists what a write must send. ToImage and FromImage
 * move entries to and from the data manager's block, and FromImage fills only keys the constructor
 * created.
 */
#include "standins/plugins/common/setting_values.h"

#include <cstring>
#include <set>

namespace kq::screens {

SettingValues::SettingValues(const std::vector<std::pair<uint32_t, uint32_t>>& defaults,
                             uint32_t maxValue)
    : maxValue_(maxValue) {
    for (const auto& [key, value] : defaults) {
        // The cap keeps ToImage inside the image's fixed entries array; a repeated key keeps its
        // first default, so defaults_ stays index-aligned with entries_ (pairs (5,1),(5,2) give
        // one entry, key 5, value 1).
        if (entries_.size() >= static_cast<std::size_t>(kMaxSettingEntries)) break;
        if (Find(key)) continue;
        entries_.push_back({key, value, 0, 0});
        defaults_.push_back(value);
    }
}

std::optional<std::size_t> SettingValues::Find(uint32_t key) const {
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].key == key) return i;
    return std::nullopt;
}

// Only ever clears pending, and only once the printer's value is known: an entry never read stays
// pending even when changed back.
void SettingValues::Settle(SettingEntry& e) {
    if ((e.flags & kEntryRead) && e.value == e.printerValue) e.flags &= ~kEntryPending;
}

// Example: printer value 3 read, value 3; Set(i,4) makes it pending, Set(i,3) clears pending again
// through Settle. An equal value returns false and leaves the flags alone.
bool SettingValues::Set(std::size_t i, uint32_t value) {
    SettingEntry& e = entries_.at(i);
    if (e.value == value) return false;
    e.value = value;
    e.flags |= kEntryPending;
    Settle(e);
    return true;
}

bool SettingValues::SetDefaults() {
    bool changed = false;
    for (std::size_t i = 0; i < entries_.size(); ++i)
        changed |= Set(i, defaults_[i]);
    return changed;
}

void SettingValues::TakePrinterValue(std::size_t i, uint32_t printerValue, bool discard) {
    SettingEntry& e = entries_.at(i);
    e.printerValue = printerValue;
    e.flags |= kEntryRead;
    // Without discard a pending change keeps the screen's value; Settle still clears pending if it
    // equals the printer's new value.
    if (discard || !(e.flags & kEntryPending)) {
        e.value = printerValue;
        e.flags &= ~kEntryPending;
    }
    Settle(e);
}

void SettingValues::MarkWritten(uint32_t key, uint32_t value) {
    auto i = Find(key);
    // A key this screen lacks is ignored.
    if (!i) return;
    SettingEntry& e = entries_[*i];
    e.printerValue = value;
    e.flags |= kEntryRead;
    // A change made while the write was under way stays pending.
    if (e.value == value) e.flags &= ~kEntryPending;
}

bool SettingValues::AnyPending() const {
    for (const auto& e : entries_)
        if (e.flags & kEntryPending) return true;
    return false;
}

bool SettingValues::WorthKeeping() const {
    for (const auto& e : entries_)
        if (e.flags & (kEntryRead | kEntryPending)) return true;
    return false;
}

std::vector<std::pair<uint32_t, uint32_t>> SettingValues::Pending() const {
    std::vector<std::pair<uint32_t, uint32_t>> out;
    for (const auto& e : entries_)
        if (e.flags & kEntryPending) out.emplace_back(e.key, e.value);
    return out;
}

void SettingValues::ToImage(SettingBlockImage& image, int32_t blockId) const {
    // Zeroing first leaves the header's other fields, reserved and every unused entry at zero.
    std::memset(&image, 0, sizeof image);
    std::memcpy(image.header.magic, "PND", 4);
    image.header.id = blockId;
    image.header.kind = kSettingBlockKind;
    image.header.size = kSettingBlockSize;
    image.version = kSettingBlockVersion;
    image.count = static_cast<uint32_t>(entries_.size());
    for (std::size_t i = 0; i < entries_.size(); ++i)
        image.entries[i] = entries_[i];
}

bool SettingValues::FromImage(const void* data, std::size_t size) {
    if (!data || size < sizeof(SettingBlockImage)) return false;
    SettingBlockImage image;
    std::memcpy(&image, data, sizeof image);
    if (std::memcmp(image.header.magic, "PND", 4) != 0 || image.version != kSettingBlockVersion ||
        image.count > static_cast<uint32_t>(kMaxSettingEntries))
        return false;
    // A key listed twice in the image is taken only from its first listing.
    std::set<uint32_t> taken;
    for (uint32_t k = 0; k < image.count; ++k) {
        const SettingEntry& in = image.entries[k];
        auto i = Find(in.key);
        if (!i || in.value > maxValue_ || in.printerValue > maxValue_ ||
            !taken.insert(in.key).second)
            continue;
        SettingEntry& e = entries_[*i];
        e.value = in.value;
        e.printerValue = in.printerValue;
        // Flag bits other than read and pending are dropped. True is returned even when no entry
        // matched.
        e.flags = in.flags & (kEntryRead | kEntryPending);
        Settle(e);
    }
    return true;
}

} // namespace kq::screens
