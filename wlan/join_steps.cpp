/*
 * Joins the twelve instruction lines and an optional lead-in into one CRLF text, choosing spacing
 * and arrows by the indented flag.
 */
#include "wlan/join_steps.h"

namespace kq::wlan {

std::wstring AssembleInstructions(const std::wstring (&lines)[12], std::wstring_view leadIn,
                                  bool indented) {
    std::wstring text;
    if (!indented || !leadIn.empty()) {
        text += leadIn;
        text += L"\r\n\r\n";
    }
    for (int i = 0; i < 12; ++i) {
        const int t = i + 1; // T1..T12
        if (indented) {
            if (t != 1 && t != 6 && t != 10) text += L' ';
        } else if (t == 4 || t == 9) {
            text += L" => ";
        }
        text += lines[i];
        text += L"\r\n";
        // Such a line ends with three breaks in all, leaving two blank lines before the next.
        if ((indented && (t == 5 || t == 9)) || (!indented && (t == 4 || t == 9)))
            text += L"\r\n\r\n";
    }
    return text;
}

} // namespace kq::wlan
