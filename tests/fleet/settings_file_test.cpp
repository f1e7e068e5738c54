// The settings file parser: what a well-formed file gives, and a table of malformed files, each
// refused with its line before anything is sent.

#include <gtest/gtest.h>

#include <string>

#include "fleet/settings_file.h"
#include "fleet/test_encoders.h"
#include "netcfg/texts.h"

namespace kq::fleet {
namespace {

// Dereferences the parse result without checking it, so only valid addresses may be passed.
std::uint32_t Ip(const char* text) {
    return *kq::ParseIpv4(text);
}

// Exercises a UTF-8 byte order mark, CR LF endings, both comment markers, indented keys, a quoted
// value, empty values, a mixed-case header with spaces and a dashed lower-case MAC. Lines are
// counted from the first one, which holds the mark.
const char kGood[] = "\xEF\xBB\xBF# Shop printers\r\n"
                     "; comments begin with # or ;\r\n"
                     "[default]\r\n"
                     "  method = fixed\r\n"
                     "mask=255.255.0.0\r\n"
                     "gateway = 10.77.0.254\r\n"
                     "location = Main hall # not a comment\r\n"
                     "admin = \"  IT  \"\r\n"
                     "dns-name1 = printer\r\n"
                     "dns-name2 = example.test\r\n"
                     "dns-servers = 10.77.0.53, 10.77.0.54\r\n"
                     "password = pw\r\n"
                     "new-password =\r\n"
                     "\r\n"
                     "[printer 10.77.1.10]\r\n"
                     "address = 10.77.2.10\r\n"
                     "Location = K\xC3\xBC"
                     "che\r\n"
                     "[ Printer 00-26-ab-00-01-0b ]\r\n"
                     "method = AUTO\r\n"
                     "dns-servers =\r\n";

TEST(SettingsFile, WellFormedFile) {
    // Latin1 converts each value into one byte per character, so "Küche" comes back one byte
    // shorter.
    auto parsed = ParseSettingsFile(kGood, &test::Latin1);
    ASSERT_TRUE(std::holds_alternative<SettingsFile>(parsed))
        << std::get<FileError>(parsed).line << ": " << std::get<FileError>(parsed).message;
    const SettingsFile& f = std::get<SettingsFile>(parsed);
    // The header line of [default]: the third line, after two comment lines.
    EXPECT_EQ(f.defaultsLine, 3);
    const Values& d = f.defaults;
    EXPECT_EQ(d.method->value, 0x8000);
    EXPECT_EQ(d.mask->value, Ip("255.255.0.0"));
    EXPECT_EQ(d.mask->line, 5);
    EXPECT_EQ(d.gateway->value, Ip("10.77.0.254"));
    // A # after a value belongs to it; only lines beginning with # or ; are comments. The spaces
    // around an unquoted value are dropped.
    EXPECT_EQ(d.location->value, "Main hall # not a comment");
    // The quotes are removed and the spaces inside them are kept.
    EXPECT_EQ(d.admin->value, "  IT  ");
    EXPECT_EQ(d.dnsName1->value, "printer");
    EXPECT_EQ(d.dnsName2->value, "example.test");
    EXPECT_EQ(d.dnsServers->value,
              (std::vector<std::uint32_t>{Ip("10.77.0.53"), Ip("10.77.0.54")}));
    EXPECT_EQ(d.password->value, "pw");
    // An empty value still counts as given. A key left out is absent, as address shows.
    EXPECT_EQ(d.newPassword->value, ""); // given, and empty
    EXPECT_FALSE(d.address);
    ASSERT_EQ(f.printers.size(), 2u);
    EXPECT_EQ(f.printers[0].line, 15);
    EXPECT_EQ(f.printers[0].target.Text(), "10.77.1.10");
    EXPECT_EQ(f.printers[0].values.address->value, Ip("10.77.2.10"));
    // Keys match regardless of case, as "Location" shows.
    EXPECT_EQ(f.printers[0].values.location->value, "K\xFC"
                                                    "che"); // in the printers' code page
    EXPECT_EQ(f.printers[1].target.Text(), "00:26:AB:00:01:0B");
    // The method word matches regardless of case. An empty dns-servers gives an empty list rather
    // than an absent value.
    EXPECT_EQ(f.printers[1].values.method->value, 0x0004);
    EXPECT_TRUE(f.printers[1].values.dnsServers->value.empty());

    // Printer values override defaults and keep their own line, 17 for location. Values given only
    // in [default], such as admin, carry over.
    Values merged = Merge(f.defaults, f.printers[0].values);
    EXPECT_EQ(merged.location->value, "K\xFC"
                                      "che");
    EXPECT_EQ(merged.location->line, 17);
    EXPECT_EQ(merged.admin->value, "  IT  ");
    EXPECT_EQ(merged.address->value, Ip("10.77.2.10"));
}

// The 254-byte limit applies after encoding: 508 UTF-8 bytes become 254 encoded bytes and are
// accepted.
TEST(SettingsFile, LimitsCountEncodedBytes) {
    // 254 characters that take two bytes each in UTF-8 and one in the printers' code page.
    std::string text = "[default]\nlocation = ";
    for (int i = 0; i < 254; ++i)
        text += "\xC3\xA9";
    auto parsed = ParseSettingsFile(text, &test::Latin1);
    ASSERT_TRUE(std::holds_alternative<SettingsFile>(parsed));
    EXPECT_EQ(std::get<SettingsFile>(parsed).defaults.location->value.size(), 254u);
}

TEST(SettingsFile, MalformedFilesNameTheLine) {
    struct Case {
        std::string text;
        int line;
        const char* message;
    };
    std::string nine = "[default]\ndns-servers = ";
    for (int i = 1; i <= 9; ++i)
        nine += "10.77.0." + std::to_string(i) + (i < 9 ? "," : "\n");
    const Case cases[] = {
        {"location = x\n", 1, "is outside a section"},
        {"[default]\nlocaton = x\n", 2, "unknown key \"locaton\""},
        {"[default]\nlocation\n", 2, "expected \"key = value\""},
        {"[default]\n = x\n", 2, "a key is missing"},
        {"[default]\nlocation = a\nlocation = b\n", 3,
         "given twice in this section (first on line 2)"},
        {"[default]\n\n[default]\n", 3, "[default] is given twice (first on line 1)"},
        {"[printer 10.77.1.10]\n[printer 10.77.1.10]\n", 2, "has a section already (line 1)"},
        {"[printer 0026AB00010B]\n[printer 00:26:ab:00:01:0b]\n", 2, "has a section already"},
        {"[printer 00:26:AB:00:01]\n", 1, "name the printer by its address"},
        {"[printer]\n", 1, "name the printer by its address"},
        {"[printer 10.77.1.10 extra]\n", 1, "name the printer by its address"},
        {"[group a]\n", 1, "unknown section \"group a\""},
        {"[default\n", 1, "a section header ends with ']'"},
        {"[default]\naddress = 10.77.1.1\n", 2, "address in [default]"},
        {"[printer 10.77.1.10]\naddress = 10.77.1\n", 2, "address: \"10.77.1\" is not an IPv4"},
        {"[printer 10.77.1.10]\naddress = 127.0.0.5\n", 2, "cannot be a printer's address"},
        {"[printer 10.77.1.10]\naddress = 224.0.0.1\n", 2, "cannot be a printer's address"},
        {"[default]\nmask = 255.0.255.0\n", 2, "not a network mask"},
        {"[default]\nmask = 0.255.255.255\n", 2, "not a network mask"},
        {"[default]\ngateway = 10.77.0.256\n", 2, "gateway: \"10.77.0.256\" is not an IPv4"},
        {"[default]\nmethod = dhcp\n", 2, "not fixed or auto"},
        {nine, 2, "more than 8 addresses"},
        {"[default]\ndns-servers = 10.77.0.1, x\n", 2, "dns-servers: \"x\" is not an IPv4"},
        {"[default]\npassword = 12345678901234567\n", 2, "password: longer than 16 bytes"},
        {"[default]\nnew-password = 12345678901234567\n", 2, "new-password: longer than 16"},
        {"[default]\nlocation = " + std::string(255, 'a') + "\n", 2, "longer than 254 bytes"},
        {"[default]\ndns-name1 = " + std::string(64, 'a') + "\n", 2, "longer than 63 bytes"},
        {"[default]\ndns-name2 = " + std::string(253, 'a') + "\n", 2, "longer than 252 bytes"},
        {"[default]\nlocation = a\x01"
         "b\n",
         2, "control character"},
        {std::string("[default]\nlocation = a\0b\n", 25), 2, "control character"},
        {"[default]\nlocation = \xFF\xFE\n", 2, "not UTF-8"},
        {"[default]\nlocation = \xC0\xAF\n", 2, "not UTF-8"},     // overlong '/'
        {"[default]\nlocation = \xED\xA0\x80\n", 2, "not UTF-8"}, // a surrogate
        {"[default]\nlocation = \xE2\x82\n", 2, "not UTF-8"},     // cut short
        {"[default]\nlocation = 10 \xE2\x82\xAC\n", 2, "code page cannot hold"},
        {"[default]\nlocation = x\n\n[printer 10.77.1.10]\ngateway = 1.2.3\n", 5, "gateway"},
        {"", 0, "no [default] and no [printer] section"},
        {"# only a comment\n\n", 0, "no [default] and no [printer] section"},
        {std::string(kMaxFileSize + 1, '#'), 0, "larger than 1 MiB"},
    };
    // The NUL case is built with an explicit length, since a plain char pointer would end at the
    // NUL byte. The last case is one byte over kMaxFileSize.
    for (const Case& c : cases) {
        auto parsed = ParseSettingsFile(c.text, &test::Latin1);
        ASSERT_TRUE(std::holds_alternative<FileError>(parsed)) << c.text;
        const FileError& e = std::get<FileError>(parsed);
        EXPECT_EQ(e.line, c.line) << c.text << " -> " << e.message;
        // The message is matched by fragment, and the line exactly.
        EXPECT_NE(e.message.find(c.message), std::string::npos) << c.text << " -> " << e.message;
    }
}

TEST(Target, AddressesAndThreeWaysOfWritingAMac) {
    // Text gives a MAC in upper case with colons, whichever way it was written: with colons, with
    // dashes, or with no separators.
    EXPECT_EQ(ParseTarget("10.77.1.10")->Text(), "10.77.1.10");
    for (const char* mac : {"00:26:AB:00:01:0A", "00-26-ab-00-01-0a", "0026AB00010A"}) {
        auto t = ParseTarget(mac);
        ASSERT_TRUE(t) << mac;
        EXPECT_EQ(t->kind, Target::Kind::Mac);
        EXPECT_EQ(t->Text(), "00:26:AB:00:01:0A");
    }
    // These are refused: empty text, a short address, five MAC bytes, mixed separators, a non-hex
    // digit, a trailing separator, or a word.
    for (const char* bad : {"", "10.77.1", "00:26:AB:00:01", "00:26-AB:00:01:0A", "0026AB00010G",
                            "00:26:AB:00:01:0A:", "printer"})
        EXPECT_FALSE(ParseTarget(bad)) << bad;
}

} // namespace
} // namespace kq::fleet
