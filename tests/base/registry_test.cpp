// Registry values written carelessly by other products: texts without a
// terminator, odd byte counts, texts longer than the field, wrong types.

#include <gtest/gtest.h>

#include <string>

#include "base/registry.h"
#include "base/win_handles.h"

namespace {

// Each test gets a fresh key under HKCU whose name includes the process id, so concurrent test
// processes do not share it. TearDown closes the handle before deleting the tree.
struct RegistryTest : testing::Test {
    kq::RegKey key;
    std::wstring path =
        L"Software\\KQUtilityTests\\base" + std::to_wstring(::GetCurrentProcessId());
    void SetUp() override {
        ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0,
                                    KEY_READ | KEY_WRITE, nullptr, key.put(), nullptr),
                  ERROR_SUCCESS);
    }
    void TearDown() override {
        key.reset();
        ::RegDeleteTreeW(HKEY_CURRENT_USER, path.c_str());
    }
    // Stores exactly the given type and byte count, with no terminator added, so that malformed
    // values can be planted.
    void Raw(const wchar_t* name, DWORD type, const void* data, DWORD bytes) {
        ASSERT_EQ(::RegSetValueExW(key.get(), name, 0, type, static_cast<const BYTE*>(data), bytes),
                  ERROR_SUCCESS);
    }
    // The byte count is (characters + 1 if terminated) × 2. For example, "COM42" takes 12 bytes
    // with its terminator and 10 bytes without it.
    void Text(const wchar_t* name, const std::wstring& text, bool terminated = true) {
        Raw(name, REG_SZ, text.c_str(),
            static_cast<DWORD>((text.size() + (terminated ? 1 : 0)) * sizeof(wchar_t)));
    }
};

TEST_F(RegistryTest, TextsWithAndWithoutTerminator) {
    Text(L"plain", L"COM42");
    Text(L"bare", L"COM42", false);
    // The trailing odd byte is dropped, so the reader still yields the five whole units.
    Raw(L"odd", REG_SZ, L"COM42", 11); // five units and half of a sixth
    // sizeof gives 12 bytes: A, B, NUL, C, D, NUL. The reader stops at the first NUL.
    const wchar_t inner[] = L"AB\0CD";
    Raw(L"inner", REG_SZ, inner, sizeof(inner));
    // 8 bytes are three characters plus the terminator. The text comes back unexpanded.
    Raw(L"expand", REG_EXPAND_SZ, L"%X%", 8);
    // A zero-byte value reads as an empty string, not as missing.
    Raw(L"empty", REG_SZ, L"", 0);
    EXPECT_EQ(kq::ReadRegText(key.get(), L"plain"), L"COM42");
    EXPECT_EQ(kq::ReadRegText(key.get(), L"bare"), L"COM42");
    EXPECT_EQ(kq::ReadRegText(key.get(), L"odd"), L"COM42");
    EXPECT_EQ(kq::ReadRegText(key.get(), L"inner"), L"AB");
    EXPECT_EQ(kq::ReadRegText(key.get(), L"expand"), L"%X%");
    EXPECT_EQ(kq::ReadRegText(key.get(), L"empty"), L"");
}

TEST_F(RegistryTest, TextsLongerThanTheFieldAreNotTaken) {
    // By default the field holds 260 units including a terminator. So 259 characters fit,
    // terminated or bare, while 260 characters are refused even without a terminator. Passing 701
    // as the limit lets 700 characters plus a terminator through.
    const std::wstring fits(259, L'a'), full(260, L'b'), longer(700, L'c');
    Text(L"fits", fits);
    Text(L"fitsBare", fits, false);
    Text(L"full", full, false); // 260 units leave no room for the terminator
    Text(L"fullTerminated", full);
    Text(L"longer", longer);
    EXPECT_EQ(kq::ReadRegText(key.get(), L"fits"), fits);
    EXPECT_EQ(kq::ReadRegText(key.get(), L"fitsBare"), fits);
    EXPECT_EQ(kq::ReadRegText(key.get(), L"full"), std::nullopt);
    EXPECT_EQ(kq::ReadRegText(key.get(), L"fullTerminated"), std::nullopt);
    EXPECT_EQ(kq::ReadRegText(key.get(), L"longer"), std::nullopt);
    EXPECT_EQ(kq::ReadRegText(key.get(), L"longer", 701), longer);
}

// ReadRegDword takes only a 4-byte REG_DWORD. Digits stored as text, a 2-byte binary value, a
// missing name and a null key all give nullopt. ReadRegText likewise refuses a DWORD.
TEST_F(RegistryTest, WrongTypesAndMissingValues) {
    const DWORD flags = 0x1000000;
    Raw(L"dword", REG_DWORD, &flags, sizeof(flags));
    Text(L"text", L"16777216");
    Raw(L"short", REG_BINARY, &flags, 2);
    EXPECT_EQ(kq::ReadRegDword(key.get(), L"dword"), 0x1000000u);
    EXPECT_EQ(kq::ReadRegDword(key.get(), L"text"), std::nullopt);
    EXPECT_EQ(kq::ReadRegDword(key.get(), L"short"), std::nullopt);
    EXPECT_EQ(kq::ReadRegDword(key.get(), L"missing"), std::nullopt);
    EXPECT_EQ(kq::ReadRegText(key.get(), L"dword"), std::nullopt);
    EXPECT_EQ(kq::ReadRegText(key.get(), L"missing"), std::nullopt);
    EXPECT_EQ(kq::ReadRegText(nullptr, L"text"), std::nullopt);
    EXPECT_EQ(kq::ReadRegDword(nullptr, L"dword"), std::nullopt);
}

} // namespace
