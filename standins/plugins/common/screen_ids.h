#pragma once
// What our setting screens tell the shell about themselves: their blocks in
// the plug-in data manager and the change mask bits they report to the main
// window (kMsgSettingsChanged). docs/setting-screens.md lists them.

#include <cstdint>

namespace kq::screens {

// Bit 0: printer settings a batch write may leave half written; one more bit
// per screen.
inline constexpr int32_t kChangedPrinterSettings = 0x0001;
inline constexpr int32_t kChangedMemorySwitches = 0x0100;
inline constexpr int32_t kChangedCustomizeValues = 0x0200;

inline constexpr int32_t kMemorySwitchBlock = 0x00020001;
inline constexpr int32_t kCustomizeBlock = 0x00020002;
inline constexpr int32_t kPrinterTestBlock = 0x00020003;

} // namespace kq::screens
