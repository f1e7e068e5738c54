#pragma once
// The password rule of the IP-settings dialog, for printers that are changed without a person
// at hand: the empty password first; after a refusal on the plain scheme (10000) the printer's
// serial number; after any refusal (10000 or 10001) the given password, then the new one (a
// run that already changed it). The first password accepted is kept for the printer's next
// steps. Pure: the attempt is the caller's function.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kq::fleet {

inline constexpr int kRefusedPlain = 10000;
inline constexpr int kRefusedHashed = 10001;

class PasswordRule {
public:
    PasswordRule(std::string serial, std::optional<std::string> given,
                 std::optional<std::string> next);

    // Calls `attempt` with the rule's passwords until one is not refused; returns its result
    // (or the last refusal). Once a password was accepted only that one is tried.
    int Run(const std::function<int(const std::string& password)>& attempt);

    // The accepted password, if any.
    const std::optional<std::string>& Accepted() const { return accepted_; }
    // The accepted password is the new one: nothing is left to change.
    bool NewInForce() const { return accepted_ && next_ && *accepted_ == *next_; }
    // What was tried, for people: "empty", "serial number", "given", "new".
    const std::vector<std::string>& Tried() const { return tried_; }

private:
    std::string serial_;
    std::optional<std::string> given_, next_, accepted_;
    std::vector<std::string> tried_;
};

} // namespace kq::fleet
