// The installation's data behind the setting screens: each shipped model's
// memory switches and customize values read without a problem, every name
// they give is a text of both language files, and the sample virtual
// printers (vprinter.json) hold exactly what their model lists, with the
// model's defaults, and the paper width and density ids they print with.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "installed_folder.h"
#include "lang/lang_res_mgr.h"
#include "model/model_info_manager.h"
#include "standins/plugins/common/model_settings.h"
#include "vprinter/config.h"
#include "vprinter/print_setup.h"

using namespace kq::screens;
using kq::test::DistFolder;

namespace {

// Wraps the model store as the lookup the setting readers call for each path. The lambda holds the
// store by reference, so the store must outlive every call; Load keeps both reads inside the
// store's own scope.
ModelLookup LookupIn(CModelInfoManager& store) {
    return [&store](const std::string& path, std::string& val, std::string& opt) {
        return store.GetPathValue(path.c_str(), val, &opt);
    };
}

// What one model's data gives the two setting screens. Both reads append to the same problems
// vector, so an empty vector means neither read reported anything.
struct ModelGroups {
    std::vector<MemorySwitchDef> switches;
    std::vector<CustomizeDef> values;
    std::vector<std::string> problems;
};

// A failed LoadModel is only an expectation here, so both reads still run, and their problems show
// what the missing model data caused.
ModelGroups Load(const wchar_t* model) {
    CModelInfoManager store;
    store.SetFolder(DistFolder().c_str());
    EXPECT_TRUE(store.LoadModel(model));
    ModelGroups g;
    g.switches = ReadMemorySwitches(LookupIn(store), &g.problems);
    g.values = ReadCustomizeValues(LookupIn(store), &g.problems);
    return g;
}

// Returns the first sample printer whose model string matches, or null when none does; callers
// assert on the null.
const kq::vprinter::PrinterConfig* SamplePrinter(const kq::vprinter::Config& c,
                                                 const std::string& model) {
    for (const auto& p : c.printers)
        if (p.model == model) return &p;
    return nullptr;
}

} // namespace

class ShippedScreens : public ::testing::TestWithParam<const wchar_t*> {};

TEST_P(ShippedScreens, ListEverySettingWithoutAProblem) {
    const ModelGroups g = Load(GetParam());
    // gtest evaluates the streamed message only when the expectation fails, so front() is reached
    // only when problems holds at least one entry.
    EXPECT_TRUE(g.problems.empty()) << g.problems.front();
    // The checks here are lower bounds on each group's size, not exact counts.
    EXPECT_GE(g.switches.size(), 4u);
    EXPECT_GE(g.values.size(), 4u);
}

TEST_P(ShippedScreens, EveryNameIsATextOfBothLanguages) {
    const ModelGroups g = Load(GetParam());
    // Each language gets two managers, one per screen's string table, because switch names come
    // from MEMORY_SWITCH_VIEW and customize names from CUSTOMIZE_VIEW. The test requires
    // SelectLanguage to report 2 and LoadScreen to report 0.
    for (int language : {0x0409, 0x0407}) {
        CLangResMgr msw, cv;
        ASSERT_EQ(msw.SelectLanguage(DistFolder() + L"LANG", language, language), 2);
        ASSERT_EQ(cv.SelectLanguage(DistFolder() + L"LANG", language, language), 2);
        ASSERT_EQ(msw.LoadScreen(L"MEMORY_SWITCH_VIEW"), 0);
        ASSERT_EQ(cv.LoadScreen(L"CUSTOMIZE_VIEW"), 0);
        // A name counts as present only when GetText succeeds and the text is not empty.
        auto has = [](const CLangResMgr& m, int id) {
            std::wstring text;
            return m.GetText(LangTable::ScreenStrings, id, text) == 0 && !text.empty();
        };
        for (const auto& s : g.switches) {
            EXPECT_TRUE(has(msw, s.nameId)) << "switch " << s.number << " " << language;
            for (const auto& f : s.fields) {
                EXPECT_TRUE(has(msw, f.nameId)) << "switch " << s.number << " bit " << f.firstBit;
                for (const auto& c : f.choices)
                    EXPECT_TRUE(has(msw, c.nameId))
                        << "switch " << s.number << " choice " << c.nameId;
            }
        }
        for (const auto& v : g.values) {
            EXPECT_TRUE(has(cv, v.nameId)) << "customize " << v.id << " " << language;
            // A negative unitId means the value has no unit, so only non-negative ids are looked
            // up.
            if (v.unitId >= 0) {
                EXPECT_TRUE(has(cv, v.unitId)) << "unit of " << v.id;
            }
            for (const auto& c : v.choices)
                EXPECT_TRUE(has(cv, c.nameId)) << "customize " << v.id << " choice " << c.nameId;
        }
    }
}

