// The model files installed beside the executable: they load with their base
// model and answer every query code the utility and its plug-ins ask.

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "installed_folder.h"
#include "model/model_info_manager.h"

using kq::test::DistFolder;

namespace {

// Every code whose path can resolve: each group, width, mode, font and counter kind.
std::vector<std::uint32_t> AnswerableCodes() {
    // Fixed codes, one per group or variant that does not depend on paper width or counter kind.
    std::vector<std::uint32_t> codes = {0x00000001, 0x00010001, 0x00000002, 0x00000003,
                                        0x00000004, 0x00010004, 0xF0010300, 0xF0020300,
                                        0x00000501, 0xF0010501, 0x00010600, 0xF0010000};
    const std::uint32_t widths[] = {2, 4, 5, 6, 100, 101, 102, 0 /* the default width */};
    for (const std::uint32_t w : widths) {
        for (std::uint32_t mode = 0; mode < 2; ++mode) {
            // Each width is combined with modes 0 and 1, and column codes also with fonts 0 and 1.
            // For example, width 6 with mode 1 gives 0x00010106, which is
            // PaperWidth/80mm/Emulation/PrintableArea.
            codes.push_back(0x100 | w | mode << 16);
            for (std::uint32_t font = 0; font < 2; ++font)
                codes.push_back(0x200 | w | mode << 16 | font << 24);
        }
    }
    // Counter kinds 1 to 7, each with 1 in bits 16 to 23 and counter number 1 in the top byte, so
    // every path ends in "/1".
    for (std::uint32_t kind = 1; kind <= 7; ++kind)
        codes.push_back(0x01010400 | kind);
    return codes;
}

// The test runs once per shipped model id, and a failed load in SetUp ends that run before any
// query.
class Shipped : public ::testing::TestWithParam<const wchar_t*> {
protected:
    void SetUp() override {
        store.SetFolder(DistFolder().c_str());
        ASSERT_TRUE(store.LoadModel(GetParam()));
    }
    CModelInfoManager store;
};

// Every code must answer through both the narrow and the wide call with 64-character buffers.
TEST_P(Shipped, AnswersEveryQueryCode) {
    for (const std::uint32_t code : AnswerableCodes()) {
        char value[64], option[64];
        EXPECT_TRUE(store.GetValueByCode(code, value, sizeof value, option, sizeof option))
            << std::hex << code;
        wchar_t wide[64];
        EXPECT_TRUE(store.GetValueByCodeW(code, wide, 64, nullptr, 0)) << std::hex << code;
    }
    for (const char* path : {"DeviceInfo/TypeName", "NVSize/Graphics", "KQ-i/zPOS-Print"}) {
        char value[64];
        EXPECT_TRUE(store.GetValueByPath(path, value, sizeof value, nullptr, 0)) << path;
    }
}

INSTANTIATE_TEST_SUITE_P(Models, Shipped, ::testing::Values(L"KQ-R80", L"KQ-R58"));

struct Expect {
    std::uint32_t code;
    std::int32_t r80;
    std::int32_t r58;
};

// Both models load in turn into one store, so the second load must fully replace the first.
TEST(ShippedModels, ModelsDifferWhereTheyShould) {
    CModelInfoManager store;
    store.SetFolder(DistFolder().c_str());
    // Each entry holds the integer expected from the R80 and from the R58. The default width
    // (0x107) differs, 576 against 360, while the explicit 80mm area is the same.
    const Expect numbers[] = {
        {0x00010001, 0, 0},     {0x00000003, 203, 180}, {0x00000106, 576, 576},
        {0x00000107, 576, 360}, {0x00000004, 384, 256}, {0x00010600, 4, 2},
        {0xF0020300, 1, 2},
    };
    for (const bool r80 : {true, false}) {
        ASSERT_TRUE(store.LoadModel(r80 ? L"KQ-R80" : L"KQ-R58"));
        for (const auto& e : numbers) {
            std::int32_t n = -1;
            EXPECT_TRUE(store.GetIntByCode(e.code, &n, nullptr, 0)) << std::hex << e.code;
            EXPECT_EQ(n, r80 ? e.r80 : e.r58) << std::hex << e.code << (r80 ? " R80" : " R58");
        }
        wchar_t name[32];
        ASSERT_TRUE(store.GetValueByCodeW(0x00000001, name, 32, nullptr, 0));
        EXPECT_STREQ(name, r80 ? L"KQ-R80" : L"KQ-R58");
        char text[32];
        ASSERT_TRUE(store.GetValueByPath("DeviceInfo/TypeName", text, sizeof text, nullptr, 0));
        EXPECT_STREQ(text, r80 ? "KQ-R80" : "KQ-R58");
        // Device information engine on the R80, the check command on the R58.
        EXPECT_EQ(store.IsSupported(0x00000300), r80);
        std::int32_t command = 0;
        char option[8];
        ASSERT_TRUE(store.GetIntByCode(0xF0020300, &command, option, sizeof option));
        EXPECT_STREQ(option, r80 ? "" : "98");
        // These flags exist only in the R80 file, so on the R58 the lookup itself fails.
        for (const char* path :
             {"Support/RebootCheck", "Support/FW12", "Support/ExportCertificate"}) {
            char flag[4];
            EXPECT_EQ(store.GetValueByPath(path, flag, sizeof flag, nullptr, 0), r80) << path;
            if (r80) {
                EXPECT_STREQ(flag, "1");
            }
        }
        EXPECT_TRUE(store.IsSupported(0xF0010000));
    }
}

// The base model is left out of the list and reported unavailable, yet it still loads by id.
TEST(ShippedModels, BaseModelIsNotListed) {
    CModelInfoManager store;
    store.SetFolder(DistFolder().c_str());
    std::vector<std::string> ids;
    ASSERT_TRUE(store.EnumerateModels(ids));
    EXPECT_NE(std::find(ids.begin(), ids.end(), "KQ-R80"), ids.end());
    EXPECT_NE(std::find(ids.begin(), ids.end(), "KQ-R58"), ids.end());
    EXPECT_EQ(std::find(ids.begin(), ids.end(), "KQ-RBASE"), ids.end());
    EXPECT_TRUE(store.IsModelAvailable(L"KQ-R80"));
    EXPECT_FALSE(store.IsModelAvailable(L"KQ-RBASE"));
    EXPECT_TRUE(store.LoadModel(L"KQ-RBASE"));
}

} // namespace
