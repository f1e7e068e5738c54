/*
 * These tests cover the plug-in block store and what it writes. They check registration and its
 * size floor, writes that stamp the size into the image, and reads padded with zeros. Walking the
 * blocks by index is checked as well. The setting file is written only after the save flag is set;
 * it must load back the same, and a save cut short by a failing write (through the `WriteBytes`
 * override) must leave the earlier file untouched. The printer registry maps model and port to
 * numbered folders and to sanitised setting-file names.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <vector>

#include "plugin/plugin_data_mgr.h"
#include "plugin/plugin_fixture.h"

using namespace kq;
using namespace kq::test;

namespace {

// Two registered blocks with some data written.
void Fill(CPluginDataMgr& m) {
    // Block 7 (kind 2, 40 bytes) is registered by descriptor and block 9 (kind 3, 64 bytes) by
    // info. The saved-file sizes below, 136 + 40 + 64, rest on these two.
    PluginBlockDesc a{7, 2, 0, 40};
    PluginInfo b{9, 3, 64};
    ASSERT_EQ(m.Register(&a), 0);
    ASSERT_EQ(m.RegisterInfo(&b), 0);
    std::vector<uint8_t> img(40, 0xAB);
    ASSERT_EQ(m.WriteBlock(7, img.data(), 40), 0);
    std::vector<uint8_t> img2(64, 0x5A);
    ASSERT_EQ(m.WriteBlock(9, img2.data(), 64), 0);
}

TEST(PluginBlocks, RegisterNeedsMoreThanAHeader) {
    CPluginDataMgr m;
    // Sizes 0, -1 and 32 are refused while 33 is accepted, so a block must be larger than 32
    // bytes.
    for (int32_t size : {0, -1, 32}) {
        PluginBlockDesc d{1, 1, 0, size};
        EXPECT_EQ(m.Register(&d), kPluginBadSize) << size;
    }
    PluginBlockDesc d{5, 6, 0, 33};
    EXPECT_EQ(m.Register(&d), 0);
    EXPECT_EQ(m.GetCount(), 1);
    uint8_t img[33];
    ASSERT_EQ(m.ReadBlock(5, img, 33), 0);
    // The fresh block carries the four bytes "PND" with its NUL, then the id at offset 4, the kind
    // at 8 and the size at 12.
    EXPECT_EQ(std::memcmp(img, "PND", 4), 0);
    EXPECT_EQ(img[4], 5);
    EXPECT_EQ(img[8], 6);
    EXPECT_EQ(img[12], 0); // size stays 0 until the first write
}

TEST(PluginBlocks, WriteStampsSizeAndReadFillsWithZero) {
    CPluginDataMgr m;
    PluginBlockDesc d{7, 2, 0, 40};
    ASSERT_EQ(m.Register(&d), 0);
    std::vector<uint8_t> img(48, 0x11);
    EXPECT_EQ(m.WriteBlock(7, img.data(), 40), 0);
    EXPECT_EQ(IntAt(img, 12), 40); // the caller's image carries the size now
    // Writing to an id that was never registered fails and stores nothing.
    EXPECT_EQ(m.WriteBlock(8, img.data(), 40), kPluginNoBlock);

    std::vector<uint8_t> out(60, 0xFF);
    EXPECT_EQ(m.ReadBlock(7, out.data(), 60), 0);
    EXPECT_EQ(out[39], 0x11);
    // Reading 60 bytes from a 40-byte block copies 40 and zero-fills bytes 40 to 59.
    EXPECT_EQ(out[40], 0); // beyond the block: zero
    EXPECT_EQ(out[59], 0);
    EXPECT_EQ(std::memcmp(out.data(), "PND", 4), 0); // header fields of the shell survive the write
    EXPECT_EQ(IntAt(out, 4), 7);
    EXPECT_EQ(IntAt(out, 12), 40);
    std::fill(out.begin(), out.end(), 0xFF);
    EXPECT_EQ(m.ReadBlock(99, out.data(), 60), kPluginNoBlock);
    // An unknown id fails and zero-fills the caller's buffer rather than leaving it unchanged.
    EXPECT_EQ(out[0], 0); // the caller's buffer stays zero-filled
}

// The blocks can be walked in registration order with their current sizes;
// an index outside them, or no record, leaves the caller's record alone.
TEST(PluginBlocks, BlockInfoWalksTheBlocks) {
    CPluginDataMgr m;
    Fill(m);
    std::vector<uint8_t> bigger(100, 0x22);
    // Writing 100 bytes to the 64-byte block 9 is accepted, and the block's size becomes 100.
    ASSERT_EQ(m.WriteBlock(9, bigger.data(), 100), 0);
    PluginBlockDesc d{};
    ASSERT_EQ(m.GetBlockInfo(0, &d), 0);
    EXPECT_EQ(d.id, 7);
    EXPECT_EQ(d.kind, 2);
    EXPECT_EQ(d.size, 40);
    ASSERT_EQ(m.GetBlockInfo(1, &d), 0);
    EXPECT_EQ(d.id, 9);
    EXPECT_EQ(d.size, 100) << "the size of the last write";
    const PluginBlockDesc before = d;
    for (int32_t index : {-1, 2}) {
        EXPECT_EQ(m.GetBlockInfo(index, &d), kPluginNoBlock) << index;
        EXPECT_EQ(std::memcmp(&d, &before, sizeof d), 0) << index;
    }
    EXPECT_EQ(m.GetBlockInfo(0, nullptr), kPluginNoBlock);
}

TEST(SettingFile, SaveOnlyWithTheFlagAndRoundTrip) {
    TempDir dir;
    const std::wstring file = dir.Str() + L"\\PORT_0\\KQ-R80_Setting.DAT";
    CPluginDataMgr m;
    Fill(m);
    // Without `SetSaveFlag(1)` the save returns false and creates no file.
    EXPECT_FALSE(m.SaveToFile(file, 0x10000, 0x10000, "KQ-R80"));
    EXPECT_FALSE(fs::exists(file));

    m.SetSaveFlag(1);
    // The `PORT_0` folder does not exist yet, and the save creates it.
    ASSERT_TRUE(m.SaveToFile(file, 0x10000, 0x10000, "KQ-R80"));
    auto bytes = ReadAll(file);
    // The 136-byte header is followed by the images of the two blocks. The header holds "PSD" at
    // 0, the first value passed at 4, the block count at 12 and the model text at 80.
    ASSERT_EQ(bytes.size(), 136u + 40 + 64);
    EXPECT_EQ(std::memcmp(bytes.data(), "PSD", 4), 0);
    EXPECT_EQ(IntAt(bytes, 4), 0x10000);
    EXPECT_EQ(IntAt(bytes, 12), 2);
    EXPECT_EQ(std::memcmp(&bytes[48], "ZYMET", 5), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[80])), "KQ-R80");

    CPluginDataMgr loaded;
    ASSERT_EQ(loaded.LoadFromFile(file), 0);
    ASSERT_EQ(loaded.GetCount(), 2);
    std::vector<uint8_t> a(64), b(64);
    loaded.ReadBlock(9, a.data(), 64);
    m.ReadBlock(9, b.data(), 64);
    EXPECT_EQ(a, b);
}

TEST(SettingFile, LongModelTextIsCutAndTerminated) {
    TempDir dir;
    const std::wstring file = dir.Str() + L"\\s.DAT";
    CPluginDataMgr m;
    m.SetSaveFlag(1);
    // No blocks are needed to save a file once the flag is set.
    ASSERT_TRUE(m.SaveToFile(file, 1, 1, std::string(80, 'M')));
    auto bytes = ReadAll(file);
    // An 80-character model is cut to 55 characters, at offsets 80 to 134, with the NUL at 135.
    EXPECT_EQ(bytes[80 + 54], 'M');
    EXPECT_EQ(bytes[80 + 55], 0);
}

TEST(SettingFile, MissingFile) {
    TempDir dir;
    CPluginDataMgr m;
    // A file that does not exist gives -2.
    EXPECT_EQ(m.LoadFromFile((dir.Path() / L"missing.DAT").wstring()), -2);
}

// Fails the n-th write, as a full disk or a pulled drive would.
class FailingWrites : public CPluginDataMgr {
public:
    // The n-th call to `WriteBytes` fails; 0 never fails.
    int failAt = 0;
    int writes = 0;

protected:
    bool WriteBytes(HANDLE f, const void* d, DWORD n) override {
        if (++writes == failAt) return false;
        return CPluginDataMgr::WriteBytes(f, d, n);
    }
};

TEST(SettingFile, InterruptedSaveKeepsThePreviousFile) {
    TempDir dir;
    const std::wstring file = dir.Str() + L"\\PORT_0\\dev_Setting.DAT";
    {
        CPluginDataMgr m;
        Fill(m);
        m.SetSaveFlag(1);
        ASSERT_TRUE(m.SaveToFile(file, 0x10000, 0x10000, "KQ-R80"));
    }
    const auto before = ReadAll(file);
    // Blocks 7, 9 and 11 make seven writes: one for the header and two for each block. Failing any
    // one of them keeps the earlier file byte for byte and leaves no ".new" file behind.
    for (int failAt = 1; failAt <= 7; ++failAt) { // the header, then two writes per block
        FailingWrites m;
        Fill(m);
        PluginBlockDesc extra{11, 1, 0, 100};
        m.Register(&extra);
        m.SetSaveFlag(1);
        m.failAt = failAt;
        EXPECT_FALSE(m.SaveToFile(file, 0x10000, 0x10000, "KQ-R58")) << failAt;
        EXPECT_EQ(ReadAll(file), before) << failAt;
        EXPECT_FALSE(fs::exists(file + L".new"));
    }
}

TEST(PrinterRegistry, FoldersPerPrinterAndRoundTrip) {
    TempDir work;
    CPluginDataMgr m;
    // With no registry file, the load reports 0 printers.
    EXPECT_EQ(m.LoadPrinterRegistry(work.Str(), work.Str()), 0); // no file yet
    m.AddPrinter(work.Str(), L"KQ-R80", L"ZSDPRT001");
    m.AddPrinter(work.Str(), L"KQ-R80", L"127.0.0.5");
    // The same model and port added twice keep a single entry. Folders are numbered in the order
    // printers are added.
    m.AddPrinter(work.Str(), L"KQ-R80", L"ZSDPRT001"); // already there
    ASSERT_EQ(m.Printers().size(), 2u);
    EXPECT_EQ(m.Printers()[0].dir, L"PORT_0");
    EXPECT_EQ(m.Printers()[1].dir, L"PORT_1");
    EXPECT_EQ(m.GetSettingFile(L"KQ-R80", L"127.0.0.5"),
              work.Str() + L"\\PORT_1\\KQ-R80_Setting.DAT");
    // The model text must match exactly, including case.
    EXPECT_EQ(m.GetSettingFile(L"kq-r80", L"127.0.0.5"), L""); // case-sensitive
    EXPECT_EQ(m.GetSettingFile(L"", L""), L"");
    EXPECT_EQ(m.SavePrinterRegistry(work.Str()), 2);

    CPluginDataMgr again;
    EXPECT_EQ(again.LoadPrinterRegistry(work.Str(), work.Str()), 2);
    EXPECT_EQ(again.Printers()[1].portName, L"127.0.0.5");
    // A printer in the registry counts as having a setting file only once that file exists in its
    // folder.
    EXPECT_FALSE(again.SettingFileExists(L"KQ-R80", L"127.0.0.5"));
    fs::create_directories(work.Path() / L"PORT_1");
    WriteAll(work.Path() / L"PORT_1" / L"KQ-R80_Setting.DAT", {1});
    EXPECT_TRUE(again.SettingFileExists(L"KQ-R80", L"127.0.0.5"));

    CPluginDataMgr empty;
    TempDir other;
    // An empty registry saves 0 entries and writes no INI file.
    EXPECT_EQ(empty.SavePrinterRegistry(other.Str()), 0);
    EXPECT_FALSE(fs::exists(other.Path() / L"PrinterSetting.INI"));
}

TEST(PrinterRegistry, DeviceNameCannotLeaveItsFolder) {
    TempDir work;
    CPluginDataMgr m;
    m.AddPrinter(work.Str(), L"..\\..\\evil:name", L"COM1");
    // Backslashes and colons become '_' while dots stay: "..\\..\\evil:name" turns into
    // ".._.._evil_name", which keeps the file inside `PORT_0`.
    EXPECT_EQ(m.GetSettingFile(L"..\\..\\evil:name", L"COM1"),
              work.Str() + L"\\PORT_0\\.._.._evil_name_Setting.DAT");
}

} // namespace
