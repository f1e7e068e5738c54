/*
 * Parses one switch at a time into CommandLineFields, choosing the field by the switch's first
 * letter. CopyOutValue hands a parsed text out under a length-in, length-out protocol. Comparisons
 * widen ASCII literals one character at a time, so the same code serves wchar_t and char16_t. Both
 * character types are instantiated here to match the header's extern declarations. A text is
 * assigned only when it fits its limit, so an overlong value leaves that field as it was.
 */
#include "app/command_line_parse.h"

namespace kq {

namespace {

// Compares with an ASCII literal, whatever the character type.
template <typename Ch> bool Equals(std::basic_string_view<Ch> s, std::string_view ascii) {
    if (s.size() != ascii.size()) return false;
    for (std::size_t i = 0; i < s.size(); ++i)
        if (s[i] != static_cast<Ch>(ascii[i])) return false;
    return true;
}

template <typename Ch> bool StartsWith(std::basic_string_view<Ch> s, std::string_view ascii) {
    return s.size() >= ascii.size() && Equals(s.substr(0, ascii.size()), ascii);
}

template <typename Ch>
bool Assign(std::basic_string<Ch>& field, std::basic_string_view<Ch> value, std::size_t max) {
    // A value exactly max long is accepted. For example, a 259-character port name fits, and a
    // 260-character one is refused.
    if (value.size() > max) return false;
    field.assign(value);
    return true;
}

template <typename Ch> void ParseStartMode(CommandLineFields<Ch>& f, std::basic_string_view<Ch> v) {
    if (Equals(v, "QDR5_LOGO")) {
        f.startMode = 110;
    } else if (Equals(v, "QDR5")) {
        f.startMode = 100;
    } else if (StartsWith(v, "FCERT")) {
        // When the target is too long, the start mode is left unchanged rather than set to 7.
        if (Assign(f.targetText, v.substr(5), kTargetTextMax)) f.startMode = 7;
    } else if (v.empty()) {
        f.startMode = 0;
    } else if (v[0] == Ch('L')) {
        f.startMode = 1;
    } else if (v[0] == Ch('S')) {
        f.startMode = 2;
    } else if (v[0] == Ch('R')) {
        f.startMode = 3;
    } else if (v[0] == Ch('F')) {
        if (Assign(f.targetText, v.substr(1), kTargetTextMax)) f.startMode = 6;
    } else if (v[0] == Ch('C')) {
        // The rest of the value is the settings path; "mCD:\p.ini" gives the path D:\p.ini and
        // start mode 5.
        if (Assign(f.settingsPath, v.substr(1), kSettingsPathMax)) f.startMode = 5;
    } else {
        f.startMode = 0;
    }
}

template <typename Ch> int32_t InterfaceSelection(std::basic_string_view<Ch> v) {
    if (Equals(v, "QDR")) return 1;
    if (Equals(v, "OPOS")) return 2;
    if (Equals(v, "SimpleViewer")) return 3;
    if (Equals(v, "AutoRestore")) return 4;
    // Any other name, including an empty one, gives selection 0.
    return 0;
}

} // namespace

template <typename Ch> void ParseSwitch(CommandLineFields<Ch>& f, std::basic_string_view<Ch> arg) {
    if (arg.empty()) return;
    const Ch letter = arg[0];
    const std::basic_string_view<Ch> value = arg.substr(1);
    switch (letter) {
    case Ch('m'):
        ParseStartMode(f, value);
        break;
    case Ch('p'):
        Assign(f.portName, value, kSwitchTextMax);
        break;
    case Ch('q'):
        Assign(f.queueName, value, kSwitchTextMax);
        break;
    case Ch('r'):
        Assign(f.portText, value, kSwitchTextMax);
        break;
    case Ch('d'):
        f.ifSelect = InterfaceSelection(value);
        break;
    case Ch('b'):
        // Only the first character is checked, so "bM" and "bMore" both set the flag.
        if (!value.empty() && value[0] == Ch('M')) f.multipleInstances = true;
        break;
    case Ch('n'):
        // Each nM switch appends its text after the M, and the limit applies to the total. For
        // example, a note of 32760 characters plus "nMabcdefgh" (8 characters) would give 32768,
        // so it is refused.
        if (!value.empty() && value[0] == Ch('M') &&
            f.noteText.size() + value.size() - 1 <= kNoteTextMax)
            f.noteText.append(value.substr(1));
        break;
    default:
        break;
    }
}

template <typename Ch>
bool CopyOutValue(std::basic_string_view<Ch> text, bool copyEmpty, Ch* buffer, uint32_t* length) {
    if (length == nullptr) return false;
    // A capacity of 0 means there is no room even for the NUL.
    if (buffer != nullptr && *length > 0) buffer[0] = Ch{};
    if (text.empty() && !copyEmpty) return false;
    bool copied = false;
    // The buffer needs room for the NUL, so a 5-character text needs a length of at least 6.
    if (buffer != nullptr && text.size() < *length) {
        text.copy(buffer, text.size());
        buffer[text.size()] = Ch{};
        copied = true;
    }
    *length = static_cast<uint32_t>(text.size() + 1);
    return copied;
}

template void ParseSwitch<wchar_t>(CommandLineFields<wchar_t>&, std::wstring_view);
template void ParseSwitch<char16_t>(CommandLineFields<char16_t>&, std::u16string_view);
template bool CopyOutValue<wchar_t>(std::wstring_view, bool, wchar_t*, uint32_t*);
template bool CopyOutValue<char16_t>(std::u16string_view, bool, char16_t*, uint32_t*);

} // namespace kq
