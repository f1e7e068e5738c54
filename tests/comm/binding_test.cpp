// Loading and forwarding of the communication binding: absent and incomplete
// libraries, the optional exports, both interface views, and the printer
// driver name through the spooler.

#include <gtest/gtest.h>

#include <windows.h>
#include <winspool.h>

#include <filesystem>
#include <string>

#include "app/temp_folder.h"
#include "base/library.h"
#include "base/win_handles.h"
#include "comm/kqc.h"
#include "tests/comm/fake_kqcomm_client.h"

namespace {

using kq::CKQCEx;
using kq::kKqcNotLoaded;

// A do-nothing callback with the required calling convention, so registration can be given a
// non-null function.
void __stdcall NoRaw(int32_t, void*, void*) {}

// Every operation of a binding that is not loaded answers kKqcNotLoaded.
void ExpectAllNotLoaded(CKQCEx& b) {
    // The first five operations are checked through both views, because each view must make the
    // not-loaded check on its own path. The rest are checked once, on the binding or on its
    // extended view.
    uint32_t n = 0, status = 0;
    char buf[4];
    kq::IKQCommEx* ex = b.AsCommEx();
    // Reaching IKQComm through the KQC base gives a different path from AsCommEx.
    kq::IKQComm* base = static_cast<kq::KQC*>(&b);
    for (kq::IKQComm* view : {static_cast<kq::IKQComm*>(ex), base}) {
        EXPECT_EQ(view->Read(buf, 4, &n, 10), kKqcNotLoaded);
        EXPECT_EQ(view->Write(buf, 4, &n, -1), kKqcNotLoaded);
        EXPECT_EQ(view->Purge(), kKqcNotLoaded);
        EXPECT_EQ(view->SetFlowCtrlForced(1), kKqcNotLoaded);
        EXPECT_EQ(view->RecoverySending(), kKqcNotLoaded);
    }
    EXPECT_EQ(b.Open(1), kKqcNotLoaded);
    EXPECT_EQ(b.Close(), kKqcNotLoaded);
    EXPECT_EQ(b.GetStatus(&status), kKqcNotLoaded);
    EXPECT_EQ(b.Reset(), kKqcNotLoaded);
    EXPECT_EQ(b.SetDisableOffOffline(), kKqcNotLoaded);
    EXPECT_EQ(b.SetResponseACK(1), kKqcNotLoaded);
    EXPECT_EQ(b.RegistRawStatusCallBack(&NoRaw, nullptr), kKqcNotLoaded);
    EXPECT_EQ(b.UnregistRawStatusCallback(), kKqcNotLoaded);
    EXPECT_EQ(ex->RegistReciveDataCallBack(1, 2, 3, 4, 5), kKqcNotLoaded);
    EXPECT_EQ(ex->UnregistReciveDataCallBack(1), kKqcNotLoaded);
    // Even with a null buffer and zero size, the not-loaded result is expected.
    EXPECT_EQ(b.KQC_EnumPort(nullptr, 0, &n, 0), kKqcNotLoaded);
    EXPECT_EQ(b.KQC_Terminate(), kKqcNotLoaded);
    EXPECT_EQ(b.KQC_GetCaller(nullptr), kKqcNotLoaded);
}

// A library name that cannot be found leaves the binding unloaded.
TEST(Binding, AbsentLibraryLeavesEveryOperationNotLoaded) {
    CKQCEx b(L"KQCommAbsent.dll");
    EXPECT_FALSE(b.IsLoaded());
    ExpectAllNotLoaded(b);
}

// The folder of the running test executable, taken from GetModuleFileNameW on the null module.
std::filesystem::path ExeFolder() {
    wchar_t exe[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, exe, MAX_PATH);
    return std::filesystem::path(exe).parent_path();
}

// Full path of a module that is already loaded.
std::wstring ModulePath(HMODULE m) {
    wchar_t path[MAX_PATH] = {};
    ::GetModuleFileNameW(m, path, MAX_PATH);
    return path;
}

// The program runs elevated: a library of the bound name lying in the current
// folder is never taken; the executable's folder and the system folder are.
TEST(Binding, LibrariesComeFromTheExecutablesFolderNeverTheCurrentOne) {
    namespace fs = std::filesystem;
    // The current folder will hold a library found only there, and a copy named KQCommFake.dll
    // that is really the build without optional exports. HasOptional then shows which of the two
    // was loaded.
    kqtest::TempFolder decoys(L"decoy");
    // A library that exists only here, and one that also lies beside the executable
    // (here a copy of another build, so that the two are told apart).
    fs::copy_file(ExeFolder() / L"KQCommFake.dll", fs::path(decoys.Path()) / L"KQDecoyComm.dll");
    fs::copy_file(ExeFolder() / L"KQCommNoOptional.dll",
                  fs::path(decoys.Path()) / L"KQCommFake.dll");
    wchar_t previous[MAX_PATH] = {};
    ::GetCurrentDirectoryW(MAX_PATH, previous);
    // The current directory is switched to the decoy folder until the inner block ends.
    ASSERT_TRUE(::SetCurrentDirectoryW(decoys.Path().c_str()));
    {
        CKQCEx decoy(L"KQDecoyComm.dll");
        EXPECT_FALSE(decoy.IsLoaded());
        // The decoy must be neither loaded by the binding nor mapped into the process at all.
        EXPECT_EQ(::GetModuleHandleW(L"KQDecoyComm.dll"), nullptr);
        CKQCEx beside(L"KQCommFake.dll");
        ASSERT_TRUE(beside.IsLoaded());
        EXPECT_TRUE(beside.HasOptional()); // the build beside the executable, not the copy here
        // The loaded module's path proves that the executable folder's copy was chosen.
        EXPECT_EQ(fs::path(ModulePath(beside.ModuleHandle())), ExeFolder() / L"KQCommFake.dll");
    }
    ::SetCurrentDirectoryW(previous);

    // LoadAppLibrary still finds system libraries by bare name. It accepts a full path even into
    // the decoy folder, and returns null for an empty name.
    kq::Module system(kq::LoadAppLibrary(L"version.dll"));
    EXPECT_TRUE(system);
    const std::wstring full = (fs::path(decoys.Path()) / L"KQDecoyComm.dll").wstring();
    kq::Module byPath(kq::LoadAppLibrary(full.c_str()));
    EXPECT_TRUE(byPath); // a full path is the caller's own choice
    EXPECT_EQ(kq::LoadAppLibrary(L""), nullptr);
}

TEST(Binding, LibraryLackingOneRequiredExportIsFreedAndActsAbsent) {
    // When one required export is missing, the library is freed and the binding behaves as if the
    // library were absent.
    CKQCEx b(L"KQCommNoGetCaller.dll");
    EXPECT_FALSE(b.IsLoaded());
    EXPECT_EQ(::GetModuleHandleW(L"KQCommNoGetCaller.dll"), nullptr);
    ExpectAllNotLoaded(b);
}

// Without the optional exports the library still loads and its required calls work. Only the
// raw-status and receive-data registrations answer kKqcNotLoaded.
TEST(Binding, LibraryWithoutOptionalExportsWorksButRefusesRawAndReceiveRegistration) {
    CKQCEx b(L"KQCommNoOptional.dll");
    ASSERT_TRUE(b.IsLoaded());
    uint32_t version = 0;
    EXPECT_EQ(b.KQC_GetAccessVersion(&version), 0);
    EXPECT_NE(version, 0u);
    EXPECT_EQ(b.RegistRawStatusCallBack(&NoRaw, nullptr), kKqcNotLoaded);
    EXPECT_EQ(b.UnregistRawStatusCallback(), kKqcNotLoaded);
    EXPECT_EQ(b.AsCommEx()->RegistReciveDataCallBack(1, 2, 3, 4, 5), kKqcNotLoaded);
    EXPECT_EQ(b.AsCommEx()->UnregistReciveDataCallBack(1), kKqcNotLoaded);
}

// The module is mapped while the binding lives and unmapped once it is destroyed.
TEST(Binding, DestructionFreesTheLibrary) {
    {
        CKQCEx b(L"KQCommNoOptional.dll");
        ASSERT_NE(::GetModuleHandleW(L"KQCommNoOptional.dll"), nullptr);
    }
    EXPECT_EQ(::GetModuleHandleW(L"KQCommNoOptional.dll"), nullptr);
}

// FakeKqc opens the same fake library to read its call log, and Reset clears the log first. An
// empty log proves the null callback was refused before any library call.
TEST(Binding, NullRawStatusCallbackIsRefusedWithoutCallingTheLibrary) {
    CKQCEx b(L"KQCommFake.dll");
    ASSERT_TRUE(b.IsLoaded());
    kq::test::FakeKqc fake(L"KQCommFake.dll");
    fake.Reset();
    EXPECT_EQ(b.RegistRawStatusCallBack(nullptr, nullptr), kq::kKqcNullCallback);
    EXPECT_EQ(fake.Log(), "");
}

// Both views reach the same entry points with the arguments unchanged.
TEST(Binding, BothViewsForwardUnchanged) {
    // The fake's Read returns a set value, so the test can see the library's result passed back
    // unchanged. The log writes pointers as "p" and null as "null", so the expected string checks
    // each call's order and argument values across both views.
    CKQCEx b(L"KQCommFake.dll");
    ASSERT_TRUE(b.IsLoaded());
    kq::test::FakeKqc fake(L"KQCommFake.dll");
    fake.Reset();
    fake.SetResult("KQC_Read", 0x1234);
    const uint8_t bytes[4] = {0x10, 0x14, 0x07, 0x01};
    uint32_t n = 0;
    kq::IKQCommEx* ex = b.AsCommEx();
    kq::KQC* kqc = &b;
    EXPECT_EQ(ex->Read(&n, 80, &n, 3000), 0x1234);
    EXPECT_EQ(kqc->Read(&n, 256, &n, 2), 0x1234);
    ex->Write(bytes, 4, &n, -1);
    kqc->SetFlowCtrlForced(1);
    ex->SetFlowCtrlForced(0);
    ex->Purge();
    ex->RecoverySending();
    kqc->Open(1);
    kqc->SetResponseACK(3);
    b.RegistRawStatusCallBack(&NoRaw, nullptr);
    b.UnregistRawStatusCallback();
    ex->RegistReciveDataCallBack(1, -2, 3, 4, 5);
    ex->UnregistReciveDataCallBack(9);
    EXPECT_EQ(
        fake.Log(),
        "KQC_Read(p,80,p,3000) KQC_Read(p,256,p,2) KQC_Write(p,4,p,-1) KQC_SetFlowCtrlForced(1) "
        "KQC_SetFlowCtrlForced(0) KQC_Purge() KQC_RecoverySending() KQC_Open(1) "
        "KQC_SetResponseACK(3) KQC_RegistRawStatusCallBack(p,null) "
        "KQC_UnregistRawStatusCallback() KQC_RegistReciveDataCallBack(1,-2,3,4,5) "
        "KQC_UnregistReciveDataCallBack(9)");
}

// A printer queue in this prefix's registry, removed again at the end.
class PrinterQueue {
public:
    // Writes a queue directly into the spooler's printer keys under HKLM, so HKLM write access is
    // needed. ok_ records only whether the key was created; the value writes are not checked. The
    // destructor deletes the key tree.
    PrinterQueue(std::wstring name, const wchar_t* driver) : name_(std::move(name)) {
        std::wstring path = kRoot + name_;
        kq::RegKey key;
        ok_ = ::RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                nullptr, key.put(), nullptr) == ERROR_SUCCESS;
        Set(key.get(), L"Name", name_.c_str());
        Set(key.get(), L"Port", L"LPT1:");
        Set(key.get(), L"Printer Driver", driver);
        // Wine's local spooler opens a queue only when it names its print processor and data type.
        Set(key.get(), L"Print Processor", L"winprint");
        Set(key.get(), L"Datatype", L"RAW");
        DWORD attributes = PRINTER_ATTRIBUTE_LOCAL;
        ::RegSetValueExW(key.get(), L"Attributes", 0, REG_DWORD,
                         reinterpret_cast<BYTE*>(&attributes), sizeof attributes);
    }
    ~PrinterQueue() { ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, (kRoot + name_).c_str()); }
    bool ok() const { return ok_; }

