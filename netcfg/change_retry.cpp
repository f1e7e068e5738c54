/*
 * Runs the change procedure and repeats it, first with the serial number and then with each
 * password the operator types, until the interface stops refusing or the operator cancels.
 */
#include "netcfg/change_retry.h"

#include "base/bounded.h"

namespace kq::netcfg {

void SetPasswords(SettingsText& record, std::string_view password) {
    CopyBounded(record.password, password);
    CopyBounded(record.newPassword, password);
}

int ChangeWithPasswords(SettingsText& record, const ChangeProcedure& change,
                        const PasswordQuestion& ask) {
    int result = change(record);
    if (result == kProcPasswordPlain) {
        // A plain-scheme interface's first password is its serial number.
        SetPasswords(record, FixedText(record.serial));
        result = change(record);
    }
    // The serial attempt can be refused too. Either refusal code picks the prompt mode, and the
    // loop has no count limit.
    while (result == kProcPasswordPlain || result == kProcPasswordHashed) {
        const std::optional<std::string> typed =
            ask(result == kProcPasswordPlain ? kPromptPlain : kPromptHashed);
        if (!typed) return kChangeCancelled;
        SetPasswords(record, *typed);
        result = change(record);
    }
    return result;
}

} // namespace kq::netcfg
