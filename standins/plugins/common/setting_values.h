#pragma once
// The values a setting screen edits (memory switches, customize values, the
// printer test's options) and the data block that keeps them in the shell's
// plug-in data manager. Pure: no window, no printer.
//
// Every value is an entry: its key (switch number, customize id, option
// number), the value the screen holds, the value last read from the printer,
// and two flags: read (the printer's value is known) and pending (the
// screen's value is to be written to the printer). docs/setting-screens.md
// gives the block's layout.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "kq/plugin_data.h"

namespace kq::screens {

inline constexpr uint32_t kEntryRead = 1;    // printerValue holds what the printer reported
inline constexpr uint32_t kEntryPending = 2; // value is still to be written to the printer

struct SettingEntry {
    uint32_t key;
    uint32_t value;
    uint32_t printerValue;
    uint32_t flags;
};
static_assert(sizeof(SettingEntry) == 16);
static_assert(offsetof(SettingEntry, key) == 0);
static_assert(offsetof(SettingEntry, value) == 4);
static_assert(offsetof(SettingEntry, printerValue) == 8);
static_assert(offsetof(SettingEntry, flags) == 12);

inline constexpr uint32_t kSettingBlockVersion = 1;
inline constexpr int kMaxSettingEntries = 64;
inline constexpr int32_t kSettingBlockKind = 0x10000;

// The block image: the data manager's header, then the screen's data.
struct SettingBlockImage {
    PluginBlockHeader header;
    uint32_t version; // kSettingBlockVersion
    uint32_t count;   // entries in use
    uint32_t reserved[2];
    SettingEntry entries[kMaxSettingEntries];
};
static_assert(sizeof(SettingBlockImage) == 1072);
static_assert(offsetof(SettingBlockImage, version) == 32);
static_assert(offsetof(SettingBlockImage, count) == 36);
static_assert(offsetof(SettingBlockImage, entries) == 48);
inline constexpr int32_t kSettingBlockSize = static_cast<int32_t>(sizeof(SettingBlockImage));

class SettingValues {
public:
    SettingValues() = default;
    // The entries and their defaults, in screen order (at most kMaxSettingEntries);
    // no value above maxValue is taken from a block image.
    explicit SettingValues(const std::vector<std::pair<uint32_t, uint32_t>>& defaults,
                           uint32_t maxValue = 0xFFFFFFFFu);

    std::size_t Size() const noexcept { return entries_.size(); }
    const SettingEntry& At(std::size_t i) const { return entries_.at(i); }
    std::optional<std::size_t> Find(uint32_t key) const;
    uint32_t Default(std::size_t i) const { return defaults_.at(i); }

    // The operator's choice; true when the value changed. The entry becomes
    // pending unless it now equals the printer's known value.
    bool Set(std::size_t i, uint32_t value);
    // Every entry back to its default (pending where that changes it).
    bool SetDefaults();
    // A value read from the printer. `discard` true drops the operator's
    // pending change; false keeps it (pending while it differs).
    void TakePrinterValue(std::size_t i, uint32_t printerValue, bool discard);
    // The value of entry `key` reached the printer.
    void MarkWritten(uint32_t key, uint32_t value);

    bool AnyPending() const;
    // Worth keeping in the setting file: read from the printer or changed.
    bool WorthKeeping() const;
    // (key, value) of every pending entry, in order.
    std::vector<std::pair<uint32_t, uint32_t>> Pending() const;

    // The block image with the given block id.
    void ToImage(SettingBlockImage& image, int32_t blockId) const;
    // Takes the values of a block image: entries whose key this screen has;
    // others (and values above the maximum) are ignored, and entries the
    // image lacks keep their values.
    // False (nothing taken) for anything that is not a whole image of this
    // layout: wrong magic or version, short size, a count beyond the entries.
    bool FromImage(const void* data, std::size_t size);

private:
    void Settle(SettingEntry& e);

    std::vector<SettingEntry> entries_;
    std::vector<uint32_t> defaults_;
    uint32_t maxValue_ = 0xFFFFFFFFu;
};

} // namespace kq::screens
