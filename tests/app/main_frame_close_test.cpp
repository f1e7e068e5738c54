// Closing the main window in the start modes, and the backup file export of
// the save-file modes that never leaves a half-written file.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/backup_export.h"
#include "base/win_handles.h"
#include "kq/main_frame.h"
#include "recording_panes.h"
#include "temp_folder.h"

namespace {

using namespace kq;
using kq::test::RecordingFrame;
using kq::test::TestServices;
namespace fs = std::filesystem;

std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct CloseCase {
    const char* name;
    const wchar_t* commandLine;
    uint8_t changed;
    bool closeWithoutAsking;
    int32_t leaveAnswer; // the current screen's answer to "about to be left"
    int answer;          // the operator's answer
    bool closes;
    int questions;
    bool reactivated; // the current screen was told to become current again
};

TEST(MainFrameClose, EveryStartMode) {
    const CloseCase cases[] = {
        {"mode 0, nothing changed", L"", 0, false, 0, IDNO, true, 0, false},
        {"mode 0, changed, No", L"", 1, false, 0, IDNO, false, 1, true},
        {"mode 0, changed, Yes", L"", 1, false, 0, IDYES, true, 1, false},
        {"mode 0, the batch save's view lets it close", L"", 1, true, 0, IDNO, true, 0, false},
        {"mode 0, the screen refuses", L"", 1, false, -5, IDYES, false, 0, false},
        {"mode 6, changed, No", L"/mFC:\\x.bak", 1, false, 0, IDNO, true, 1, false},
        {"mode 7, No", L"/mFCERTC:\\x.bak", 0, false, 0, IDNO, true, 1, false},
        {"mode 6, the screen refuses", L"/mFC:\\x.bak", 0, false, -5, IDYES, false, 0, false},
    };
    for (const CloseCase& c : cases) {
        TestServices services(c.commandLine);
        services.sink.answer = c.answer;
        AppData record{};
        RecordingFrame f;
        int exports = 0;
        MainFrameEnv env;
        env.exportBackup = [&exports](const BackupExportRequest&) {
            ++exports;
            return 0;
        };
        ASSERT_TRUE(f.Create(services, &record, std::move(env))) << c.name;
        f.batch->changed = c.changed;
        f.batch->closeWithoutAsking = c.closeWithoutAsking;
        f.menu->leaveAnswer = c.leaveAnswer;
        HWND w = f.hwnd();
        ::SendMessageW(w, WM_CLOSE, 0, 0);
        EXPECT_EQ(c.closes, !::IsWindow(w)) << c.name;
        EXPECT_EQ(c.questions, static_cast<int>(services.sink.texts.size())) << c.name;
        EXPECT_EQ(c.reactivated, f.log.Has("menu:state2")) << c.name;
        EXPECT_EQ(0, exports) << c.name; // only a Yes to the backup question exports
        if (c.changed && c.questions == 1 && c.commandLine[0] == L'\0') {
            // The unsaved-settings question names the utility, with no "%s" left.
            EXPECT_NE(std::wstring::npos, services.sink.texts[0].find(L"exit KQUtility?"));
        }
        if (::IsWindow(w)) ::DestroyWindow(w);
    }
}

// A close that arrives while work runs a message loop (a printer operation
// behind the communication dialog, the batch write, input off for a wait or
// a box) is handled inside that loop, with the work's caller, often a
// plug-in, still on the stack: it waits until the work is over, then closes
// as usual (here the file mode's question comes once, after the work).
TEST(MainFrameClose, ACloseDuringWorkWaitsUntilTheWorkIsOver) {
    struct Worker {
        HWND frame;
        bool openDuringWork = false;
    };
    enum class Work { CommWait, LongOperation, InputOff };
    const struct {
        const char* name;
        Work work;
    } cases[] = {{"communication wait", Work::CommWait},
                 {"batch write", Work::LongOperation},
                 {"input off", Work::InputOff}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestServices services(L"/mFC:\\x.bak");
        services.sink.answer = IDNO;
        AppData record{};
        RecordingFrame f;
        ASSERT_TRUE(f.Create(services, &record, MainFrameEnv{}));
        HWND w = f.hwnd();
        switch (c.work) {
        case Work::CommWait: {
            ASSERT_TRUE(::SendMessageW(w, kMsgOpenCommDialog, 0, 0));
            // The worker closes the frame from its thread: the close is handled
            // inside the dialog's loop, then the worker ends the wait.
            Worker worker{w};
            kq::Handle thread(::CreateThread(
                nullptr, 0,
                [](void* p) -> DWORD {
                    auto* self = static_cast<Worker*>(p);
                    ::SendMessageW(self->frame, WM_CLOSE, 0, 0);
                    self->openDuringWork = ::IsWindow(self->frame) != FALSE;
                    return 0;
                },
                &worker, 0, nullptr));
            HANDLE raw = thread.get();
            HANDLE noEvent = nullptr;
            CommWaitRecord wait{&raw, &noEvent, 1, 1};
            ::SendMessageW(w, kMsgCommWait, reinterpret_cast<WPARAM>(&wait), 0);
            EXPECT_TRUE(worker.openDuringWork);
            break;
        }
        case Work::LongOperation:
            f.frame->SetLongOperation(true);
            ::SendMessageW(w, WM_CLOSE, 0, 0);
            EXPECT_TRUE(::IsWindow(w));
            f.frame->SetLongOperation(false);
            break;
        case Work::InputOff:
            ::EnableWindow(w, FALSE);
            ::SendMessageW(w, WM_CLOSE, 0, 0);
            EXPECT_TRUE(::IsWindow(w));
            ::EnableWindow(w, TRUE);
            break;
        }
        EXPECT_TRUE(services.sink.texts.empty()) << "asked during the work";
        EXPECT_TRUE(::IsWindow(w));
        MSG m;
        while (::IsWindow(w) && ::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&m);
            ::DispatchMessageW(&m);
        }
        EXPECT_FALSE(::IsWindow(w)) << "the close came after the work";
        EXPECT_EQ(services.sink.texts.size(), 1u);
        if (::IsWindow(w)) ::DestroyWindow(w);
    }
}

