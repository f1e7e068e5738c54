/*
 * Checks JsonDocument's slash-separated path walk over a small fixed document and the result code
 * each operation gives for each kind of miss. It also covers the string-only setters, removal, and
 * parsing that keeps the old tree on failure and ignores text after the object. CJSONParser is
 * checked for compact serialisation and for loading files. Case tables preset outputs to "stale"
 * or 99 so the tests can see that a failure clears them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/json_parser.h"
#include "temp_folder.h"

namespace {

using namespace kq::json;

// Holds the shapes the walk must tell apart: a number under val, an array with a non-object item,
// a plain top-level string, a member with an empty name and a child with an empty name.
constexpr const char* kDoc = R"({
  "PaperWidth": {"Default": {"val": "80mm"}, "80mm": {"val": "576"}},
  "Num": {"val": 5},
  "Arr": [{"Name": {"val": "first"}}, 7, {"Name": {"val": "third"}}],
  "Text": "plain",
  "": {"X": {"val": "hidden"}},
  "A": {"": {"B": "under empty name"}}
})";

class Json : public ::testing::Test {
protected:
    // Each test starts from its own fresh parse of kDoc, so edits never leak between tests.
    void SetUp() override { ASSERT_EQ(doc.Parse(kDoc), kOk); }
    JsonDocument doc;
};

struct GetCase {
    const char* path;
    std::int32_t rc;
    const char* value;
};

// Every member but the last must be an object and the last a string. An empty path is kBadInput,
// an unreachable one kMissing and a reachable non-string kWrongType. Empty segments never match,
// not even members whose name is empty, and every failure leaves out empty.
TEST_F(Json, GetStringResultCodes) {
    const GetCase cases[] = {
        {"PaperWidth/Default/val", kOk, "80mm"},
        {"Text", kOk, "plain"},
        {"", kBadInput, ""},
        {"Missing", kMissing, ""},
        {"PaperWidth/Missing/val", kMissing, ""},
        {"Text/val", kMissing, ""},  // a member before the last is not an object
        {"Arr/0", kMissing, ""},     // arrays are not walked by name
        {"Num/val", kWrongType, ""}, // numbers must be stored as text
        {"PaperWidth", kWrongType, ""},
        {"Arr", kWrongType, ""},
        {"PaperWidth//Default/val", kMissing, ""},
        {"PaperWidth/Default/", kMissing, ""}, // a trailing slash never resolves
        {"/Text", kMissing, ""},
        {"/X/val", kMissing, ""}, // not even a member whose name is empty
        {"A//B", kMissing, ""},
    };
    for (const auto& c : cases) {
        std::string out = "stale";
        EXPECT_EQ(doc.GetString(c.path, out), c.rc) << c.path;
        EXPECT_EQ(out, c.value) << c.path;
    }
}

// A non-array sets count to 0. Unlike GetString, the array operations treat an empty path as
// missing rather than bad input.
TEST_F(Json, ArraySizeAndItems) {
    std::int32_t count = 99;
    EXPECT_EQ(doc.GetArraySize("Arr", count), kOk);
    EXPECT_EQ(count, 3);
    count = 99;
    EXPECT_EQ(doc.GetArraySize("Text", count), kWrongType);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(doc.GetArraySize("", count), kMissing); // the array operations walk an empty path
    EXPECT_EQ(doc.GetArraySize("Nope", count), kMissing);

    struct ItemCase {
        const char* array;
        std::uint32_t index;
        const char* item;
        std::int32_t rc;
        const char* value;
    };
    // The item path is walked inside the chosen element with GetString's rules. 0xFFFFFFFF is past
    // the end, not wrapped. An empty item path is kBadInput, while an empty array path is
    // kMissing.
    const ItemCase cases[] = {
        {"Arr", 0, "Name/val", kOk, "first"},
        {"Arr", 2, "Name/val", kOk, "third"},
        {"Arr", 1, "Name/val", kMissing, ""}, // element is not an object
        {"Arr", 3, "Name/val", kMissing, ""}, // at the end
        {"Arr", 0xFFFFFFFFu, "Name/val", kMissing, ""},
        {"Arr", 0, "", kBadInput, ""},
        {"Arr", 0, "Name", kWrongType, ""},
        {"Text", 0, "Name/val", kWrongType, ""},
        {"", 0, "Name/val", kMissing, ""},
    };
    for (const auto& c : cases) {
        std::string out = "stale";
        EXPECT_EQ(doc.GetArrayItemString(c.array, c.index, c.item, out), c.rc)
            << c.array << "[" << c.index << "]/" << c.item;
        EXPECT_EQ(out, c.value);
    }
}

// Only a string already in place is overwritten; a number or a missing member is refused and
// nothing is added.
TEST_F(Json, SetStringReplacesOnlyExistingStrings) {
    EXPECT_EQ(doc.SetString("PaperWidth/Default/val", "58mm"), kOk);
    std::string out;
    EXPECT_EQ(doc.GetString("PaperWidth/Default/val", out), kOk);
    EXPECT_EQ(out, "58mm");
    EXPECT_EQ(doc.SetString("", "x"), kBadInput);
    EXPECT_EQ(doc.SetString("Num/val", "x"), kWrongType);
    EXPECT_EQ(doc.SetString("New/val", "x"), kMissing);
    EXPECT_EQ(doc.GetString("New/val", out), kMissing); // nothing created
}

// Missing objects along the path are created, and an existing string at the end is overwritten.
TEST_F(Json, SetStringCreateBuildsThePath) {
    EXPECT_EQ(doc.SetStringCreate("New/Deep/val", "x"), kOk);
    std::string out;
    EXPECT_EQ(doc.GetString("New/Deep/val", out), kOk);
    EXPECT_EQ(out, "x");
    EXPECT_EQ(doc.SetStringCreate("PaperWidth/Default/val", "76mm"), kOk);
    EXPECT_EQ(doc.GetString("PaperWidth/Default/val", out), kOk);
    EXPECT_EQ(out, "76mm");
    EXPECT_EQ(doc.SetStringCreate("", "x"), kBadInput);
}

TEST_F(Json, SetStringCreateThatCannotFinishCreatesNothing) {
    // Each refused path needs an empty name or passes through a string. Comparing serialised bytes
    // before and after shows that no partly built object such as Fresh remains.
    const char* refused[] = {"Fresh/Text/", "Fresh//val", "/Fresh", "Text/Fresh/val"};
    std::vector<char> before, after;
    ASSERT_EQ(doc.Serialize(before), kOk);
    for (const char* path : refused) {
        EXPECT_EQ(doc.SetStringCreate(path, "x"), kMissing) << path;
        ASSERT_EQ(doc.Serialize(after), kOk);
        EXPECT_EQ(after, before) << path;
    }
}

// Remove answers kRemoved rather than kOk, and removing one member of PaperWidth leaves its
// sibling.
TEST_F(Json, RemoveAnswersItsOwnSuccessCode) {
    EXPECT_EQ(doc.Remove("Arr"), kRemoved);
    EXPECT_EQ(doc.Remove("Arr"), kMissing);
    EXPECT_EQ(doc.Remove("PaperWidth/80mm"), kRemoved);
    std::string out;
    EXPECT_EQ(doc.GetString("PaperWidth/80mm/val", out), kMissing);
    EXPECT_EQ(doc.GetString("PaperWidth/Default/val", out), kOk);
    EXPECT_EQ(doc.Remove(""), kBadInput);
    EXPECT_EQ(doc.Remove("Text/x"), kMissing);
}

// A parsed but empty object makes every operation answer kEmptyDocument, even for an empty path
// that would otherwise be kBadInput. count is still zeroed, and Serialize empties its output.
TEST(JsonEmpty, EveryOperationReportsEmptyDocument) {
    JsonDocument doc;
    ASSERT_EQ(doc.Parse("{}"), kOk);
    std::string out;
    std::int32_t count = 5;
    std::vector<char> bytes{'x'};
    EXPECT_EQ(doc.GetString("", out), kEmptyDocument);
    EXPECT_EQ(doc.GetString("a", out), kEmptyDocument);
    EXPECT_EQ(doc.GetArraySize("a", count), kEmptyDocument);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(doc.GetArrayItemString("a", 0, "b", out), kEmptyDocument);
    EXPECT_EQ(doc.SetString("a", "v"), kEmptyDocument);
    EXPECT_EQ(doc.SetStringCreate("a", "v"), kEmptyDocument);
    EXPECT_EQ(doc.Remove("a"), kEmptyDocument);
    EXPECT_EQ(doc.Serialize(bytes), kEmptyDocument);
    EXPECT_TRUE(bytes.empty());
}

// The root must be an object and every number finite. A failed parse keeps the old tree, while a
// good one replaces it entirely, so a is gone once b is parsed.
TEST(JsonParse, BadTextKeepsThePreviousDocument) {
    JsonDocument doc;
    ASSERT_EQ(doc.Parse(R"({"a":"1"})"), kOk);
    const char* bad[] = {"",
                         "[1,2]",
                         "\"text\"",
                         "{\"a\":",
                         " [] {\"b\":\"2\"}", // text before the object
                         "x {\"b\":\"2\"}",
                         "nul",
                         "{\"n\": 1E999}",
                         "{\"n\": -9999999999999E9999999}"}; // numbers that are not finite
    for (const char* text : bad)
        EXPECT_EQ(doc.Parse(text), kBadInput) << text;
    std::string out;
    EXPECT_EQ(doc.GetString("a", out), kOk);
    EXPECT_EQ(out, "1");
    EXPECT_EQ(doc.Parse("{\"b\":\"2\"}"), kOk);
    EXPECT_EQ(doc.GetString("a", out), kMissing);
}

// The object is read to its end and whatever follows is left unread, as the
// model files have always been read: a file that ends in a terminating zero,
// an editor's end-of-file mark or the tail of a longer file written over it
// still loads.
TEST(JsonParse, TextAfterTheObjectIsNotRead) {
    const std::string after[] = {"\r\n  ", std::string(1, '\0'), std::string("\0\0\0\0", 4), "\x1A",
                                 " x",     "{\"b\":\"3\"}",      "\"val\":\"1\"}}\r\n"};
    for (const std::string& tail : after) {
        SCOPED_TRACE(testing::PrintToString(tail));
        JsonDocument doc;
        ASSERT_EQ(doc.Parse("{\"b\":\"2\"}" + tail), kOk);
        std::string out;
        EXPECT_EQ(doc.GetString("b", out), kOk);
        EXPECT_EQ(out, "2");
    }
}

TEST(JsonParse, SerializeRoundTripsCompactly) {
    CJSONParser parser;
    const std::string text = R"({"b":{"val":"\u00e9"},"a":["x",1]})";
    ASSERT_EQ(parser.Parse(std::vector<char>(text.begin(), text.end())), kOk);
    std::vector<char> bytes;
    ASSERT_EQ(parser.Serialize(bytes), kOk);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
              "{\"a\":[\"x\",1],\"b\":{\"val\":\"\xc3\xa9\"}}");
    std::string out;
    EXPECT_EQ(parser.GetString("b/val", out), kOk);
    EXPECT_EQ(out, "\xc3\xa9"); // names and values stay UTF-8
}

// Only a readable file that parses as a non-empty object loads, and a trailing NUL is allowed. An
// empty, truncated, array or absent file fails.
TEST(JsonFile, LoadFileNeedsAReadableNonEmptyObject) {
    kq::test::TempFolder dir;
    dir.Write(L"good.json", R"({"A":{"val":"1"}})");
    dir.Write(L"empty.json", "");
    dir.Write(L"broken.json", R"({"A":{"val":"1"})");
    dir.Write(L"array.json", "[]");
    dir.Write(L"terminated.json", std::string(R"({"A":{"val":"1"}})") + '\0');

    struct Case {
        std::wstring name;
        bool loads;
    };
    const Case cases[] = {{L"good.json", true},       {L"empty.json", false},
                          {L"broken.json", false},    {L"array.json", false},
                          {L"terminated.json", true}, {L"absent.json", false}};
    for (const auto& c : cases) {
        CJSONParser parser;
        EXPECT_EQ(parser.LoadFile(dir.Path() + c.name), c.loads);
    }
    // A failed load of an empty path does not stop the same parser loading a good file afterwards.
    CJSONParser parser;
    EXPECT_FALSE(parser.LoadFile(L""));
    ASSERT_TRUE(parser.LoadFile(dir.Path() + L"good.json"));
    std::string out;
    EXPECT_EQ(parser.GetString("A/val", out), kOk);
    EXPECT_EQ(out, "1");
}

} // namespace
