/*
 * Checks an entry before kqport registers it, by the printer list's rules: CheckListed refuses an
 * unknown interface, an empty printer or a model with no exactly named model file, and only notes
 * when no model files exist; Warnings lists gaps in an accepted entry's completed device path.
 * File lookups come through the caller's ModelFiles callbacks.
 */
#include "standins/kqport/port_check.h"

#include "base/port_segment.h"

#include <algorithm>
#include <cwctype>

namespace kq::kqport {

namespace {

// The interface names of the printer list, whole text, letter case as written.
constexpr const wchar_t* kListedInterfaces[] = {L"COM", L"LPT", L"USB", L"NET", L"BT"};

} // namespace

Verdict CheckListed(std::wstring_view interfaceName, std::wstring_view printer,
                    const ModelFiles& models) {
    Verdict v;
    // Exact comparison, so "net" or "Net" is refused.
    const bool listed = std::any_of(std::begin(kListedInterfaces), std::end(kListedInterfaces),
                                    [&](const wchar_t* name) { return interfaceName == name; });
    if (!listed) {
        v.refused = true;
        v.reason = L"the printer list shows no interface \"" + std::wstring(interfaceName) +
                   L"\"; use COM, LPT, USB, NET or BT (upper case)";
        return v;
    }
    if (printer.empty()) {
        v.refused = true;
        v.reason = L"the printer list shows a port only with its printer model, e.g. KQ-R80";
        return v;
    }
    // An unset callback counts as no model files: the entry is accepted with a note, since nothing
    // can be checked.
    if (!models.any || !models.any()) {
        v.note = L"no model files beside kqport.exe: cannot check that the printer list "
                 L"knows the model \"" +
                 std::wstring(printer) + L"\"";
        return v;
    }
    // Reached only when model files exist; an unset `has` refuses every model.
    if (!models.has || !models.has(std::wstring(printer))) {
        v.refused = true;
        v.reason = L"the printer list knows no model \"" + std::wstring(printer) +
                   L"\" (no ModelInfo_" + std::wstring(printer) +
                   L".json in the installation folder; letter case counts)";
    }
    return v;
}

std::vector<std::wstring> Warnings(std::wstring_view interfaceName, std::wstring_view devicePath) {
    std::vector<std::wstring> out;
    // The information column shows a segment only for local ports, so NET gets no warning.
    if (interfaceName == L"NET") return out;
    if (kq::PortSegment(devicePath).empty())
        out.push_back(L"the device path \"" + std::wstring(devicePath) +
                      L"\" names no ZSDPRT port (pipe://kq/ZSDPRTnnn): the printer list "
                      L"leaves the port's information column empty");
    return out;
}

} // namespace kq::kqport