TEST_P(ShippedScreens, TheSamplePrinterHoldsWhatTheModelListsWithItsDefaults) {
    const ModelGroups g = Load(GetParam());
    std::ifstream file(std::filesystem::path(DistFolder() + L"vprinter.json"), std::ios::binary);
    ASSERT_TRUE(file);
    std::stringstream text;
    text << file.rdbuf();
    std::string error;
    const auto config = kq::vprinter::ParseConfig(text.str(), error);
    ASSERT_TRUE(config) << error;
    const std::wstring wide = GetParam();
    // Narrows the wide model name one character at a time, which keeps ASCII names such as
    // L"KQ-R80" intact as "KQ-R80".
    const auto* printer = SamplePrinter(*config, std::string(wide.begin(), wide.end()));
    ASSERT_TRUE(printer);
    // Collects the listed switch numbers. Comparing their count with the printer's switch map
    // below fails the test when the printer holds a switch the model does not list.
    std::set<uint32_t> listed;
    for (const auto& s : g.switches) {
        listed.insert(s.number);
        auto it = printer->defaults.memorySwitches.find(static_cast<uint8_t>(s.number));
        ASSERT_NE(it, printer->defaults.memorySwitches.end()) << "switch " << s.number;
        EXPECT_EQ(it->second, s.defaultValue) << "switch " << s.number;
    }
    EXPECT_EQ(listed.size(), printer->defaults.memorySwitches.size())
        << "the printer has switches the screen cannot show";
    for (const auto& v : g.values) {
        auto it = printer->defaults.customize.find(static_cast<uint16_t>(v.id));
        ASSERT_NE(it, printer->defaults.customize.end()) << "customize " << v.id;
        EXPECT_EQ(it->second, v.defaultValue) << "customize " << v.id;
        // The ids the printer prints with take the codes the screen offers.
        for (const auto& c : v.choices) {
            // For the value the printer takes its paper width from, every code the screen offers
            // must map to a paper through PaperOfCode.
            if (v.id == printer->print.paperWidthId) {
                EXPECT_TRUE(kq::vprinter::PaperOfCode(c.value)) << "paper width code " << c.value;
            }
            if (v.id == printer->print.densityId) {
                // Density codes are accepted when they are at most 6 or at least 65530.
                EXPECT_TRUE(c.value <= 6 || c.value >= 65530) << "density step " << c.value;
            }
        }
    }
}

// Builds the test name from the model with its hyphens removed, e.g. L"KQ-R80" becomes "KQR80",
// because gtest parameter names may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Models, ShippedScreens, ::testing::Values(L"KQ-R80", L"KQ-R58"),
                         [](const auto& info) {
                             std::wstring w = info.param;
                             std::string s(w.begin(), w.end());
                             s.erase(std::remove(s.begin(), s.end(), '-'), s.end());
                             return s;
                         });

TEST(ShippedScreensR80, OffersThePaperWidthsAndDensitiesTheVirtualPrinterPrints) {
    const ModelGroups g = Load(L"KQ-R80");
    auto paper =
        std::find_if(g.values.begin(), g.values.end(), [](const auto& v) { return v.id == 3; });
    ASSERT_NE(paper, g.values.end());
    std::vector<uint32_t> codes;
    for (const auto& c : paper->choices)
        codes.push_back(c.value);
    // The order matters as well as the codes: the choices must list 2 before 6.
    EXPECT_EQ(codes, (std::vector<uint32_t>{2, 6}));
    auto density =
        std::find_if(g.values.begin(), g.values.end(), [](const auto& v) { return v.id == 5; });
    ASSERT_NE(density, g.values.end());
    EXPECT_EQ(density->choices.size(), 13u);
    EXPECT_EQ(density->defaultValue, 0u);
}
