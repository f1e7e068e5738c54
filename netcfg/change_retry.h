#pragma once
// The password rounds of an IP-settings change, without a window: the change
// procedure runs; when a plain-scheme interface refuses the (empty) password
// the serial number is tried once; then, while the interface refuses the
// password, the owner is asked for one and the procedure runs again from the
// start. Cancelling ends with kChangeCancelled.

#include <functional>
#include <optional>
#include <string>

#include "netcfg/procedures.h"

namespace kq::netcfg {

inline constexpr int kChangeCancelled = -1;
// Bytes of an 8-bit text the record holds (location, administrator, passwords), terminator aside.
inline constexpr std::size_t kSettingsTextMax = sizeof(SettingsText::password) - 1;

// Modes of the password prompt.
inline constexpr int kPromptPlain = 1;  // after 10000
inline constexpr int kPromptHashed = 2; // after 10001

// Runs one change procedure with the record as it stands.
using ChangeProcedure = std::function<int(const SettingsText& record)>;
// Asks the operator for a password in a prompt mode; the 8-bit password, or nothing on Cancel.
using PasswordQuestion = std::function<std::optional<std::string>(int mode)>;

// Sets the current and the new password of `record` (the caller cuts the text to the field,
// kSettingsTextMax bytes, in whole characters: WideToCodePage).
void SetPasswords(SettingsText& record, std::string_view password);

// The rounds above; the procedure's last result, or kChangeCancelled.
int ChangeWithPasswords(SettingsText& record, const ChangeProcedure& change,
                        const PasswordQuestion& ask);

} // namespace kq::netcfg
