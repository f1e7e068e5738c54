/*
 * These tests drive CModelInfoManager against model files written into a fresh temporary folder
 * for each test. Each ModelInfo_<id>.json file holds nested JSON objects whose leaves carry "val"
 * and an optional "opt". "ModelName.opt" names the base model, whose file fills in whatever the
 * model lacks. Loading follows that base chain, and every path or code query then searches the
 * model first and its bases after it. The fixture points the store at the folder before any load,
 * so every test starts from an empty store.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/text.h"
#include "model/model_info_manager.h"
#include "temp_folder.h"

namespace {

// A model file: display name, base id and further members (JSON text).
std::string ModelJson(const std::string& name, const std::string& base, const std::string& more) {
    // Builds the object text {"ModelName":{"val":name,"opt":base}} and appends the extra members.
    // For example, ModelJson("Mid","BASE","") gives {"ModelName":{"val":"Mid","opt":"BASE"}}. An
    // empty base means the model has none.
    std::string json = R"({"ModelName":{"val":")" + name + R"(","opt":")" + base + R"("})";
    // The extra text is pasted in unchecked, so a test can write deliberately odd or wrong-typed
    // members.
    if (!more.empty()) json += "," + more;
    return json + "}";
}

class Store : public ::testing::Test {
protected:
    void SetUp() override { store.SetFolder(dir.Path().c_str()); }

    std::string Path(const char* path) {
        std::string value;
        return store.GetPathValue(path, value, nullptr) ? value : "<none>";
    }
    std::string Code(std::uint32_t code, std::string* option = nullptr) {
        std::string value;
        return store.GetCodeValue(code, value, option) ? value : "<none>";
    }

    kq::test::TempFolder dir;
    CModelInfoManager store;
};

// TOP names MID as its base and MID names BASE, so a query falls through the chain until some file
// answers.
TEST_F(Store, ModelOverridesItsBaseAndTheBaseFillsIn) {
    dir.WriteModel("BASE", ModelJson("Base", "", R"("DPI":{"val":"180","opt":"base"},
        "DeviceId":{"val":"ID-BASE"}, "Group":{"Deep":{"val":"in base"}},
        "PaperWidth":{"Default":{"val":"58mm"},"58mm":{"Standard":{"PrintableArea":{"val":"360"}}}})"));
    dir.WriteModel("MID", ModelJson("Mid", "BASE", R"("DeviceId":{"val":"ID-MID","opt":"mid"})"));
    dir.WriteModel("TOP", ModelJson("Top", "MID", R"("DPI":{"val":"203"},
        "PaperWidth":{"Default":{"val":"80mm"},"80mm":{"Standard":{"PrintableArea":{"val":"576"}}}})"));
    ASSERT_TRUE(store.LoadModel(L"TOP"));
    EXPECT_EQ(store.ModelId(), "TOP");

    // The option starts as "stale" to show the lookup overwrites it. TOP answers DPI without an
    // "opt", so the option must become empty even though BASE has "base".
    std::string option = "stale";
    EXPECT_EQ(Code(0x00000003, &option), "203");
    EXPECT_EQ(option, "") << "the answering file's option, not the base's";
    EXPECT_EQ(Code(0x00000002, &option), "ID-MID");
    EXPECT_EQ(option, "mid");
    EXPECT_EQ(Code(0x00000001), "Top");
    EXPECT_EQ(Path("Group/Deep"), "in base");
    EXPECT_EQ(Path("Group/Missing"), "<none>");
    // Each file reads its own default width.
    EXPECT_EQ(Code(0x00000107), "576");
    // 0x00000102 names 58mm directly, which only BASE holds, so it answers 360. The default-width
    // code 0x107 took TOP's "80mm" and TOP's 576.
    EXPECT_EQ(Code(0x00000102), "360");
    // HasPath accepts intermediate objects and the "val" leaf alike. A trailing slash, a missing
    // member and a null path are all rejected.
    EXPECT_TRUE(store.HasPath("Group"));
    EXPECT_TRUE(store.HasPath("PaperWidth/80mm/Standard"));
    EXPECT_TRUE(store.HasPath("DPI/val"));
    EXPECT_FALSE(store.HasPath("Group/Missing"));
    EXPECT_FALSE(store.HasPath("Group/"));
    EXPECT_FALSE(store.HasPath(nullptr));
}

// Code queries answer from what each file's loading noted of its settings; they must answer as
// the path walk does, also for members the walk can never reach.
TEST_F(Store, CodeQueriesAnswerAsThePathWalk) {
    dir.WriteModel("BASE", ModelJson("Base", "", R"("DPI":{"val":"180"},
        "NVSize":{"Graphics":{"val":"g-base"}},
        "KQ-i":{"NetworkPrinter":{"Count":{"val":"4"}}})"));
    // M's members use wrong types, empty names and names containing "/". These check that code
    // lookups skip exactly what the path walk skips.
    dir.WriteModel("M", ModelJson("M", "BASE", R"(
        "DPI":{"val":7},
        "DeviceId":{"opt":"no val"},
        "NVSize":{"":{"val":"empty name"},"Graphics":{"val":"g","opt":5}},
        "KQ-i":{"zPOS-Print/OFSC":{"val":"slash in a name"},"zPOS-Print":{"":{"val":"x"}},
                "NetworkPrinter":{"val":"np"}},
        "MaintenanceCounter":{"Recipt":{"3":{"val":"r3"}}},
        "PaperWidth":{"Default":{"val":"Slip"},"Slip":{"Emulation":{"Column":{"FontB":{"val":"44"}}}}})"));
    ASSERT_TRUE(store.LoadModel(L"M"));
    std::string option = "stale";
    const struct {
        std::uint32_t code;
        const char* path; // what the walk is asked
    } cases[] = {
        {0x00000003, "DPI"},                         // not a string in M: the base answers
        {0x00000002, "DeviceId"},                    // no "val" anywhere
        {0x00000004, "NVSize/Graphics"},             // "opt" not a string: empty option
        {0x00010004, "NVSize/"},                     // a trailing slash never matches
        {0x00000501, "KQ-i/zPOS-Print/OFSC"},        // only a name holding "/" has it
        {0x00000500, "KQ-i/zPOS-Print/"},            // only an empty name has it
        {0x00000600, "KQ-i/NetworkPrinter/"},        // ...
        {0x00010600, "KQ-i/NetworkPrinter/Count"},   // M's NetworkPrinter lacks Count
        {0x03010401, "MaintenanceCounter/Recipt/3"}, // the counter number
        {0x01010207, "PaperWidth/Slip/Emulation/Column/FontB"}, // M's own default width
        {0x00000700, nullptr},                                  // no path at all
    };
    // The option buffer is reused across cases, so a failed code lookup must also reset it to
    // empty. A null path short-circuits, so such a code must not be found at all.
    for (const auto& c : cases) {
        std::string byCode, byPath, pathOption;
        const bool found = store.GetCodeValue(c.code, byCode, &option);
        EXPECT_EQ(found, c.path && store.GetPathValue(c.path, byPath, &pathOption))
            << std::hex << c.code;
        EXPECT_EQ(byCode, byPath) << std::hex << c.code;
        EXPECT_EQ(option, found ? pathOption : "") << std::hex << c.code;
    }
    EXPECT_EQ(Code(0x00000003), "180");
    EXPECT_EQ(Code(0x00000004, &option), "g");
    EXPECT_EQ(option, "");
    // M's NetworkPrinter has only "val", so Count comes from BASE.
    EXPECT_EQ(Code(0x00010600), "4");
    EXPECT_EQ(Code(0x03010401), "r3");
    // Width 7 has no name, so M's own default "Slip" is used, with mode 1 "Emulation" and font 1
    // "FontB".
    EXPECT_EQ(Code(0x01010207), "44");
}

TEST_F(Store, DefaultWidthMissingInEveryFileFails) {
    dir.WriteModel(
        "M", ModelJson("M", "",
                       R"("PaperWidth":{"80mm":{"Standard":{"PrintableArea":{"val":"576"}}}})"));
    ASSERT_TRUE(store.LoadModel(L"M"));
    EXPECT_EQ(Code(0x00000106), "576");
    // No file has PaperWidth/Default, so the default-width code cannot build its path, while the
    // explicit 80mm code at 0x106 still answers.
    EXPECT_EQ(Code(0x00000107), "<none>");
}

// A and B name each other as base, and SELF names itself. Loading must still succeed, and a lookup
// for a path no file has must return instead of looping.
TEST_F(Store, CyclicBaseChainEnds) {
    dir.WriteModel("A", ModelJson("A", "B", R"("OnlyA":{"val":"a"})"));
    dir.WriteModel("B", ModelJson("B", "A", R"("OnlyB":{"val":"b"})"));
    dir.WriteModel("SELF", ModelJson("Self", "SELF", ""));
    ASSERT_TRUE(store.LoadModel(L"A"));
    EXPECT_EQ(Path("OnlyA"), "a");
    EXPECT_EQ(Path("OnlyB"), "b");
    EXPECT_EQ(Path("Neither"), "<none>");
    // No file in the A/B chain has DPI, so it is unsupported.
    EXPECT_FALSE(store.IsSupported(0x00000003));
    EXPECT_FALSE(store.HasPath("Neither"));
    ASSERT_TRUE(store.LoadModel(L"SELF"));
    EXPECT_EQ(Code(0x00000001), "Self");
    EXPECT_EQ(Path("Neither"), "<none>");
}

TEST_F(Store, FailedLoadLeavesTheStoreEmpty) {
    dir.WriteModel("GOOD", ModelJson("Good", "", ""));
    dir.WriteModel("ORPHAN", ModelJson("Orphan", "GONE", ""));
    dir.WriteModel("BROKEN", R"({"ModelName":{"val":"Broken"})");
    dir.WriteModel("EMPTY", "");
    dir.WriteModel("BADBASE", ModelJson("BadBase", "BROKEN", ""));
    // A file for the empty id exists, so an empty id fails only because the id itself is refused.
    dir.Write(L"ModelInfo_.json", ModelJson("Nameless", "", ""));

    // In order, these fail because of a missing base, malformed JSON, an empty file, a malformed
    // base, no file, an empty id, a null id and an id containing path parts.
    const wchar_t* failing[] = {L"ORPHAN", L"BROKEN", L"EMPTY", L"BADBASE",
                                L"ABSENT", L"",       nullptr,  L"..\\models\\ModelInfo_GOOD"};
    for (const wchar_t* id : failing) {
        // GOOD is loaded before each failing id, which shows a failed load also drops the model
        // that was loaded before it.
        ASSERT_TRUE(store.LoadModel(L"GOOD"));
        EXPECT_FALSE(store.LoadModel(id)) << (id ? kq::WideToUtf8(id) : "null");
        EXPECT_EQ(store.ModelId(), "");
        EXPECT_EQ(Code(0x00000001), "<none>");
        EXPECT_FALSE(store.HasPath("ModelName"));
    }
    EXPECT_FALSE(store.LoadModelChain(nullptr));
}

TEST_F(Store, FolderWithoutSeparatorAndNonAsciiIds) {
    const std::string id = "\xe6\x97\xa5\xe6\x9c\xac-R"; // "日本-R"
    dir.Write(L"ModelInfo_\u65e5\u672c-R.json", ModelJson("\xc3\xa9t\xc3\xa9", "", ""));
    std::wstring folder = dir.Path();
    // Removes the trailing backslash that Path() guarantees, so the store must add the separator
    // itself.
    folder.pop_back();
    store.SetFolder(folder.c_str());
    ASSERT_TRUE(store.LoadModel(L"\u65e5\u672c-R"));
    // The wide id is stored and reported as UTF-8.
    EXPECT_EQ(store.ModelId(), id);
    wchar_t wide[8];
    // GetValueByCodeW converts the stored UTF-8 value to UTF-16.
    ASSERT_TRUE(store.GetValueByCodeW(0x00000001, wide, 8, nullptr, 0));
    EXPECT_STREQ(wide, L"\u00e9t\u00e9");
}

// Buffers are filled with '#' first; a guard past the capacity must survive.
struct BufferCase {
    // The path asked of GetValueByPath, and ok is the result it must return.
    const char* path;
    std::uint32_t valueCap;  // 0xFFFF: null value buffer
    std::uint32_t optionCap; // 0xFFFF: null option buffer
    bool ok;
    const char* value;
    // "#" means the option buffer must be left untouched.
    const char* option;
};

TEST_F(Store, BufferRules) {
    dir.WriteModel("M", ModelJson("M", "", R"("Area":{"val":"576","opt":"dots"},"Bare":{"val":"12"},
        "Empty":{"val":""})"));
    ASSERT_TRUE(store.LoadModel(L"M"));
    constexpr std::uint32_t kNull = 0xFFFF;
    // Capacities count the terminating zero, so "576" needs 4 and "dots" needs 5. After most
    // failures both buffers hold empty strings. A value buffer that is null or has capacity 0 is
    // refused before anything is written, which leaves the option's '#' in place.
    const BufferCase cases[] = {
        {"Area", 4, 5, true, "576", "dots"},
        {"Area", 4, kNull, true, "576", ""},
        {"Area", 3, 5, false, "", ""}, // the value needs room for its zero
        {"Area", 4, 4, false, "", ""}, // so does the option
        {"Area", 4, 0, false, "", ""},
        {"Area", 0, 5, false, "", "#"}, // refused before anything is written
        {"Area", kNull, 5, false, "", "#"},
        {"Bare", 3, 1, true, "12", ""}, // a missing option is empty
        {"Empty", 1, kNull, true, "", ""},
        {"Missing", 8, 8, false, "", ""},
        {"Area/", 8, 8, false, "", ""},
    };
    for (const auto& c : cases) {
        char value[16], option[16];
        std::memset(value, '#', sizeof value);
        std::memset(option, '#', sizeof option);
        char* v = c.valueCap == kNull ? nullptr : value;
        char* o = c.optionCap == kNull ? nullptr : option;
        // A null buffer still gets a nonzero capacity, so only the null pointer is under test.
        const std::uint32_t vc = c.valueCap == kNull ? 8 : c.valueCap;
        const std::uint32_t oc = c.optionCap == kNull ? 8 : c.optionCap;
        SCOPED_TRACE(std::string(c.path) + " " + std::to_string(c.valueCap) + "/" +
                     std::to_string(c.optionCap));
        EXPECT_EQ(store.GetValueByPath(c.path, v, vc, o, oc), c.ok);
        if (v != nullptr && vc > 0) {
            EXPECT_STREQ(value, c.value);
            // Every byte within the capacity must be overwritten, not just the text and its zero.
            // The guard byte just past the capacity must still be '#'.
            EXPECT_TRUE(std::all_of(value, value + vc, [](char ch) { return ch != '#'; }));
            EXPECT_EQ(value[vc], '#');
        }
        // Option checks are skipped when the option must stay untouched, because that case is
        // checked separately below.
        if (o != nullptr && oc > 0 && std::strcmp(c.option, "#") != 0) {
            EXPECT_STREQ(option, c.option);
            EXPECT_TRUE(std::all_of(option, option + oc, [](char ch) { return ch != '#'; }));
            EXPECT_EQ(option[oc], '#');
        }
        if (std::strcmp(c.option, "#") == 0) {
            EXPECT_EQ(option[0], '#');
        }
    }
}

// The narrow call counts bytes and the wide call counts wchar_t. The same two-character name needs
// 5 bytes in UTF-8 but only 3 wide units.
TEST_F(Store, CodeBuffersCountTheirOwnCharacters) {
    // Two characters, four bytes in UTF-8.
    dir.WriteModel("M",
                   ModelJson("\xc3\xa9\xc3\xa9", "", R"("DPI":{"val":"12abc","opt":"\u00e9"})"));
    ASSERT_TRUE(store.LoadModel(L"M"));
    char narrow[8];
    wchar_t wide[8];
    EXPECT_FALSE(store.GetValueByCode(0x00000001, narrow, 4, nullptr, 0));
    EXPECT_TRUE(store.GetValueByCode(0x00000001, narrow, 5, nullptr, 0));
    EXPECT_STREQ(narrow, "\xc3\xa9\xc3\xa9");
    EXPECT_TRUE(store.GetValueByCodeW(0x00000001, wide, 3, nullptr, 0));
    EXPECT_STREQ(wide, L"\u00e9\u00e9");
    EXPECT_FALSE(store.GetValueByCodeW(0x00000001, wide, 2, nullptr, 0));
    wchar_t noRoom[1];
    // DPI is present, but a non-null option buffer with capacity 0 makes the whole call fail.
    EXPECT_FALSE(store.GetValueByCodeW(0x00000003, wide, 8, noRoom, 0));
    EXPECT_FALSE(store.GetValueByCode(0x00000700, narrow, 8, nullptr, 0));
}

// Values are read like DecimalValue, so "203dpi" gives 203 and "area" gives 0, yet both succeed. A
// failed lookup leaves the caller's -1 in place and an empty option.
TEST_F(Store, IntegersKeepTheCallersDefaultWhenMissing) {
    dir.WriteModel("M", ModelJson("M", "", R"("DPI":{"val":"203dpi","opt":"x"},
        "PaperWidth":{"80mm":{"Standard":{"PrintableArea":{"val":"area"}}}},
        "DeviceInfo":{"CheckCommand":{"val":"2","opt":"98"}})"));
    ASSERT_TRUE(store.LoadModel(L"M"));
    struct Case {
        std::uint32_t code;
        bool ok;
        std::int32_t value;
        const char* option;
    };
    const Case cases[] = {
        {0x00000003, true, 203, "x"}, {0x00000106, true, 0, ""},   // no leading digits
        {0xF0020300, true, 2, "98"},  {0x00010001, false, -1, ""}, // ModelName/DLE_DC4 missing
        {0x00000700, false, -1, ""},                               // no path
    };
    for (const auto& c : cases) {
        std::int32_t value = -1;
        char option[4];
        std::memset(option, '#', sizeof option);
        EXPECT_EQ(store.GetIntByCode(c.code, &value, option, sizeof option), c.ok)
            << std::hex << c.code;
        EXPECT_EQ(value, c.value);
        EXPECT_STREQ(option, c.option);
    }
    std::int32_t value = -1;
    char noRoom[1] = {'#'};
    // A null value pointer is refused even though DPI exists.
    EXPECT_FALSE(store.GetIntByCode(0x00000003, nullptr, nullptr, 0));
    // A zero option capacity fails before the value is stored, so the value keeps -1.
    EXPECT_FALSE(store.GetIntByCode(0x00000003, &value, noRoom, 0));
    EXPECT_EQ(value, -1);
}

// IsSupported first tries the code's availability path (the AvailabilityCode of the code) and
// counts it only if its value is exactly "1". Only when that path does not resolve does the plain
// code's value decide.
TEST_F(Store, IsSupportedPrefersTheAvailabilitySetting) {
    dir.WriteModel("BASE", ModelJson("Base", "", R"("DeviceInfo":{"Support":{"val":"1"}},
        "KQ-i":{"zPOS-Print":{"val":"1","OFSC":{"val":"1","Support":{"val":"0"}}}})"));
    dir.WriteModel(
        "M", ModelJson("M", "BASE", R"("DPI":{"val":"180"},"NVSize":{"Graphics":{"val":"384"}},
        "MaintenanceCounter":{"Recipt":{"1":{"val":"20"}}})"));
    dir.WriteModel("OFF", ModelJson("Off", "BASE", R"("DeviceInfo":{"Support":{"val":"0"}},
        "Support":{"val":"yes"})"));
    ASSERT_TRUE(store.LoadModel(L"M"));
    struct Case {
        std::uint32_t code;
        bool supported;
    };
    const Case onM[] = {
        {0x00000300, true},  // DeviceInfo/Support "1" in the base
        {0x00000501, false}, // OFSC/Support "0" although OFSC has a value
        {0x00000004, true},  // the availability path never resolves: the plain value decides
        {0x00000003, false}, // the availability code of DPI reads DPI itself, not "1"
        {0x01010401, true},  {0x02010401, false}, // neither
        {0x00000500, false},                      // paths with an empty name never resolve
        {0x00000700, false},
    };
    for (const auto& c : onM)
        EXPECT_EQ(store.IsSupported(c.code), c.supported) << std::hex << c.code;
    ASSERT_TRUE(store.LoadModel(L"OFF"));
    EXPECT_FALSE(store.IsSupported(0x00000300)) << "the model overrides its base";
    // The top-level "Support" holds "yes", not "1".
    EXPECT_FALSE(store.IsSupported(0xF0010000)) << "only exactly \"1\" counts";
}

// Only regular files named ModelInfo_<id>.json with a lowercase extension and a non-empty id are
// listed. Their text must parse as a JSON object, and their "Support" must not be "0". A model
// whose base is missing is still listed.
TEST_F(Store, EnumerateListsLoadableSupportedModelsOnly) {
    dir.WriteModel("R1", ModelJson("R1", "", R"("Support":{"val":"1"})"));
    dir.WriteModel("R2", ModelJson("R2", "MISSING-BASE", "")); // listed: loaded alone
    dir.WriteModel("HIDDEN", ModelJson("Hidden", "", R"("Support":{"val":"0"})"));
    dir.WriteModel("BROKEN", "{\"ModelName\":");
    dir.WriteModel("EMPTY", "");
    dir.WriteModel("LIST", "[1]");
    dir.Write(L"ModelInfo_UPPER.JSON", ModelJson("Upper", "", ""));
    dir.Write(L"ModelInfo_R3.json.bak", ModelJson("R3", "", ""));
    dir.Write(L"Other_R4.json", ModelJson("R4", "", ""));
    dir.Write(L"ModelInfo_.json", ModelJson("None", "", ""));
    ASSERT_TRUE(::CreateDirectoryW((dir.Path() + L"ModelInfo_DIR.json").c_str(), nullptr));

    // The vector starts with an entry, so the test shows the list is replaced rather than appended
    // to.
    std::vector<std::string> ids{"stale"};
    ASSERT_TRUE(store.EnumerateModels(ids));
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<std::string>{"R1", "R2"}));

    // Availability needs an exact, case-sensitive match with a listed id.
    const std::pair<const wchar_t*, bool> available[] = {
        {L"R1", true},      {L"R2", true},   {L"r1", false}, {L"HIDDEN", false},
        {L"BROKEN", false}, {L"R1 ", false}, {L"", false},   {nullptr, false}};
    for (const auto& [id, yes] : available)
        EXPECT_EQ(store.IsModelAvailable(id), yes);

    // A hidden model still loads by id.
    EXPECT_TRUE(store.LoadModel(L"HIDDEN"));

    // A folder that does not exist makes enumeration fail and leaves the list empty.
    store.SetFolder((dir.Path() + L"absent\\").c_str());
    EXPECT_FALSE(store.EnumerateModels(ids));
    EXPECT_TRUE(ids.empty());
    EXPECT_FALSE(store.IsModelAvailable(L"R1"));
}

} // namespace
