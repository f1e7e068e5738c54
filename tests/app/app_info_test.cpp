/*
 * Tests for the application information reader. Each test builds a temporary installation: an app
 * folder, plus common and user base folders that stand in for the platform's. It writes
 * AppInfo.ini there as UTF-16 and checks what CAppInfo returns: key texts, cutting of long values,
 * GetValue's buffer copy, and the folders CreateFolders makes. The last two tests use the
 * one-argument and default constructors, so they work on the platform's real base folders and the
 * test executable's own folder.
 */
#include "app/app_info.h"

#include "app/temp_folder.h"

#include <gtest/gtest.h>

namespace {

using kqtest::IsFolder;
using kqtest::TempFolder;
using kqtest::WriteUtf16File;

// Three sections are read: common for the names, Driver for a name with non-ASCII characters to
// check UTF-16 reading, and path for the work folder name that CreateFolders uses.
const wchar_t kAppInfo[] = L"[common]\r\n"
                           L"UtilityName=KQUtility\r\n"
                           L"UtilityVersion=1.2.3\r\n"
                           L"ModelName=KQ-R80\r\n"
                           L"AutoSaveTLGFile=auto.tlg\r\n"
                           L"[Driver]\r\n"
                           L"Name=KQ Receipt Printer Driver \u00e9\u65e5\r\n"
                           L"[path]\r\n"
                           L"KQUTLFolderName=KQTEST\r\n";

// The constructor creates only the two base folders; the app folder is just a path until a test
// writes a file into it.
struct Installation {
    TempFolder root{L"info"};
    std::wstring app = root.Slash() + L"app\\";
    // Passing the bases explicitly keeps CreateFolders inside the temporary root instead of the
    // platform's shared and per-user folders.
    kq::AppFolderBases bases{root.File(L"common"), root.File(L"user")};
    Installation() {
        CreateDirectoryW(root.File(L"common").c_str(), nullptr);
        CreateDirectoryW(root.File(L"user").c_str(), nullptr);
    }
};

TEST(AppInfo, ReadsTheKeysOfTheInformationFile) {
    Installation inst;
    WriteUtf16File(inst.app + L"AppInfo.ini", kAppInfo);
    kq::CAppInfo info(inst.app, inst.bases);
    kq::IAppInfo& view = info;
    EXPECT_STREQ(view.GetUtilityName(), L"KQUtility");
    EXPECT_STREQ(view.GetUtilityVersion(), L"1.2.3");
    EXPECT_STREQ(view.GetModelName(), L"KQ-R80");
    EXPECT_STREQ(view.GetAutoSaveTLGFile(), L"auto.tlg");
    EXPECT_STREQ(view.GetDriverName(), L"KQ Receipt Printer Driver \u00e9\u65e5");
    // The application path comes back exactly as given, trailing backslash included.
    EXPECT_STREQ(view.GetPath(kq::kPathApplication), inst.app.c_str());
    EXPECT_EQ(info.InfoFile(), inst.app + L"AppInfo.ini");
}

TEST(AppInfo, MissingFileGivesEmptyTexts) {
    Installation inst;
    kq::CAppInfo info(inst.app, inst.bases);
    EXPECT_STREQ(info.GetUtilityName(), L"");
    EXPECT_STREQ(info.GetModelName(), L"");
    EXPECT_STREQ(info.GetDriverName(), L"");
    EXPECT_EQ(info.WorkFolderName(), L"KQUTL");
}

// The second file has a ModelName but no UtilityName, so the changed model and the now empty
// utility name show that nothing from the first read is cached.
TEST(AppInfo, FileIsReadAnewAtEveryCall) {
    Installation inst;
    WriteUtf16File(inst.app + L"AppInfo.ini", kAppInfo);
    kq::CAppInfo info(inst.app, inst.bases);
    const wchar_t* first = info.GetModelName();
    EXPECT_STREQ(first, L"KQ-R80");
    WriteUtf16File(inst.app + L"AppInfo.ini", L"[common]\r\nModelName=KQ-R58\r\n");
    EXPECT_STREQ(info.GetModelName(), L"KQ-R58");
    EXPECT_STREQ(info.GetUtilityName(), L"");
}

// 400 characters in the file come back as 259.
TEST(AppInfo, LongValueIsCutTo259Characters) {
    Installation inst;
    WriteUtf16File(inst.app + L"AppInfo.ini",
                   L"[common]\r\nUtilityName=" + std::wstring(400, L'n') + L"\r\n");
    kq::CAppInfo info(inst.app, inst.bases);
    EXPECT_EQ(std::wstring(info.GetUtilityName()), std::wstring(259, L'n'));
}

// Path types 0 to 3 are valid; 1 to 3 stay empty strings until CreateFolders runs, and anything
// else, such as 4 or the largest value, gives null.
TEST(AppInfo, GetPathOutsideTheFourFoldersIsNull) {
    Installation inst;
    kq::CAppInfo info(inst.app, inst.bases);
    EXPECT_EQ(info.GetPath(4), nullptr);
    EXPECT_EQ(info.GetPath(0xFFFFFFFFu), nullptr);
    for (uint32_t type : {1u, 2u, 3u})
        EXPECT_STREQ(info.GetPath(type), L"") << type;
}

TEST(AppInfo, GetValueArgumentsAndBuffer) {
    Installation inst;
    WriteUtf16File(inst.app + L"AppInfo.ini", kAppInfo);
    kq::CAppInfo info(inst.app, inst.bases);
    // Filling with '#' before each group shows which characters a call wrote.
    wchar_t buffer[8];
    auto fill = [&] {
        for (wchar_t& c : buffer)
            c = L'#';
    };

    fill();
    // A capacity of 0 or any null argument fails without writing to the buffer.
    EXPECT_FALSE(info.GetValue(L"common", L"ModelName", buffer, 0));
    EXPECT_EQ(buffer[0], L'#');
    EXPECT_FALSE(info.GetValue(nullptr, L"ModelName", buffer, 8));
    EXPECT_FALSE(info.GetValue(L"common", nullptr, buffer, 8));
    EXPECT_FALSE(info.GetValue(L"common", L"ModelName", nullptr, 8));
    EXPECT_EQ(buffer[0], L'#');

    fill();
    EXPECT_TRUE(info.GetValue(L"common", L"ModelName", buffer, 8));
    EXPECT_STREQ(buffer, L"KQ-R80");
    // A successful copy zero-fills the rest of the capacity, so the last of the 8 characters is a
    // terminator.
    EXPECT_EQ(buffer[7], L'\0'); // the rest of the buffer is cleared

    fill();
    // A missing key is no failure: it yields an empty text.
    EXPECT_TRUE(info.GetValue(L"common", L"NoSuchKey", buffer, 8));
    EXPECT_STREQ(buffer, L"");

    fill();
    // With capacity 4 the value is cut to three characters plus terminator, and buffer[4] keeps
    // its '#', so nothing past the capacity is touched.
    EXPECT_TRUE(info.GetValue(L"common", L"UtilityName", buffer, 4));
    EXPECT_STREQ(buffer, L"KQU");
    EXPECT_EQ(buffer[4], L'#');
}

TEST(AppInfo, CreatesWorkTemporaryAndUserFolders) {
    Installation inst;
    WriteUtf16File(inst.app + L"AppInfo.ini", kAppInfo);
    kq::CAppInfo info(inst.app, inst.bases);
    // The work folder is common, the fixed middle folder, then the KQUTLFolderName value;
    // temporary is its TMP subfolder, and user mirrors work under the user base.
    EXPECT_TRUE(info.CreateFolders());
    const std::wstring work = inst.root.File(L"common\\ZYMET\\KQTEST");
    EXPECT_STREQ(info.GetPath(kq::kPathWork), work.c_str());
    EXPECT_STREQ(info.GetPath(kq::kPathTemporary), (work + L"\\TMP").c_str());
    EXPECT_STREQ(info.GetPath(kq::kPathUser), inst.root.File(L"user\\ZYMET\\KQTEST").c_str());
    EXPECT_TRUE(IsFolder(work + L"\\TMP"));
    EXPECT_TRUE(IsFolder(inst.root.File(L"user\\ZYMET\\KQTEST")));

    // Existing folders are taken as they are.
    kq::CAppInfo again(inst.app, inst.bases);
    again.CreateFolders();
    EXPECT_STREQ(again.GetPath(kq::kPathTemporary), (work + L"\\TMP").c_str());
}

TEST(AppInfo, WorkFolderNameDefaultsToKQUTL) {
    // Both a file without the key and an empty value give the default name KQUTL.
    for (const wchar_t* file :
         {L"[common]\r\nModelName=X\r\n", L"[path]\r\nKQUTLFolderName=\r\n"}) {
        Installation inst;
        WriteUtf16File(inst.app + L"AppInfo.ini", file);
        kq::CAppInfo info(inst.app, inst.bases);
        info.CreateFolders();
        EXPECT_STREQ(info.GetPath(kq::kPathWork), inst.root.File(L"common\\ZYMET\\KQUTL").c_str());
        EXPECT_TRUE(IsFolder(inst.root.File(L"common\\ZYMET\\KQUTL\\TMP")));
    }
}

// A failure leaves that folder and every later one empty, and is no error.
TEST(AppInfo, FolderFailureLeavesLaterFoldersEmpty) {
    struct Case {
        // A plain file at a folder's path makes creating that folder fail. The expected flags show
        // the order work, temporary, user. A block under common empties all three paths, a blocked
        // TMP keeps only work, and a block under user keeps work and temporary. CreateFolders
        // still returns true every time.
        const wchar_t* blocker; // a file where a folder must go
        bool work, temp, user;
    } cases[] = {
        {L"common\\ZYMET", false, false, false},
        {L"common\\ZYMET\\KQTEST", false, false, false},
        {L"common\\ZYMET\\KQTEST\\TMP", true, false, false},
        {L"user\\ZYMET", true, true, false},
        {L"user\\ZYMET\\KQTEST", true, true, false},
    };
    for (const Case& c : cases) {
        Installation inst;
        WriteUtf16File(inst.app + L"AppInfo.ini", kAppInfo);
        WriteUtf16File(inst.root.File(c.blocker), L"x");
        kq::CAppInfo info(inst.app, inst.bases);
        EXPECT_TRUE(info.CreateFolders());
        EXPECT_EQ(*info.GetPath(kq::kPathWork) != L'\0', c.work) << c.blocker;
        EXPECT_EQ(*info.GetPath(kq::kPathTemporary) != L'\0', c.temp) << c.blocker;
        EXPECT_EQ(*info.GetPath(kq::kPathUser) != L'\0', c.user) << c.blocker;
    }
}

TEST(AppInfo, PlatformFoldersWithAUniqueWorkName) {
    Installation inst;
    // The process id in the name keeps concurrent runs from sharing folders on the real platform
    // paths; the cleanup afterwards removes only the three leaf folders.
    const std::wstring name = L"KQAPPTEST" + std::to_wstring(GetCurrentProcessId());
    WriteUtf16File(inst.app + L"AppInfo.ini", L"[path]\r\nKQUTLFolderName=" + name + L"\r\n");
    kq::CAppInfo info(inst.app);
    info.CreateFolders();
    const std::wstring work = info.GetPath(kq::kPathWork);
    const std::wstring user = info.GetPath(kq::kPathUser);
    EXPECT_NE(work.find(L"\\ZYMET\\" + name), std::wstring::npos) << work;
    EXPECT_NE(user.find(L"\\ZYMET\\" + name), std::wstring::npos);
    EXPECT_NE(work, user);
    EXPECT_TRUE(IsFolder(info.GetPath(kq::kPathTemporary)));
    RemoveDirectoryW(info.GetPath(kq::kPathTemporary));
    RemoveDirectoryW(work.c_str());
    RemoveDirectoryW(user.c_str());
}

TEST(AppInfo, ApplicationFolderIsTheExecutables) {
    // The default constructor takes the running executable's folder, so app_tests.exe must be
    // found there and AppInfo.ini is looked for beside it.
    kq::CAppInfo info;
    const std::wstring folder = info.GetPath(kq::kPathApplication);
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), L'\\');
    EXPECT_NE(GetFileAttributesW((folder + L"app_tests.exe").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(info.InfoFile(), folder + L"AppInfo.ini");
}

} // namespace
