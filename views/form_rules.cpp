/*
 * Window-free rules for starting a printer operation: which status error types allow one, the
 * time-outs for the selected port, and checks on the selected port and on the model file.
 */
#include "views/form_rules.h"

#include <string_view>

#include "base/bounded.h"

namespace kq {

bool IsAcceptedStatus(int32_t errorType) noexcept {
    switch (errorType) {
    case 0:
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
    case 33:
    case 100:
        return true;
    default:
        return false;
    }
}

CommTimeouts OperationTimeouts(const AppData* record) noexcept {
    CommTimeouts t{1000, 30, 1000};
    // With no record or a port of another kind, the defaults {1000, 30, 1000} stand; the unit
    // match is a case-sensitive substring search.
    if (!record || record->selected.ifKind != kIfNetwork) return t;
    const std::wstring_view unit = FixedText(record->selected.port.interfaceUnit);
    if (unit.find(L"WX-N") != std::wstring_view::npos ||
        unit.find(L"Wi-Fi") != std::wstring_view::npos)
        t.first = 15000;
    return t;
}

CommTimeouts OperationTimeouts2() noexcept {
    return {15000, 30, 2000};
}

bool ModelRestartsAfterSettings(IModelInfo* model) {
    char value[64] = {};
    return model && model->GetValueByPath(kRebootCheckPath, value, sizeof value, nullptr, 0);
}

bool IsNetworkPort(const AppData* record) noexcept {
    return record && FixedText(record->selected.port.interfaceName) == L"NET";
}

} // namespace kq
