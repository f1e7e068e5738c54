// What the setting screens decide without a window: the model files' groups
// with their rules, the values with their pending and read states, the block
// they keep, the rows of a list, controls that follow the pane's size, and
// what the printer information screen says about the read.
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "standins/plugins/common/anchor_layout.h"
#include "standins/plugins/common/model_settings.h"
#include "standins/plugins/common/setting_items.h"
#include "standins/plugins/common/setting_values.h"
#include "standins/plugins/printerinfo/printer_info_rules.h"

using namespace kq::screens;

namespace {

// A model file as a table of path -> (val, opt).
struct FakeModel {
    std::map<std::string, std::pair<std::string, std::string>> settings;
    void Set(const std::string& path, const std::string& val, const std::string& opt = "") {
        settings[path] = {val, opt};
    }
    ModelLookup Lookup() const {
        return [this](const std::string& path, std::string& val, std::string& opt) {
            auto it = settings.find(path);
            if (it == settings.end()) return false;
            val = it->second.first;
            opt = it->second.second;
            return true;
        };
    }
    // A field of switch k with two choices 0/1 named 900 and 901.
    void Field(int k, int j, const std::string& firstBit, const std::string& bits = "1") {
        const std::string at = "MemorySwitch/" + std::to_string(k) + "/Field/" + std::to_string(j);
        Set(at, firstBit, "800");
        if (!bits.empty()) Set(at + "/Bits", bits);
        Set(at + "/Choice", "2");
        Set(at + "/Choice/1", "0", "900");
        Set(at + "/Choice/2", "1", "901");
    }
};

bool Mentions(const std::vector<std::string>& problems, const std::string& text) {
    for (const auto& p : problems)
        if (p.find(text) != std::string::npos) return true;
    return false;
}

} // namespace

TEST(ScreenModelGroups, MemorySwitchesReadWithTheirFieldsAndBrokenEntriesLeftOut) {
    FakeModel m;
    m.Set("MemorySwitch", "5");
    m.Set("MemorySwitch/1", "2", "101");
    m.Set("MemorySwitch/1/Default", "17");
    m.Set("MemorySwitch/1/Field", "2");
    m.Field(1, 1, "0");
    m.Field(1, 2, "4", "2");             // bits 5..6 (1-based): choices 0 and 1 fit
    m.Set("MemorySwitch/2", "2", "102"); // the same switch again
    m.Set("MemorySwitch/3", "3", "103"); // its only field overlaps itself? no: out of the byte
    m.Set("MemorySwitch/3/Field", "1");
    m.Field(3, 1, "7", "2");
    m.Set("MemorySwitch/4", "4", "104"); // two fields on the same bit
    m.Set("MemorySwitch/4/Field", "2");
    m.Field(4, 1, "3");
    m.Field(4, 2, "3");
    m.Set("MemorySwitch/4/Default", "3"); // bit 1 is no field's: kept; bit 3 fine
    m.Set("MemorySwitch/5", "5");         // no fields at all
    std::vector<std::string> problems;
    const auto defs = ReadMemorySwitches(m.Lookup(), &problems);
    ASSERT_EQ(defs.size(), 2u);
    EXPECT_EQ(defs[0].number, 2u);
    EXPECT_EQ(defs[0].nameId, 101);
    EXPECT_EQ(defs[0].defaultValue, 17);
    ASSERT_EQ(defs[0].fields.size(), 2u);
    EXPECT_EQ(defs[0].fields[1].firstBit, 4);
    EXPECT_EQ(defs[0].fields[1].bits, 2);
    EXPECT_EQ(defs[0].fields[1].choices[1].nameId, 901);
    EXPECT_EQ(defs[1].number, 4u);
    ASSERT_EQ(defs[1].fields.size(), 1u) << "the overlapping field is left out";
    EXPECT_TRUE(Mentions(problems, "MemorySwitch/2: switch 2 not usable"));
    EXPECT_TRUE(Mentions(problems, "MemorySwitch/3/Field/1: bits 7..8 do not fit"));
    EXPECT_TRUE(Mentions(problems, "MemorySwitch/4/Field/2: overlaps"));
    EXPECT_TRUE(Mentions(problems, "MemorySwitch/5: no fields"));
}

