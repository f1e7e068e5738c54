#pragma once
// Character code tables (ESC t n) as Unicode. Pure.

#include <cstdint>

namespace kq::vprinter {

// The table's name ("PC437"), or nullptr for a table this printer lacks.
const char* CodeTableName(std::uint8_t table);
// The character that `byte` prints in `table` (U+FFFD for a table it lacks).
char32_t ToUnicode(std::uint8_t table, std::uint8_t byte);

} // namespace kq::vprinter
