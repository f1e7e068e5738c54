// The backup library KQUBackupRestore.dll and its file: the codec over bytes,
// the installed library loaded by LoadLibraryW and driven through its
// contract in a real main frame with the installed setting screens, the main
// window's export when it closes in file mode, and the installed restore tool.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

#include "app/backup_export.h"
#include "base/bounded.h"
#include "kq/backup.h"
#include "plugin/plugin_data_mgr.h"
#include "screen_host.h"
#include "standins/backup/backup_file.h"
#include "standins/plugins/common/screen_ids.h"
#include "standins/plugins/common/setting_list_ids.h"
#include "tests/plugin/data_blocks.h"

using namespace kq;
using namespace kq::screens;
using kq::test::ChooseComboText;
using kq::test::ChooseRow;
using kq::test::DistFolder;
using kq::test::PluginModule;
using kq::test::WaitFor;
namespace fs = std::filesystem;

namespace {

using kq::test::Blocks;
using kq::test::BlocksOf;

// Reads the whole file as raw bytes; if the file cannot be opened, the stream iterator is already
// at its end, so the result is an empty vector.
std::vector<uint8_t> ReadBytes(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}
// Truncates any existing file and writes the bytes exactly; the tests use it to put shortened
// copies of a valid backup beside the original.
void WriteBytes(const fs::path& p, const std::vector<uint8_t>& bytes) {
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// ------------------------------------------------------------------ codec

backup::Content Sample() {
    // Sets every field of the content to a value other than its default, so the round trip below
    // compares each field and not just defaults.
    backup::Content c;
    c.certificate = true;
    c.model = "KQ-R80";
    c.printer = "KQ-R80";
    c.port = "ZSDPRT001";
    c.deviceName = "Front desk";
    c.startMode = 7;
    c.exportCertificate = 1;
    c.sourceFile = {0xFF, 0xFE, 'a', 0};
    c.screens = {{2, "KQMemSwitch.dll"}, {3, "KQCustomize.dll"}};
    // A single 40-byte block filled with 7s: a four-byte tag, then id, kind and size (40, the
    // block's own length) copied in native byte order over bytes 4 to 15.
    std::vector<uint8_t> block(40, 7);
    std::memcpy(block.data(), "PND\0", 4);
    const uint32_t id = 0x20001, kind = 1, size = 40;
    std::memcpy(block.data() + 4, &id, 4);
    std::memcpy(block.data() + 8, &kind, 4);
    std::memcpy(block.data() + 12, &size, 4);
    c.blocks = {block};
    return c;
}

TEST(BackupFile, RoundTripsAndRefusesEveryCutAndEveryFlippedByte) {
    const backup::Content in = Sample();
    const std::vector<uint8_t> bytes = backup::Encode(in);
    backup::Content out;
    ASSERT_EQ(backup::Decode(bytes.data(), bytes.size(), out), backup::ReadResult::Ok);
    EXPECT_EQ(out, in);
    // Each prefix length from 0 up to size-1 must be refused, and the output must stay equal to a
    // default Content, so a failed decode leaves the caller's content untouched.
    for (size_t n = 0; n < bytes.size(); ++n) {
        backup::Content cut;
        EXPECT_NE(backup::Decode(bytes.data(), n, cut), backup::ReadResult::Ok) << "cut at " << n;
        EXPECT_EQ(cut, backup::Content{}) << "nothing taken of a cut file";
    }
    // Flipping bit 0x20 in any single byte must also be refused, so a change anywhere in the
    // encoding, header or payload, is detected.
    for (size_t i = 0; i < bytes.size(); ++i) {
        std::vector<uint8_t> bad = bytes;
        bad[i] ^= 0x20;
        backup::Content damaged;
        EXPECT_NE(backup::Decode(bad.data(), bad.size(), damaged), backup::ReadResult::Ok)
            << "byte " << i;
    }
    // No data at all is classed as not a backup rather than as a damaged one.
    EXPECT_EQ(backup::Decode(nullptr, 0, out), backup::ReadResult::NotBackup);
}

// --------------------------------------------------------------- library

struct Library {
    // Loads the installed library from the distribution folder and resolves both entry points by
    // name; the manager is created only when the create function was found, so manager stays null
    // otherwise.
    Library() : module(::LoadLibraryW((DistFolder() + kBackupLibrary).c_str())) {
        create = reinterpret_cast<PFN_CreateBakFileManager>(
            reinterpret_cast<void*>(::GetProcAddress(module, kCreateBakFileManagerName)));
        release = reinterpret_cast<PFN_ReleaseBakFileManager>(
            reinterpret_cast<void*>(::GetProcAddress(module, kReleaseBakFileManagerName)));
        if (create) create(&manager);
    }
    // Releases the manager before FreeLibrary, because the release code and the manager both live
    // in the loaded module.
    ~Library() {
        if (release) release(&manager);
        if (module) ::FreeLibrary(module);
    }
    HMODULE module;
    PFN_CreateBakFileManager create = nullptr;
    PFN_ReleaseBakFileManager release = nullptr;
    IBakFileManager* manager = nullptr;
};

// Walks the contract's refusals: a null out pointer, an unknown job kind (7), an unknown key
// (999), a null text, a part index past 0, Run before Prepare, and Prepare without the object it
// needs.
TEST(BackupLibrary, RefusesNullsUnknownKeysAndRunsOutOfOrder) {
    Library lib;
    ASSERT_TRUE(lib.manager) << "the installed library gives no manager";
    EXPECT_EQ(lib.create(nullptr), kBackupBadArgument);
    EXPECT_EQ(lib.manager->Version(), kBackupContractVersion);
    EXPECT_EQ(lib.manager->CreateJob(7), nullptr);
    IBakJob* job = lib.manager->CreateJob(kBackupJobExport);
    ASSERT_TRUE(job);
    EXPECT_EQ(job->SetParam(999, 1), kBackupBadArgument);
    EXPECT_EQ(job->SetParam(kBackupModel, 0), kBackupBadArgument) << "a null text";
    EXPECT_EQ(job->Part(1), nullptr);
    EXPECT_EQ(job->Part(0)->SetParam(kBackupMenuList, 1), kBackupBadArgument);
    EXPECT_EQ(job->Run(L"C:\\x.bak"), kBackupNotPrepared);
    EXPECT_EQ(job->Prepare(), kBackupNoObject) << "no main window";
    IBakJob* restore = lib.manager->CreateJob(kBackupJobRestore);
    ASSERT_TRUE(restore);
    EXPECT_EQ(restore->Prepare(), kBackupNoObject) << "no data manager";
    EXPECT_EQ(lib.manager->ReleaseJob(restore), kBackupOk);
    // Releases through a copy and checks that release nulls it; lib.manager is then cleared by
    // hand so the destructor does not release the same manager a second time.
    IBakFileManager* manager = lib.manager;
    EXPECT_EQ(lib.release(&manager), kBackupOk);
    EXPECT_EQ(manager, nullptr);
    lib.manager = nullptr;
    // Releasing with a null pointer is accepted and reports success.
    EXPECT_EQ(lib.release(nullptr), kBackupOk);
}

// The offline file mode's screens in a real main frame: the export job finds
// the record through the window and writes every block; a restore job reads
// them back exactly; a cut file is refused whole.
class BackupOfTheScreens : public ::testing::Test {
protected:
    BackupOfTheScreens() : host_(Options()) {}
    // Offline host, which the export runs in under start mode 7.
    static kq::test::ScreenHostOptions Options() {
        kq::test::ScreenHostOptions o;
        o.online = false;
        return o;
    }
    // Starts the frame, names the selected printer, opens both setting screens and changes Buzzer
    // to On on the customize screen; the temporary folder carries the process id so parallel test
    // processes do not share files.
    void SetUp() override {
        ASSERT_TRUE(host_.Start()) << host_.error();
        CopyBounded(host_.record->selected.port.printerName, L"KQ-R80");
        msw_ = host_.Open(L"KQMemSwitch.dll");
        cv_ = host_.Open(L"KQCustomize.dll");
        ASSERT_TRUE(msw_ && cv_);
        host_.MakeCurrent(cv_);
        ASSERT_TRUE(ChooseRow(cv_->View(), IDC_SET_LIST, L"Buzzer") &&
                    ChooseComboText(cv_->View(), IDC_SET_VALUE, L"On"));
        folder_ = fs::temp_directory_path() /
                  ("kqbackup-test-" + std::to_string(::GetCurrentProcessId()));
        fs::create_directories(folder_);
    }
    // Closes the screens before removing the folder; the error_code overload keeps a failed
    // removal from throwing.
    void TearDown() override {
        host_.CloseAll();
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }
    // Each call loads its own Library, so the job and manager are released when it returns; -1
    // means no library or no export job. Run is reached only after Prepare succeeds, otherwise
    // Prepare's code is returned.
    int32_t Export(const fs::path& path) {
        Library lib;
        IBakJob* job = lib.manager ? lib.manager->CreateJob(kBackupJobExport) : nullptr;
        if (!job) return -1;
        job->Part(0)->SetParam(kBackupMainWindow, reinterpret_cast<intptr_t>(host_.frame.hwnd()));
        job->SetParam(kBackupStartMode, 7);
        job->SetParam(kBackupModel, reinterpret_cast<intptr_t>(L"KQ-R80"));
        // The file still records certificate true in this mode, as the first test below expects,
        // even though 0 is passed here.
        job->SetParam(kBackupCertificate, 0);
        const int32_t prepared = job->Prepare();
        return prepared != kBackupOk ? prepared : job->Run(path.wstring().c_str());
    }
    // The data manager is passed as its IPluginDataMgr interface pointer. The printer text is read
    // after Run whatever Run returned, and is stored only when GetText succeeds into the 260-wide
    // buffer.
    int32_t Restore(const fs::path& path, CPluginDataMgr& into, std::wstring* printer = nullptr) {
        Library lib;
        IBakJob* job = lib.manager ? lib.manager->CreateJob(kBackupJobRestore) : nullptr;
        if (!job) return -1;
        job->SetParam(kBackupDataManager,
                      reinterpret_cast<intptr_t>(static_cast<IPluginDataMgr*>(&into)));
        int32_t rc = job->Prepare();
        if (rc == kBackupOk) rc = job->Run(path.wstring().c_str());
        wchar_t text[260] = {};
        if (printer && job->GetText(kBackupTextPrinter, text, 260) == kBackupOk) *printer = text;
        return rc;
    }

    kq::test::ScreenHost host_;
    PluginModule* msw_ = nullptr;
    PluginModule* cv_ = nullptr;
    fs::path folder_;
};

// Exports the two held blocks, decodes the file directly, then restores it into a fresh manager
// and compares blocks and printer name with what was exported.
TEST_F(BackupOfTheScreens, AnExportRestoresToTheSameBlocks) {
    const Blocks held = BlocksOf(*host_.services.data);
    ASSERT_EQ(held.size(), 2u);
    const fs::path file = folder_ / L"settings.bak";
    ASSERT_EQ(Export(file), kBackupOk);
    // The export writes to a ".new" file first; its absence shows the finished file was moved into
    // place.
    EXPECT_FALSE(fs::exists(folder_ / L"settings.bak.new")) << "moved into place";
    backup::Content content;
    const auto bytes = ReadBytes(file);
    ASSERT_EQ(backup::Decode(bytes.data(), bytes.size(), content), backup::ReadResult::Ok);
    EXPECT_TRUE(content.certificate) << "the offline file mode's marker";
    EXPECT_EQ(content.model, "KQ-R80");

    CPluginDataMgr restored;
    std::wstring printer;
    ASSERT_EQ(Restore(file, restored, &printer), kBackupOk);
    EXPECT_EQ(BlocksOf(restored), held);
    EXPECT_EQ(printer, L"KQ-R80");

    // Every cut of the file is refused and nothing of it is taken.
    for (size_t n : {size_t{0}, size_t{15}, bytes.size() / 2, bytes.size() - 1}) {
        SCOPED_TRACE(n);
        WriteBytes(folder_ / L"cut.bak", std::vector<uint8_t>(bytes.begin(), bytes.begin() + n));
        CPluginDataMgr untouched;
        EXPECT_EQ(Restore(folder_ / L"cut.bak", untouched), kBackupNotBackup);
        EXPECT_EQ(untouched.GetCount(), 0);
    }
}

// Two write failures: a directory occupying the target name, and a target whose parent folder does
// not exist. Both report a file error and leave no temporary file or created folder behind.
TEST_F(BackupOfTheScreens, AFailedWriteLeavesNoFile) {
    // A folder stands where the file should go: the file cannot be put in place.
    fs::create_directories(folder_ / L"taken.bak");
    EXPECT_EQ(Export(folder_ / L"taken.bak"), kBackupFileError);
    EXPECT_FALSE(fs::exists(folder_ / L"taken.bak.new"));
    EXPECT_EQ(Export(folder_ / L"missing" / L"x.bak"), kBackupFileError);
    EXPECT_FALSE(fs::exists(folder_ / L"missing"));
}

// The main window closing in file mode with Yes: its export through the
// installed library (bound by its plain name, the one the test loaded from
// the installation) writes a backup file that restores to the same blocks.
TEST(BackupAtCloseOfTheFileMode, WritesABackupThatRestoresToTheSameBlocks) {
    // Start mode 6 with /mF naming the backup target and /nM naming the device; the library is
    // loaded before the host so the frame binds the module already in the process by its plain
    // name.
    const fs::path folder =
        fs::temp_directory_path() / ("kqbackup-close-" + std::to_string(::GetCurrentProcessId()));
    fs::create_directories(folder);
    const fs::path target = folder / L"settings.bak";
    Blocks held;
    {
        Library lib; // the installed library, loaded first
        ASSERT_TRUE(lib.manager);
        kq::test::ScreenHostOptions o;
        o.startMode = 6;
        o.commandLine = L"/mF" + target.wstring() + L" /nMFront";
        kq::test::ScreenHost host(o);
        ASSERT_TRUE(host.Start()) << host.error();
        PluginModule* msw = host.Open(L"KQMemSwitch.dll");
        ASSERT_TRUE(msw);
        // Waits until the memory switch block has been read from the printer, so the held blocks
        // contain real values before the window closes.
        ASSERT_TRUE(WaitFor([&] {
            auto e = host.Block(kMemorySwitchBlock);
            return !e.empty() && (e.front().flags & kEntryRead);
        }));
        held = BlocksOf(*host.services.data);
        // Answers Yes to the close question; the single shown text shows that no failure message
        // followed it.
        host.services.sink.answer = IDYES;
        HWND w = host.frame.hwnd();
        ::SendMessageW(w, WM_CLOSE, 0, 0);
        EXPECT_FALSE(::IsWindow(w));
        EXPECT_EQ(host.services.sink.texts.size(), 1u) << "only the question: no failure";
    }
    ASSERT_TRUE(fs::exists(target));
    // The close-time export's temporary file must be gone once the target exists.
    EXPECT_FALSE(fs::exists(folder / L"settings.bak.part"));
    const auto bytes = ReadBytes(target);
    backup::Content content;
    ASSERT_EQ(backup::Decode(bytes.data(), bytes.size(), content), backup::ReadResult::Ok);
    EXPECT_EQ(content.startMode, 6);
    EXPECT_FALSE(content.certificate);
    // The device name comes from the /nM argument on the command line.
    EXPECT_EQ(content.deviceName, "Front") << "value 700, kept in engine 1";
    Library lib;
    IBakJob* job = lib.manager->CreateJob(kBackupJobRestore);
    CPluginDataMgr restored;
    job->SetParam(kBackupDataManager,
                  reinterpret_cast<intptr_t>(static_cast<IPluginDataMgr*>(&restored)));
    ASSERT_EQ(job->Prepare(), kBackupOk);
    ASSERT_EQ(job->Run(target.wstring().c_str()), kBackupOk);
    EXPECT_EQ(BlocksOf(restored), held);
    std::error_code ec;
    fs::remove_all(folder, ec);
}

// ------------------------------------------------------------ restore tool

DWORD RunTool(const std::wstring& arguments) {
    // The program path is quoted because the distribution folder may contain spaces; the arguments
    // follow unquoted, as given.
    std::wstring command = L"\"" + DistFolder() + L"kqbackup.exe\" " + arguments;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    // 0xFFFF stands for "could not start" and is also kept when the exit code cannot be read;
    // after the 60-second wait, a tool still running would report STILL_ACTIVE.
    if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                          nullptr, nullptr, &si, &pi))
        return 0xFFFF;
    ::WaitForSingleObject(pi.hProcess, 60000);
    DWORD code = 0xFFFF;
    ::GetExitCodeProcess(pi.hProcess, &code);
    ::CloseHandle(pi.hThread);
    ::CloseHandle(pi.hProcess);
    return code;
}

