// The password rule: which passwords are tried, in which order, and what is kept.

#include <gtest/gtest.h>

#include <map>

#include "fleet/passwords.h"

namespace kq::fleet {
namespace {

// A printer that accepts one password and refuses the others with `refusal`.
struct Printer {
    // The one password this printer accepts; every other password gets `refusal`.
    std::string password;
    int refusal = kRefusedPlain;
    // Records every password offered, in order, for comparison with the expected sequence.
    std::vector<std::string> asked;
    int operator()(const std::string& p) {
        asked.push_back(p);
        return p == password ? 0 : refusal;
    }
};

using List = std::vector<std::string>;

// Each case names what the printer accepts, how it refuses, the given and next passwords, the
// exact sequence offered and the result. The empty password comes first. A plain refusal adds the
// serial number before the given password, while a hashed refusal skips it, and the next password
// comes last. A value already offered, such as a given "" or a next equal to the serial, is not
// offered again.
TEST(PasswordRule, OrderOfTheDialog) {
    struct Case {
        const char* name;
        std::string accepts;
        int refusal;
        std::optional<std::string> given, next;
        List asked;
        int result;
    };
    const Case cases[] = {
        {"empty accepted", "", kRefusedPlain, "pw", std::nullopt, {""}, 0},
        {"plain: serial number next", "SN-1", kRefusedPlain, "pw", std::nullopt, {"", "SN-1"}, 0},
        {"plain: then the given one",
         "pw",
         kRefusedPlain,
         "pw",
         std::nullopt,
         {"", "SN-1", "pw"},
         0},
        {"hashed: no serial number", "pw", kRefusedHashed, "pw", std::nullopt, {"", "pw"}, 0},
        {"already the new one", "new", kRefusedHashed, "pw", "new", {"", "pw", "new"}, 0},
        {"nothing given",
         "pw",
         kRefusedPlain,
         std::nullopt,
         std::nullopt,
         {"", "SN-1"},
         kRefusedPlain},
        {"all refused", "other", kRefusedHashed, "pw", "new", {"", "pw", "new"}, kRefusedHashed},
        {"duplicates once", "other", kRefusedPlain, "", "SN-1", {"", "SN-1"}, kRefusedPlain},
    };
    for (const Case& c : cases) {
        Printer printer{c.accepts, c.refusal, {}};
        PasswordRule rule("SN-1", c.given, c.next);
        // std::ref hands the printer over by reference, so its `asked` list is still readable
        // after Run.
        EXPECT_EQ(rule.Run(std::ref(printer)), c.result) << c.name;
        EXPECT_EQ(printer.asked, c.asked) << c.name;
        EXPECT_EQ(rule.Accepted().has_value(), c.result == 0) << c.name;
    }
}

TEST(PasswordRule, AcceptedPasswordIsKeptAndOtherFailuresStop) {
    Printer printer{"pw", kRefusedHashed, {}};
    PasswordRule rule("SN-1", std::string("pw"), std::string("new"));
    ASSERT_EQ(rule.Run(std::ref(printer)), 0);
    // Tried lists the kinds of passwords offered, not their values.
    EXPECT_EQ(rule.Tried(), (List{"empty", "given"}));
    EXPECT_FALSE(rule.NewInForce());
    // A second Run starts from the kept password and offers only it.
    printer.asked.clear();
    EXPECT_EQ(rule.Run(std::ref(printer)), 0);
    EXPECT_EQ(printer.asked, (List{"pw"}));

    PasswordRule failing("SN-1", std::string("pw"), std::nullopt);
    int calls = 0;
    // A code that is neither refusal ends the run at once with that code and keeps no password.
    EXPECT_EQ(failing.Run([&](const std::string&) { return ++calls, 2; }), 2);
    EXPECT_EQ(calls, 1); // not a refusal: no other password would help
    EXPECT_FALSE(failing.Accepted());

    Printer renewed{"new", kRefusedPlain, {}};
    // With an empty serial, a plain refusal has no serial to add. Acceptance of the next password
    // sets NewInForce.
    PasswordRule again("", std::string("pw"), std::string("new"));
    ASSERT_EQ(again.Run(std::ref(renewed)), 0);
    EXPECT_TRUE(again.NewInForce());
}

} // namespace
} // namespace kq::fleet
