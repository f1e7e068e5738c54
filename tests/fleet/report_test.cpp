// The three outputs: escaping for scripts, alignment and safety for people.

#include <gtest/gtest.h>

#include "fleet/report.h"

namespace kq::fleet {
namespace {

// One successful record with a change whose wanted text is UTF-8, and one failed record whose
// reason holds a comma and quotes, so every format has something to escape.
std::vector<Record> Two() {
    Record a;
    a.fields = {{"target", "10.77.1.10"}, {"result", "ok"}, {"reason", ""}};
    a.changes = {{"location", "Hall",
                  "K\xC3\xBC"
                  "che"}};
    Record b;
    b.fields = {{"target", "00:26:AB:00:01:0B"},
                {"result", "failed"},
                {"reason", "password refused, \"twice\""}};
    return {a, b};
}

// The column list sets the field order used by each format in these tests.
const Layout kLayout{{"target", "result", "reason"}, true, false};

TEST(Report, JsonHasEveryFieldAndTheChanges) {
    // JSON puts one record per line with its changes after the fields. UTF-8 passes through
    // unescaped, and quotes get a backslash.
    EXPECT_EQ(Render(Two(), kLayout, Format::Json),
              "[\n"
              "  {\"target\": \"10.77.1.10\", \"result\": \"ok\", \"reason\": \"\", \"changes\": "
              "[{\"setting\": \"location\", \"present\": \"Hall\", \"wanted\": \"K\xC3\xBC"
              "che\"}]},\n"
              "  {\"target\": \"00:26:AB:00:01:0B\", \"result\": \"failed\", \"reason\": "
              "\"password refused, \\\"twice\\\"\", \"changes\": []}\n"
              "]\n");
    EXPECT_EQ(Render({}, kLayout, Format::Json), "[]\n");
    EXPECT_EQ(JsonString("a\\b\n\x01\x7F"), "\"a\\\\b\\u000a\\u0001\\u007f\"");
}

TEST(Report, CsvQuotesWhatItMust) {
    // CSV ends lines with CR LF and adds a changes column. Fields holding quotes or commas are
    // quoted with inner quotes doubled, and a record without changes ends with an empty field.
    EXPECT_EQ(Render(Two(), kLayout, Format::Csv),
              "target,result,reason,changes\r\n"
              "10.77.1.10,ok,,\"location: \"\"Hall\"\" -> \"\"K\xC3\xBC"
              "che\"\"\"\r\n"
              "00:26:AB:00:01:0B,failed,\"password refused, \"\"twice\"\"\",\r\n");
    EXPECT_EQ(CsvField("plain"), "plain");
    // A leading space or a newline also forces quoting.
    EXPECT_EQ(CsvField(" lead"), "\" lead\"");
    EXPECT_EQ(CsvField("two\nlines"), "\"two\nlines\"");
}

TEST(Report, TableAlignsByCharactersAndKeepsControlCharactersOut) {
    std::vector<Record> rows = Two();
    // The escape byte is printed as '?' so it cannot reach the terminal unfiltered.
    rows[0].Set("reason", "\x1B[2Jcleared");
    // Each column is as wide as its longest entry plus two spaces: 17 characters of MAC give 19
    // for target. Changes go on an indented line below their record.
    EXPECT_EQ(Render(rows, kLayout, Format::Table),
              "target             result  reason\n"
              "10.77.1.10         ok      ?[2Jcleared\n"
              "    location: \"Hall\" -> \"K\xC3\xBC"
              "che\"\n"
              "00:26:AB:00:01:0B  failed  password refused, \"twice\"\n");
    Record one;
    one.fields = {{"target", "10.77.1.10"}, {"location", "Caf\xC3\xA9"}};
    // With an empty column list and these flags, each record prints as indented name and value
    // lines, with names padded to the longest plus two and a blank line after the record.
    EXPECT_EQ(Render({one}, Layout{{}, false, true}, Format::Table), "  target    10.77.1.10\n"
                                                                     "  location  Caf\xC3\xA9\n"
                                                                     "\n");
}

TEST(Report, RecordFieldsKeepTheirOrder) {
    // Setting an existing name replaces its value in place, so "b" keeps the first position. Get
    // on a missing name gives "".
    Record r;
    r.Set("b", "1");
    r.Set("a", "2");
    r.Set("b", "3");
    ASSERT_EQ(r.fields.size(), 2u);
    EXPECT_EQ(r.fields[0], (std::pair<std::string, std::string>{"b", "3"}));
    EXPECT_EQ(r.Get("a"), "2");
    EXPECT_EQ(r.Get("none"), "");
}

} // namespace
} // namespace kq::fleet
