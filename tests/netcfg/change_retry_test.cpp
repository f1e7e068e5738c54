// The password rounds of an IP-settings change, against a scripted procedure, and the 8-bit
// texts the dialog hands the procedures.

#include <gtest/gtest.h>

#include <winsock2.h>
#include <windows.h>

#include <deque>
#include <string>
#include <vector>

#include "base/bounded.h"
#include "base/text.h"
#include "netcfg/change_retry.h"
#include "netcfg/transport.h"

namespace kq::netcfg {
namespace {

struct Round {
    std::string password; // what the procedure was given
    int result;
};

TEST(ChangeRetry, RoundsFollowTheResults) {
    struct Case {
        const char* name;
        std::vector<int> results;                     // of each procedure run
        std::deque<std::optional<std::string>> typed; // answers of the prompt
        std::vector<std::string> passwords;           // given to each run
        std::vector<int> modes;                       // prompts shown
        int final;
    };
    const Case cases[] = {
        {"done at once", {0}, {}, {""}, {}, 0},
        {"other failure, no prompt", {2}, {}, {""}, {}, 2},
        {"plain: the serial number is enough", {10000, 0}, {}, {"", "SN-1"}, {}, 0},
        {"plain: serial, then a wrong and a right password",
         {10000, 10000, 10000, 0},
         {"nope", "pw"},
         {"", "SN-1", "nope", "pw"},
         {1, 1},
         0},
        {"hashed: no serial, prompt says wrong the second time",
         {10001, 10001, 0},
         {"nope", "pw"},
         {"", "nope", "pw"},
         {2, 2},
         0},
        {"cancelled", {10000, 10000}, {std::nullopt}, {"", "SN-1"}, {1}, kChangeCancelled},
        {"failure after a password", {10001, 2}, {"pw"}, {"", "pw"}, {2}, 2},
    };
    for (const Case& c : cases) {
        SettingsText record;
        CopyBounded(record.serial, "SN-1");
        std::vector<std::string> given;
        std::vector<int> modes;
        std::size_t run = 0;
        auto typed = c.typed;
        const int r = ChangeWithPasswords(
            record,
            [&](const SettingsText& rec) {
                given.push_back(rec.password);
                EXPECT_STREQ(rec.password, rec.newPassword) << c.name;
                return run < c.results.size() ? c.results[run++] : -99;
            },
            [&](int mode) {
                modes.push_back(mode);
                auto answer = typed.empty() ? std::nullopt : typed.front();
                if (!typed.empty()) typed.pop_front();
                return answer;
            });
        EXPECT_EQ(r, c.final) << c.name;
        EXPECT_EQ(given, c.passwords) << c.name;
        EXPECT_EQ(modes, c.modes) << c.name;
    }
}

TEST(CodePageText, ACutNeverSplitsAMultiByteCharacter) {
    // Shift-JIS: two bytes per kana. 200 kana are 400 bytes; the field holds 254.
    std::wstring kana(200, L'\x30A2');
    const std::string cut = WideToCodePage(kana, 932, kSettingsTextMax);
    EXPECT_EQ(cut.size(), 254u);
    EXPECT_EQ(CodePageToWide(cut, 932), std::wstring(127, L'\x30A2'));
    // One byte first: the last whole character ends at 253.
    const std::string odd = WideToCodePage(L"A" + kana, 932, kSettingsTextMax);
    EXPECT_EQ(odd.size(), 253u);
    EXPECT_EQ(CodePageToWide(odd, 932), L"A" + std::wstring(126, L'\x30A2'));
    // UTF-8 with surrogate pairs (four bytes each): never half a pair.
    std::wstring emoji;
    for (int i = 0; i < 100; ++i)
        emoji += L"\xD83D\xDE00";
    const std::string utf8 = WideToCodePage(L"ab" + emoji, CP_UTF8, 255);
    EXPECT_EQ(utf8.size(), 254u);
    EXPECT_EQ(Utf8ToWide(utf8).find(L'\xFFFD'), std::wstring::npos);
    // Short texts are whole.
    EXPECT_EQ(WideToCodePage(L"Hall", CP_ACP, kSettingsTextMax), "Hall");
    EXPECT_EQ(WideToCodePage(L"", CP_ACP, kSettingsTextMax), "");
}

} // namespace
} // namespace kq::netcfg

namespace kq::netcfg {
namespace {

// Tests run outside namespaces of their own with KQ_BROADCAST_ROUTE=none (cmake/kq.cmake): no
// local address, so neither the library nor the network page broadcasts on the machine's
// network. A route a test sets itself still wins.
TEST(BroadcastRoute, NoneLeavesNoLocalAddress) {
    ASSERT_TRUE(::SetEnvironmentVariableW(kBroadcastOffVariable, L"none"));
    EXPECT_TRUE(LocalAddresses().empty());
    SetBroadcastRoute(BroadcastRoute{inet_addr("127.0.0.1"), {inet_addr("127.0.0.1")}});
    EXPECT_EQ(LocalAddresses(), std::vector<std::uint32_t>{inet_addr("127.0.0.1")});
    SetBroadcastRoute(std::nullopt);
    EXPECT_TRUE(LocalAddresses().empty());
}

} // namespace
} // namespace kq::netcfg
