// The setting file through the data manager: blocks whose size follows
// every write, files that hold written and unwritten blocks, and damaged
// files that cost only what is damaged, without reading or allocating past
// what the file holds.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "plugin/plugin_data_mgr.h"
#include "plugin/plugin_fixture.h"

using namespace kq;
using namespace kq::test;

namespace {

// One block's content as a plug-in reads it back, through a buffer larger
// than any block of these tests.
std::vector<uint8_t> Content(CPluginDataMgr& m, int32_t id) {
    std::vector<uint8_t> out(512, 0xEE);
    if (m.ReadBlock(id, out.data(), static_cast<int32_t>(out.size())) != 0) return {};
    return out;
}

std::vector<uint8_t> Image(size_t size, uint8_t fill) {
    std::vector<uint8_t> img(size, fill);
    std::memcpy(img.data(), "PND", 4);
    return img;
}

TEST(BlockSize, FollowsEveryWriteSmallerOrLarger) {
    CPluginDataMgr m;
    PluginBlockDesc d{7, 2, 0, 64};
    ASSERT_EQ(m.Register(&d), 0);

    auto shorter = Image(40, 0x11);
    ASSERT_EQ(m.WriteBlock(7, shorter.data(), 40), 0);
    EXPECT_EQ(IntAt(shorter, 12), 40); // stamped into the caller's image
    auto back = Content(m, 7);
    EXPECT_EQ(IntAt(back, 12), 40);
    EXPECT_EQ(back[39], 0x11);
    EXPECT_EQ(back[40], 0); // the block is 40 bytes now: the rest of the buffer stays zero

    auto longer = Image(300, 0x22);
    ASSERT_EQ(m.WriteBlock(7, longer.data(), 300), 0); // larger than registered: the block grows
    back = Content(m, 7);
    EXPECT_EQ(IntAt(back, 12), 300);
    EXPECT_EQ(back[299], 0x22);
    EXPECT_EQ(back[300], 0);
    EXPECT_EQ(IntAt(back, 4), 7); // the shell's header fields stay right
    EXPECT_EQ(IntAt(back, 8), 2);

    // Sizes no block can have are refused, and the block keeps its content.
    std::vector<uint8_t> small = Image(40, 0x33);
    for (int32_t size :
         {0, 32, static_cast<int32_t>(0x80000000u), 16 * 1024 * 1024 + 1, 0x7FFFFFFF}) {
        AllocationWatch watch;
        EXPECT_EQ(m.WriteBlock(7, small.data(), size), kPluginBadImage) << size;
        EXPECT_LT(watch.Largest(), 4096u) << size;
    }
    EXPECT_EQ(m.WriteBlock(7, nullptr, 40), kPluginBadImage);
    EXPECT_EQ(IntAt(Content(m, 7), 12), 300);
    ASSERT_EQ(m.WriteBlock(7, small.data(), 33), 0); // the smallest block
    EXPECT_EQ(Content(m, 7)[33], 0);
}

TEST(BlockSize, RegisterRefusesSizesNoFileCouldHold) {
    CPluginDataMgr m;
    for (int32_t size : {16 * 1024 * 1024 + 1, 0x7FFFFFFF, static_cast<int32_t>(0x80000000u)}) {
        AllocationWatch watch;
        PluginBlockDesc d{1, 1, 0, size};
        EXPECT_EQ(m.Register(&d), kPluginBadSize) << size;
        EXPECT_LT(watch.Largest(), 4096u) << size;
    }
    EXPECT_EQ(m.GetCount(), 0);
}

TEST(SettingFile, RoundTripsWrittenAndUnwrittenBlocks) {
    TempDir dir;
    const std::wstring file = dir.Str() + L"\\PORT_0\\KQ-R80_Setting.DAT";
    CPluginDataMgr m;
    struct Written {
        int32_t id, registered, written; // written 0: registered, never written
    };
    const std::vector<Written> blocks = {
        {1, 64, 40},  // a shorter write
        {2, 50, 0},   // never written
        {3, 40, 120}, // a longer write
        {4, 33, 33},  //
        {5, 70, 0},   // never written, last
    };
    size_t total = 136;
    for (const auto& b : blocks) {
        PluginBlockDesc d{b.id, b.id * 10, 0, b.registered};
        ASSERT_EQ(m.Register(&d), 0);
        if (b.written) {
            auto img = Image(static_cast<size_t>(b.written), static_cast<uint8_t>(0xA0 + b.id));
            ASSERT_EQ(m.WriteBlock(b.id, img.data(), b.written), 0) << b.id;
        }
        total += static_cast<size_t>(b.written ? b.written : b.registered);
    }
    m.SetSaveFlag(1);
    ASSERT_TRUE(m.SaveToFile(file, 0x10000, 0x10000, "KQ-R80"));
    const auto bytes = ReadAll(file);
    ASSERT_EQ(bytes.size(), total);
    EXPECT_EQ(IntAt(bytes, 12), 5);
    // Every block header in the file carries the block's real size.
    size_t at = 136;
    for (const auto& b : blocks) {
        const int32_t size = b.written ? b.written : b.registered;
        EXPECT_EQ(IntAt(bytes, at + 4), b.id);
        EXPECT_EQ(IntAt(bytes, at + 12), size) << b.id;
        at += static_cast<size_t>(size);
    }

    CPluginDataMgr loaded;
    ASSERT_EQ(loaded.LoadFromFile(file), 0);
    ASSERT_EQ(loaded.GetCount(), 5);
    for (const auto& b : blocks) {
        SCOPED_TRACE(b.id);
        auto expected = Content(m, b.id);
        PutIntAt(expected, 12, b.written ? b.written : b.registered);
        EXPECT_EQ(Content(loaded, b.id), expected);
    }
    // What was loaded saves to the same bytes.
    loaded.SetSaveFlag(1);
    const std::wstring again = dir.Str() + L"\\again.DAT";
    ASSERT_TRUE(loaded.SaveToFile(again, 0x10000, 0x10000, "KQ-R80"));
    EXPECT_EQ(ReadAll(again), bytes);
}

// A file of three blocks (ids 7, 9, 11 of 40, 64 and 100 bytes) and the
// same file damaged in one place.
class DamagedFile : public ::testing::Test {
protected:
    static constexpr size_t kFirst = 136, kSecond = 176, kThird = 240, kEnd = 340;