// Exit code 3 for a cut file (last four bytes removed) with no setting file written, 1 for missing
// arguments, 0 for a valid file.
TEST_F(BackupOfTheScreens, TheInstalledRestoreToolWritesTheSettingFileTheNextStartLoads) {
    const Blocks held = BlocksOf(*host_.services.data);
    const fs::path file = folder_ / L"settings.bak";
    ASSERT_EQ(Export(file), kBackupOk);
    const fs::path work = folder_ / L"work";
    const std::wstring q = L"\"" + file.wstring() + L"\" --work \"" + work.wstring() + L"\"";

    // A cut file first: refused, nothing written.
    const auto bytes = ReadBytes(file);
    WriteBytes(folder_ / L"cut.bak", std::vector<uint8_t>(bytes.begin(), bytes.end() - 4));
    EXPECT_EQ(RunTool(L"restore \"" + (folder_ / L"cut.bak").wstring() + L"\" --work \"" +
                      work.wstring() + L"\""),
              3u);
    EXPECT_FALSE(fs::exists(work / L"PrinterSetting.INI"));
    EXPECT_EQ(RunTool(L"restore"), 1u) << "usage";

    ASSERT_EQ(RunTool(L"restore " + q), 0u);
    // Reads the printer registry from the work folder, looks up the setting file registered for
    // KQ-R80 and loads it, as the next start would, then compares blocks with those exported.
    CPluginDataMgr next; // as the utility's next start finds it
    next.LoadPrinterRegistry(work.wstring(), work.wstring());
    const std::wstring setting = next.GetSettingFile(L"KQ-R80", L"");
    ASSERT_FALSE(setting.empty()) << "the printer is registered";
    next.LoadFromFile(setting);
    EXPECT_EQ(BlocksOf(next), held);
}

} // namespace