private:
    // Writes a REG_SZ whose byte count includes the terminator.
    static void Set(HKEY key, const wchar_t* name, const wchar_t* value) {
        ::RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                         static_cast<DWORD>((wcslen(value) + 1) * sizeof(wchar_t)));
    }
    static inline const std::wstring kRoot =
        L"System\\CurrentControlSet\\Control\\Print\\Printers\\";
    std::wstring name_;
    bool ok_ = false;
};

// The driver name is answered through the spooler even though the binding's library is absent. It
// matches the value stored in the queue's "Printer Driver" entry.
TEST(Binding, PrinterDriverNameComesFromTheSpooler) {
    std::wstring name = L"KQ binding test " + std::to_wstring(::GetCurrentProcessId());
    PrinterQueue queue(name, L"KQ Receipt5 Driver");
    ASSERT_TRUE(queue.ok());
    CKQCEx b(L"KQCommAbsent.dll"); // the spooler is used even without the library
    wchar_t driver[260];
    EXPECT_TRUE(b.AsCommEx()->GetPrinterDriverName(name.c_str(), driver));
    EXPECT_STREQ(driver, L"KQ Receipt5 Driver");
}

// The buffer is filled with 'x' first, to show that failure zeroes all 260 entries for both an
// empty name and an unknown queue.
TEST(Binding, PrinterDriverNameFailsEmptyForUnknownOrEmptyName) {
    CKQCEx b(L"KQCommAbsent.dll");
    for (const wchar_t* name : {L"", L"KQ no such queue"}) {
        wchar_t driver[260];
        wmemset(driver, L'x', 260);
        EXPECT_FALSE(b.AsCommEx()->GetPrinterDriverName(name, driver));
        for (wchar_t c : driver)
            ASSERT_EQ(c, 0);
    }
}

} // namespace