class BackupAtClose : public testing::Test {
protected:
    BackupAtClose() : folder_(L"backup") {}
    fs::path Target() const { return fs::path(folder_.Path()) / L"settings.bak"; }
    // Closes a frame in file mode with the answer Yes and the given export.
    std::vector<std::wstring> CloseWith(BackupExporter exporter, const wchar_t* mode = L"/mF") {
        TestServices services(std::wstring(mode) + Target().wstring());
        services.sink.answer = IDYES;
        RecordingFrame f;
        MainFrameEnv env;
        env.exportBackup = std::move(exporter);
        EXPECT_TRUE(f.Create(services, &record_, std::move(env)));
        HWND w = f.hwnd();
        ::SendMessageW(w, WM_CLOSE, 0, 0);
        EXPECT_FALSE(::IsWindow(w));
        return services.sink.texts;
    }

    kqtest::TempFolder folder_;
    AppData record_{};
};

TEST_F(BackupAtClose, AWrittenExportReplacesTheTargetWhole) {
    std::ofstream(Target(), std::ios::binary) << "old";
    int32_t saving = -1;
    fs::path given;
    auto texts = CloseWith([&](const BackupExportRequest& r) {
        saving = r.record ? r.record->saveInProgress : -1;
        given = r.outputFile;
        std::ofstream(fs::path(r.outputFile), std::ios::binary) << "complete backup";
        return 0;
    });
    EXPECT_EQ(1, saving);                 // marked while the export runs
    EXPECT_EQ(0, record_.saveInProgress); // and cleared after
    EXPECT_NE(Target(), given);           // the export writes a file of its own
    EXPECT_EQ(Target().parent_path(), given.parent_path());
    EXPECT_EQ("complete backup", Read(Target()));
    EXPECT_FALSE(fs::exists(given));
    EXPECT_EQ(1u, texts.size()); // the backup question only
}

TEST_F(BackupAtClose, AFailedExportLeavesNoHalfWrittenFileAndSaysSo) {
    struct Case {
        const char* name;
        bool targetExists;
        const wchar_t* mode;
    } cases[] = {{"no earlier file", false, L"/mF"}, {"earlier file kept", true, L"/mFCERT"}};
    for (const Case& c : cases) {
        fs::remove(Target());
        if (c.targetExists) std::ofstream(Target(), std::ios::binary) << "earlier backup";
        fs::path given;
        auto texts = CloseWith(
            [&](const BackupExportRequest& r) {
                given = r.outputFile;
                std::ofstream(fs::path(r.outputFile), std::ios::binary) << "half of it";
                return -7;
            },
            c.mode);
        EXPECT_EQ(c.targetExists, fs::exists(Target())) << c.name;
        if (c.targetExists) {
            EXPECT_EQ("earlier backup", Read(Target())) << c.name;
        }
        EXPECT_FALSE(fs::exists(given)) << c.name;
        ASSERT_EQ(2u, texts.size()) << c.name;
        // "MAIN_WINDOW" message 101, with the output file named.
        EXPECT_NE(std::wstring::npos, texts[1].find(L"could not be saved")) << c.name;
        EXPECT_NE(std::wstring::npos, texts[1].find(Target().wstring())) << c.name;
    }
}

TEST_F(BackupAtClose, TheRealExportWithoutPlugInDataFailsVisibly) {
    // The real export through the backup library beside the program: the
    // record carries no plug-in data manager, so the job finds nothing to
    // export; the failure is reported and no file is left.
    auto texts = CloseWith(&RunBackupExport);
    EXPECT_FALSE(fs::exists(Target()));
    EXPECT_FALSE(fs::exists(fs::path(Target().wstring() + L".part")));
    ASSERT_EQ(2u, texts.size());
    EXPECT_NE(std::wstring::npos, texts[1].find(L"could not be saved"));
    BackupExportRequest request;
    EXPECT_EQ(kBackupNoObject, RunBackupExport(request)) << "no main window: nothing to find";
}

} // namespace
