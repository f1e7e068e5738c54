#pragma once
// The exports of the port communication service's configuration library
// PortConfig.DLL, by name. The shell resolves them with GetProcAddress from
// the service's folder; the stand-in defines them. Both use this header.
//
// Both answer 0 on success, any other value on failure. Texts are UTF-16.

#include <cstdint>

namespace kq {

inline constexpr const char* kPcsGetPortConfigNumber = "PCS_GetPortConfigNumber";
inline constexpr const char* kPcsGetPortConfigString = "PCS_GetPortConfigString";

// Item numbers the shell asks for.
inline constexpr int32_t kPcsItemKind = 0; // number: the kind of the port's configuration
inline constexpr int32_t kPcsItemName = 1; // text: the configuration's name for the port
// Kind whose name is a device instance text ("A#B#C#D"): the section is its port key.
inline constexpr int32_t kPcsKindInstancePath = 3;

// Capacity of the text buffer, in UTF-16 units with the terminator.
inline constexpr uint32_t kPcsTextUnits = 520;

// (scope 0, port name, item, value out)
using PFN_PCS_GetPortConfigNumber = int32_t(__stdcall*)(int32_t scope, const wchar_t* portName,
                                                        int32_t item, int32_t* value);
// (scope 0, port name, item, in: capacity of text in units / out: units written, text out)
using PFN_PCS_GetPortConfigString = int32_t(__stdcall*)(int32_t scope, const wchar_t* portName,
                                                        int32_t item, uint32_t* size,
                                                        wchar_t* text);

} // namespace kq
