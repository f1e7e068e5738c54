// The command line: what each command takes, and a table of refusals (passwords above all).

#include <gtest/gtest.h>

#include "fleet/cli.h"
#include "netcfg/texts.h"

namespace kq::fleet {
namespace {

using Args = std::vector<std::string>;

// Returns the parsed Options. A parser error is reported as a non-fatal failure and a default
// Options is returned, so the expectations that follow fail on their own instead of std::get
// throwing.
Options Ok(const Args& args) {
    auto parsed = ParseCommandLine(args);
    if (auto* e = std::get_if<std::string>(&parsed)) ADD_FAILURE() << *e;
    return std::holds_alternative<Options>(parsed) ? std::get<Options>(parsed) : Options{};
}

// Dereferences the parse result without checking it, so this may only be given well-formed dotted
// quads.
std::uint32_t Ip(const char* t) {
    return *kq::ParseIpv4(t);
}

TEST(CommandLine, Commands) {
    // Options may follow the positional words. The file comes first and then the single target,
    // and --jobs takes the next word as its value.
    Options a = Ok({"apply", "shop.conf", "10.77.1.9", "--jobs", "16", "--json", "--dry-run"});
    EXPECT_EQ(a.command, Command::Apply);
    EXPECT_EQ(a.file, "shop.conf");
    ASSERT_EQ(a.targets.size(), 1u);
    EXPECT_EQ(a.targets[0].Text(), "10.77.1.9");
    EXPECT_EQ(a.jobs, 16);
    EXPECT_EQ(a.format, Format::Json);
    EXPECT_TRUE(a.dryRun);

    // Options may also come before the command. A fixed address with a mask and no fourth word
    // leaves gateway empty and sets method to 0x8000, which MethodText shows as "fixed" in the
    // plan tests.
    Options s = Ok(
        {"--timeout", "2", "--retries", "1", "set-ip", "10.77.1.10", "10.77.2.10", "255.255.0.0"});
    EXPECT_EQ(s.command, Command::SetIp);
    EXPECT_EQ(s.timeout, 2);
    EXPECT_EQ(s.retries, 1);
    EXPECT_EQ(s.method, 0x8000);
    EXPECT_EQ(s.address, Ip("10.77.2.10"));
    EXPECT_EQ(s.mask, Ip("255.255.0.0"));
    EXPECT_FALSE(s.gateway);

    // A MAC target with "auto" as the address gives method 0x0004, which MethodText shows as
    // "auto". --prompt-password is accepted, while every form of --password is refused below.
    Options d = Ok({"set-ip", "00:26:ab:00:01:0a", "auto", "--csv", "--prompt-password"});
    EXPECT_EQ(d.method, 0x0004);
    EXPECT_EQ(d.targets[0].kind, Target::Kind::Mac);
    EXPECT_EQ(d.format, Format::Csv);
    EXPECT_TRUE(d.promptPassword);

    Options l = Ok({"discover", "--subnet", "10.77.1.77/24", "--time", "2", "--log-dir", "x"});
    EXPECT_EQ(l.command, Command::Discover);
    EXPECT_EQ(l.listSeconds, 2);
    EXPECT_EQ(l.logDir, "x");
    ASSERT_TRUE(l.subnet);
    EXPECT_TRUE(l.subnet->Contains(Ip("10.77.1.5")));
    EXPECT_FALSE(l.subnet->Contains(Ip("10.77.2.5")));
    EXPECT_TRUE(Ok({"discover", "--subnet", "0.0.0.0/0"}).subnet->Contains(Ip("192.0.2.1")));

    EXPECT_TRUE(Ok({"show", "--all"}).all);
    // One command may mix an address and a MAC written without separators.
    EXPECT_EQ(Ok({"show", "10.77.1.1", "0026AB00010A"}).targets.size(), 2u);
    EXPECT_EQ(Ok({"verify", "f.conf"}).command, Command::Verify);
    EXPECT_EQ(Ok({"--help"}).command, Command::Help);
}

// Each case must be refused, and the error must contain the fragment, so a fragment need only be a
// distinctive part of the message. Passwords are refused as a separate value, in the
// --password=value form and as --new-password, wherever they stand.
TEST(CommandLine, Refusals) {
    const std::pair<Args, const char*> cases[] = {
        {{}, "no command"},
        {{"frobnicate"}, "unknown command frobnicate"},
        {{"--frob", "discover"}, "unknown option --frob"},
        {{"--password", "secret", "set-ip", "10.77.1.1", "auto"}, "never taken from the command"},
        {{"apply", "f.conf", "--password=secret"}, "never taken from the command line"},
        {{"apply", "f.conf", "--new-password", "x"}, "never taken from the command line"},
        {{"apply"}, "apply needs a settings file"},
        {{"show"}, "show: name printers or use --all"},
        {{"show", "10.77.1"}, "\"10.77.1\" is not a printer's address or MAC"},
        {{"discover", "10.77.1.1"}, "discover takes no printers"},
        {{"--jobs", "0", "discover"}, "--jobs: 0 is not a number from 1 to 64"},
        {{"--jobs", "65", "discover"}, "from 1 to 64"},
        {{"--jobs", "4x", "discover"}, "--jobs: 4x"},
        {{"discover", "--jobs"}, "--jobs needs a value"},
        {{"--json", "--csv", "discover"}, "give one of --json and --csv"},
        {{"--subnet", "10.77.0.0", "discover"}, "is not a network"},
        {{"--subnet", "10.77.0.0/33", "discover"}, "from 0 to 32"},
        {{"set-ip", "10.77.1.10"}, "set-ip TARGET ADDRESS"},
        {{"set-ip", "10.77.1.10", "auto", "255.255.0.0"}, "takes nothing more"},
        {{"set-ip", "10.77.1.10", "127.0.0.1"}, "cannot be a printer's address"},
        {{"set-ip", "10.77.1.10", "10.77.2.2", "255.0.255.0"}, "not a network mask"},
        {{"set-ip", "10.77.1.10", "10.77.2.2", "255.255.0.0", "10.77.0"}, "gateway"},
        {{"verify", "f.conf", "--dry-run"}, "--dry-run is for apply"},
        {{"discover", "--all"}, "--all is for show, apply and verify"},
    };
    for (const auto& [args, message] : cases) {
        auto parsed = ParseCommandLine(args);
        // ASSERT ends the whole test at the first case that parses, and streams that case's
        // fragment to name it.
        ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << message;
        EXPECT_NE(std::get<std::string>(parsed).find(message), std::string::npos)
            << std::get<std::string>(parsed);
    }
}

} // namespace
} // namespace kq::fleet