TEST(ScreenModelGroups, ADefaultOutsideAFieldsChoicesBecomesItsFirstChoice) {
    FakeModel m;
    m.Set("MemorySwitch", "1");
    m.Set("MemorySwitch/1", "1", "101");
    m.Set("MemorySwitch/1/Default", "96"); // bits 5..6 = 3, which the field does not offer
    m.Set("MemorySwitch/1/Field", "1");
    m.Set("MemorySwitch/1/Field/1", "5", "201");
    m.Set("MemorySwitch/1/Field/1/Bits", "2");
    m.Set("MemorySwitch/1/Field/1/Choice", "2");
    m.Set("MemorySwitch/1/Field/1/Choice/1", "1", "401");
    m.Set("MemorySwitch/1/Field/1/Choice/2", "4", "402"); // does not fit in two bits
    std::vector<std::string> problems;
    const auto defs = ReadMemorySwitches(m.Lookup(), &problems);
    ASSERT_EQ(defs.size(), 1u);
    ASSERT_EQ(defs[0].fields[0].choices.size(), 1u);
    EXPECT_EQ(defs[0].defaultValue, 1 << 5);
    EXPECT_TRUE(Mentions(problems, "Choice/2: \"4\" is not a number up to 3"));
    EXPECT_TRUE(Mentions(problems, "the default is not a choice"));
}

TEST(ScreenModelGroups, CustomizeValuesWithChoicesOrARangeAndTheirBounds) {
    FakeModel m;
    m.Set("Customize", "4");
    m.Set("Customize/1", "3", "103");
    m.Set("Customize/1/Default", "6");
    m.Set("Customize/1/Choice", "2");
    m.Set("Customize/1/Choice/1", "2", "321");
    m.Set("Customize/1/Choice/2", "6", "322");
    m.Set("Customize/2", "9", "109");
    m.Set("Customize/2/Range", "24", "60");
    m.Set("Customize/2/Unit", "201");
    m.Set("Customize/2/Default", "99"); // outside the range: the lowest is used
    m.Set("Customize/3", "10", "110");
    m.Set("Customize/3/Range", "0", "5000"); // more values than a list may offer
    m.Set("Customize/4", "x", "111");
    std::vector<std::string> problems;
    const auto defs = ReadCustomizeValues(m.Lookup(), &problems);
    ASSERT_EQ(defs.size(), 2u);
    EXPECT_EQ(defs[0].id, 3u);
    EXPECT_EQ(defs[0].defaultValue, 6u);
    EXPECT_FALSE(defs[0].isRange);
    EXPECT_TRUE(defs[1].isRange);
    EXPECT_EQ(defs[1].min, 24u);
    EXPECT_EQ(defs[1].max, 60u);
    EXPECT_EQ(defs[1].unitId, 201);
    EXPECT_EQ(defs[1].defaultValue, 24u);
    EXPECT_EQ(ChoicesOf(defs[1]).size(), 37u);
    EXPECT_TRUE(Mentions(problems, "Customize/3/Range: not a range"));
    EXPECT_TRUE(Mentions(problems, "Customize/4: \"x\" is not a number"));
}

TEST(ScreenModelGroups, AModelWithoutTheGroupsListsNothingAndCountsAreBounded) {
    FakeModel none;
    std::vector<std::string> problems;
    EXPECT_TRUE(ReadMemorySwitches(none.Lookup(), &problems).empty());
    EXPECT_TRUE(ReadCustomizeValues(none.Lookup(), &problems).empty());
    EXPECT_TRUE(problems.empty());
    FakeModel many;
    many.Set("Customize", "100000");
    for (int k = 1; k <= 70; ++k) {
        const std::string at = "Customize/" + std::to_string(k);
        many.Set(at, std::to_string(k), "1");
        many.Set(at + "/Range", "0", "1");
    }
    EXPECT_EQ(ReadCustomizeValues(many.Lookup(), &problems).size(),
              static_cast<std::size_t>(kMaxGroupEntries));
    EXPECT_TRUE(Mentions(problems, "only the first 64"));
}

TEST(ScreenValues, PendingFollowsWhatThePrinterHolds) {
    SettingValues v({{1, 0}, {2, 8}});
    EXPECT_FALSE(v.WorthKeeping());
    // Not read yet: any change is to be written.
    EXPECT_TRUE(v.Set(0, 4));
    EXPECT_EQ(v.Pending(), (std::vector<std::pair<uint32_t, uint32_t>>{{1, 4}}));
    // The printer holds 4 already: nothing to write; a read keeps the other change.
    v.TakePrinterValue(0, 4, false);
    EXPECT_FALSE(v.AnyPending());
    EXPECT_TRUE(v.Set(1, 9));
    v.TakePrinterValue(1, 8, false);
    EXPECT_EQ(v.At(1).value, 9u);
    EXPECT_TRUE(v.AnyPending());
    // Setting it back to the printer's value is no change to write.
    EXPECT_TRUE(v.Set(1, 8));
    EXPECT_FALSE(v.AnyPending());
    // A read that discards drops the change.
    v.Set(1, 7);
    v.TakePrinterValue(1, 8, true);
    EXPECT_EQ(v.At(1).value, 8u);
    EXPECT_FALSE(v.AnyPending());
    // A write that reached the printer clears it, unless the screen moved on meanwhile.
    v.Set(1, 5);
    v.MarkWritten(2, 5);
    EXPECT_FALSE(v.AnyPending());
    v.Set(1, 6);
    v.MarkWritten(2, 5);
    EXPECT_TRUE(v.AnyPending());
    EXPECT_EQ(v.At(1).printerValue, 5u);
    // Defaults: pending where they differ from the printer.
    EXPECT_TRUE(v.SetDefaults());
    EXPECT_EQ(v.At(1).value, 8u);
    EXPECT_TRUE(v.WorthKeeping());
}

