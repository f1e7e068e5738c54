/*
 * Tries candidate passwords in a fixed order through the caller's attempt function and remembers
 * the first one that gets result 0. Run is called once for each step of a change, so after an
 * acceptance later steps go straight to the accepted password. Tried grows with each password sent
 * until one is accepted.
 */
#include "fleet/passwords.h"

#include <algorithm>

namespace kq::fleet {

PasswordRule::PasswordRule(std::string serial, std::optional<std::string> given,
                           std::optional<std::string> next)
    : serial_(std::move(serial)), given_(std::move(given)), next_(std::move(next)) {}

int PasswordRule::Run(const std::function<int(const std::string& password)>& attempt) {
    if (accepted_) return attempt(*accepted_);
    struct Candidate {
        const char* kind;
        std::optional<std::string> password;
        bool plainOnly; // tried only after a refusal on the plain scheme
    };
    const Candidate candidates[] = {{"empty", std::string(), false},
                                    {"serial number", serial_, true},
                                    {"given", given_, false},
                                    {"new", next_, false}};
    std::vector<std::string> used;
    int result = kRefusedPlain;
    bool first = true;
    for (const Candidate& c : candidates) {
        if (!c.password) continue;
        // A password equal to one already sent is skipped, so a given password that is empty or
        // equals the serial costs no extra try.
        if (std::find(used.begin(), used.end(), *c.password) != used.end()) continue;
        // The serial number is tried only after a plain-scheme refusal. For example, if the empty
        // password is refused with 10001, the serial is skipped and the given password comes next.
        if (!first && c.plainOnly && result != kRefusedPlain) continue;
        first = false;
        used.push_back(*c.password);
        tried_.push_back(c.kind);
        result = attempt(*c.password);
        if (result != kRefusedPlain && result != kRefusedHashed) {
            // Only result 0 is remembered as accepted. Any other result that is not a refusal is
            // returned without changing the rule.
            if (result == 0) accepted_ = *c.password;
            return result;
        }
    }
    return result;
}

} // namespace kq::fleet
