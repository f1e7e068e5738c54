#pragma once
// The switch parser of the command line: pure, over any UTF-16 character type
// (wchar_t in the program, char16_t in the native fuzz build).
//
// A value longer than its field is refused: the whole switch is ignored, as
// if it had not been given. A cut port name or file path would name another
// port or file, which is worse than not naming one.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kq {

inline constexpr std::size_t kSwitchTextMax = 259; // p, q, r
inline constexpr std::size_t kTargetTextMax = 257; // m in start modes 6 and 7
inline constexpr std::size_t kNoteTextMax = 32767; // n, all values appended
inline constexpr std::size_t kSettingsPathMax = 32767;

template <typename Ch> struct CommandLineFields {
    int32_t startMode = 0;
    std::basic_string<Ch> portName;     // p
    std::basic_string<Ch> queueName;    // q
    std::basic_string<Ch> portText;     // r
    std::basic_string<Ch> targetText;   // m, start modes 6 and 7
    int32_t ifSelect = 0;               // d
    std::basic_string<Ch> settingsPath; // m, start mode 5
    bool multipleInstances = false;     // bM
    std::basic_string<Ch> noteText;     // nM..., appended
};

// One switch without its leading "-" or "/".
template <typename Ch>
void ParseSwitch(CommandLineFields<Ch>& fields, std::basic_string_view<Ch> arg);

// One command-line argument as the framework hands it over: a switch has
// lost its leading character; other arguments are ignored.
template <typename Ch>
void ParseParam(CommandLineFields<Ch>& fields, std::basic_string_view<Ch> arg, bool isSwitch,
                bool isLast) {
    (void)isLast;
    if (isSwitch) ParseSwitch(fields, arg);
}

// The copy-out protocol of ICommandLineInfo::GetValue over one text.
// copyEmpty: an empty text is still copied (queue name).
template <typename Ch>
bool CopyOutValue(std::basic_string_view<Ch> text, bool copyEmpty, Ch* buffer, uint32_t* length);

extern template void ParseSwitch<wchar_t>(CommandLineFields<wchar_t>&, std::wstring_view);
extern template void ParseSwitch<char16_t>(CommandLineFields<char16_t>&, std::u16string_view);
extern template bool CopyOutValue<wchar_t>(std::wstring_view, bool, wchar_t*, uint32_t*);
extern template bool CopyOutValue<char16_t>(std::u16string_view, bool, char16_t*, uint32_t*);

} // namespace kq