TEST(ScreenValues, TheBlockRoundTripsAndRefusesWhatIsNotOne) {
    SettingValues a({{1, 0}, {2, 0}, {3, 0}}, 0xFF);
    a.Set(0, 0x81);
    a.TakePrinterValue(1, 0x10, false);
    SettingBlockImage image{};
    a.ToImage(image, 0x20001);
    EXPECT_EQ(std::memcmp(image.header.magic, "PND", 4), 0);
    EXPECT_EQ(image.header.id, 0x20001);
    EXPECT_EQ(image.header.size, kSettingBlockSize);
    EXPECT_EQ(image.count, 3u);

    SettingValues b({{3, 0}, {2, 0}, {1, 0}, {4, 7}}, 0xFF); // another order, one more entry
    ASSERT_TRUE(b.FromImage(&image, sizeof image));
    EXPECT_EQ(b.At(2).value, 0x81u);
    EXPECT_TRUE(b.At(2).flags & kEntryPending);
    EXPECT_EQ(b.At(1).printerValue, 0x10u);
    EXPECT_EQ(b.At(3).value, 7u) << "an entry the block lacks keeps its value";

    struct Bad {
        const char* what;
        void (*spoil)(SettingBlockImage&);
        std::size_t size;
    } bad[] = {
        {"magic", [](SettingBlockImage& i) { i.header.magic[0] = 'X'; }, sizeof image},
        {"version", [](SettingBlockImage& i) { i.version = 2; }, sizeof image},
        {"count", [](SettingBlockImage& i) { i.count = kMaxSettingEntries + 1; }, sizeof image},
        {"short", [](SettingBlockImage&) {}, sizeof image - 1},
    };
    for (const auto& c : bad) {
        SettingBlockImage spoilt = image;
        c.spoil(spoilt);
        SettingValues fresh({{1, 5}}, 0xFF);
        EXPECT_FALSE(fresh.FromImage(&spoilt, c.size)) << c.what;
        EXPECT_EQ(fresh.At(0).value, 5u) << c.what;
    }
    // A value beyond what the screen can hold, a key given twice: not taken.
    SettingBlockImage odd = image;
    odd.entries[0].value = 0x1FF;
    odd.entries[1].key = 3;
    odd.entries[1].value = 9;
    SettingValues c({{1, 5}, {3, 6}}, 0xFF);
    ASSERT_TRUE(c.FromImage(&odd, sizeof odd));
    EXPECT_EQ(c.At(0).value, 5u);
    EXPECT_EQ(c.At(1).value, 9u);
}

TEST(ScreenItems, RowsOfSwitchFieldsAndCustomizeValues) {
    MemorySwitchDef sw;
    sw.number = 5;
    sw.nameId = 105;
    sw.defaultValue = 8;
    sw.fields = {FieldDef{0, 1, 241, {{0, 420}, {1, 421}}},
                 FieldDef{1, 3, 242, {{0, 422}, {4, 426}}}};
    const TextLookup text = [](int id) {
        return id == 426 ? L"115200 bps" : id == 105 ? L"Interface" : L"";
    };
    const auto rows =
        SwitchItems({sw}, text, [](uint32_t n) { return L"Msw " + std::to_wstring(n); });
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].group, L"Msw 5: Interface");
    EXPECT_EQ(rows[1].name, L"Bit 2") << "a missing name still says where the field is";
    EXPECT_EQ(ItemValue(rows[1], 8), 4u);
    EXPECT_EQ(ItemValueText(rows[1], 4), L"115200 bps");
    EXPECT_EQ(ItemValueText(rows[1], 3), L"3") << "a value no choice names shows as a number";
    EXPECT_EQ(WithItemValue(rows[1], 0x81, 2), 0x85u);
    EXPECT_EQ(SwitchDefaults({sw}), (std::vector<std::pair<uint32_t, uint32_t>>{{5, 8}}));

    CustomizeDef spacing;
    spacing.id = 9;
    spacing.isRange = true;
    spacing.min = 24;
    spacing.max = 26;
    spacing.unitId = 201;
    const auto cv = CustomizeItems({spacing}, [](int id) { return id == 201 ? L"dots" : L""; });
    ASSERT_EQ(cv.size(), 1u);
    EXPECT_EQ(cv[0].name, L"Id 9");
    ASSERT_EQ(cv[0].choices.size(), 3u);
    EXPECT_EQ(cv[0].choices[2].second, L"26 dots");
    EXPECT_EQ(ItemValue(cv[0], 0xFFFFFFF0u), 0xFFFFFFF0u) << "a customize row is the whole value";
}