    void SetUp() override {
        CPluginDataMgr m;
        const int32_t ids[] = {7, 9, 11}, sizes[] = {40, 64, 100};
        for (int i = 0; i < 3; ++i) {
            PluginBlockDesc d{ids[i], 1, 0, sizes[i]};
            ASSERT_EQ(m.Register(&d), 0);
            auto img = Image(static_cast<size_t>(sizes[i]), static_cast<uint8_t>(ids[i]));
            ASSERT_EQ(m.WriteBlock(ids[i], img.data(), sizes[i]), 0);
            good[ids[i]] = Content(m, ids[i]);
        }
        m.SetSaveFlag(1);
        ASSERT_TRUE(m.SaveToFile(Path(), 0x10000, 0x10000, "KQ-R80"));
        bytes = ReadAll(Path());
        ASSERT_EQ(bytes.size(), kEnd);
    }
    std::wstring Path() const { return dir.Str() + L"\\s.DAT"; }

    TempDir dir;
    std::vector<uint8_t> bytes;
    std::map<int32_t, std::vector<uint8_t>> good;
};

TEST_F(DamagedFile, CostsOnlyTheDamagedBlock) {
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
        int32_t result;
        std::vector<int32_t> kept;
    };
    auto size = [](size_t at, uint32_t v) {
        return [=](std::vector<uint8_t>& b) { PutIntAt(b, at + 12, static_cast<int32_t>(v)); };
    };
    auto magic = [](size_t at) { return [=](std::vector<uint8_t>& b) { b[at + 1] = 'S'; }; };
    auto cut = [](size_t length) { return [=](std::vector<uint8_t>& b) { b.resize(length); }; };
    auto count = [](uint32_t v) {
        return [=](std::vector<uint8_t>& b) { PutIntAt(b, 12, static_cast<int32_t>(v)); };
    };
    const std::vector<Case> cases = {
        {"nothing", [](std::vector<uint8_t>&) {}, 0, {7, 9, 11}},
        {"magic of the second block", magic(kSecond), -3, {7, 11}},
        {"magic of the first block", magic(kFirst), -3, {9, 11}},
        {"magic of the last block", magic(kThird), -3, {7, 9}},
        {"second block size 0x7FFFFFFF", size(kSecond, 0x7FFFFFFF), -3, {7}},
        {"second block size 0x80000000", size(kSecond, 0x80000000), -3, {7}},
        {"second block size 0", size(kSecond, 0), -3, {7}},
        {"second block size 32", size(kSecond, 32), -3, {7}},
        {"second block size 16 MB and one", size(kSecond, 16 * 1024 * 1024 + 1), -3, {7}},
        {"last block size past the end", size(kThird, 101), -4, {7, 9}},
        {"cut in the last block", cut(kEnd - 10), -4, {7, 9}},
        {"cut in the second block's header", cut(kSecond + 10), -4, {7}},
        {"cut after the file header", cut(kFirst), -4, {}},
        {"cut in the file header", cut(100), -4, {}},
        {"file magic", [](std::vector<uint8_t>& b) { b[0] = 'X'; }, -3, {}},
        {"count above the blocks", count(5), -4, {7, 9, 11}},
        {"count 0x7FFFFFFF", count(0x7FFFFFFF), -4, {7, 9, 11}},
        {"count below the blocks", count(2), 0, {7, 9}},
        {"the same id twice: the later block wins",
         [](std::vector<uint8_t>& b) { PutIntAt(b, kThird + 4, 7); },
         0,
         {7, 9}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto damaged = bytes;
        c.damage(damaged);
        WriteAll(Path(), damaged);
        CPluginDataMgr m;
        AllocationWatch watch;
        const int32_t rc = m.LoadFromFile(Path());
        const size_t largest = watch.Largest();
        EXPECT_EQ(rc, c.result);
        EXPECT_LE(largest, std::max<size_t>(damaged.size(), 4096));
        ASSERT_EQ(m.GetCount(), static_cast<int32_t>(c.kept.size()));
        for (int32_t id : c.kept) {
            auto expected = good[id];
            if (std::string(c.what).find("same id") != std::string::npos && id == 7) {
                expected = good[11];
                PutIntAt(expected, 4, 7);
            }
            EXPECT_EQ(Content(m, id), expected) << id;
        }
    }
}

// A damaged file no longer costs the good blocks at the next save either:
// they are written back, and the damaged one starts from its defaults.
TEST_F(DamagedFile, NextSaveKeepsTheGoodBlocks) {
    auto damaged = bytes;
    damaged[kSecond] = 'X';
    WriteAll(Path(), damaged);
    CPluginDataMgr m;
    EXPECT_EQ(m.LoadFromFile(Path()), -3);
    PluginBlockDesc d{9, 1, 0, 64}; // the plug-in registers its block again
    ASSERT_EQ(m.FindIndex(9), -1);
    ASSERT_EQ(m.Register(&d), 0);
    m.SetSaveFlag(1);
    ASSERT_TRUE(m.SaveToFile(Path(), 0x10000, 0x10000, "KQ-R80"));
    CPluginDataMgr again;
    ASSERT_EQ(again.LoadFromFile(Path()), 0);
    EXPECT_EQ(Content(again, 7), good[7]);
    EXPECT_EQ(Content(again, 11), good[11]);
    EXPECT_EQ(Content(again, 9)[40], 0); // defaults
}

} // namespace