TEST(ScreenLayout, ControlsFollowTheEdgesTheyAreAnchoredTo) {
    const Box b{10, 20, 110, 40};
    EXPECT_EQ(Anchored(b, 400, 300, 500, 350, kAnchorTopLeft), b);
    EXPECT_EQ(Anchored(b, 400, 300, 500, 350, kAnchorTopWide), (Box{10, 20, 210, 40}));
    EXPECT_EQ(Anchored(b, 400, 300, 500, 350, kAnchorAll), (Box{10, 20, 210, 90}));
    EXPECT_EQ(Anchored(b, 400, 300, 500, 350, kAnchorBottomRight), (Box{110, 70, 210, 90}));
    // Smaller than the design (a wider dialog font, a narrow pane): the buttons at the bottom
    // right stay inside, the list narrows; far smaller, a stretched control has no size left.
    const Box button{300, 250, 380, 280};
    EXPECT_EQ(Anchored(button, 400, 300, 380, 290, kAnchorBottomRight), (Box{280, 240, 360, 270}));
    EXPECT_EQ(Anchored(b, 400, 300, 380, 290, kAnchorAll), (Box{10, 20, 90, 30}));
    EXPECT_EQ(Anchored(b, 400, 300, 380, 290, kAnchorTopLeft), b);
    EXPECT_EQ(Anchored(b, 400, 300, 200, 100, kAnchorAll), (Box{10, 20, 10, 20}));
}

// The printer information screen: its line and whether it shows the block's
// identity, from the block's filled flag and the state of the shell's read.
TEST(PrinterInfoScreen, TheLineAndTheFieldsFollowTheRead) {
    struct Case {
        const char* name;
        InfoFacts facts;
        InfoShown shown;
    };
    auto facts = [](bool filled, int32_t reads, bool identified, int32_t error,
                    bool noLibrary = false) {
        InfoFacts f;
        f.blockFilled = filled;
        f.stateKnown = true;
        f.reads = reads;
        f.identified = identified;
        f.error = error;
        f.noLibrary = noLibrary;
        return f;
    };
    InfoFacts offline = facts(true, 0, false, -1);
    offline.offline = true;
    InfoFacts running = facts(true, 1, true, -1);
    running.running = true;
    InfoFacts unknown; // a host without a status strip
    unknown.blockFilled = true;
    const Case cases[] = {
        {"read this run", facts(true, 1, true, -1), {InfoLine::Read, true, true}},
        {"a screen could not read", facts(true, 2, true, 2), {InfoLine::ItemFailed, true, true}},
        {"saved, not read yet", facts(true, 0, false, -1), {InfoLine::Saved, true, true}},
        {"nothing yet", facts(false, 0, false, -1), {InfoLine::NotRead, false, true}},
        // A failed read hides what an earlier printer left in the block.
        {"another model", facts(true, 1, false, 0), {InfoLine::OtherModel, false, true}},
        {"no product name", facts(true, 1, false, 1), {InfoLine::NoProduct, false, true}},
        {"no library", facts(true, 1, false, -1, true), {InfoLine::NoLibrary, false, true}},
        {"no library, a screen failed",
         facts(false, 1, false, 2, true),
         {InfoLine::NoLibrary, false, true}},
        {"not identified, a screen failed",
         facts(true, 1, false, 2),
         {InfoLine::ItemFailed, false, true}},
        {"port not reopened", facts(true, 3, false, -1), {InfoLine::Unreachable, false, true}},
        {"reading", running, {InfoLine::Reading, true, false}},
        {"offline", offline, {InfoLine::Offline, true, false}},
        {"no state", unknown, {InfoLine::Saved, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const InfoShown shown = DescribePrinterInfo(c.facts);
        EXPECT_EQ(static_cast<int>(shown.line), static_cast<int>(c.shown.line));
        EXPECT_EQ(shown.fields, c.shown.fields);
        EXPECT_EQ(shown.readable, c.shown.readable);
    }
}
