// Text rules of the printer list and the virtual-port test on both answers
// of the DOS device query.
#include <gtest/gtest.h>

#include "select/port_sources.h"
#include "select/port_text.h"

namespace {

using namespace kq::select;

// Only these exact upper-case names are recognised; a longer name, another case, an empty name or
// a prefix all give kind 0 and text 0. BT is the only entry whose text id (6) differs from its
// kind (5).
TEST(PortText, InterfaceNamesAreWholeAndCaseSensitive) {
    struct Case {
        const wchar_t* name;
        int kind;
        int textId;
    } cases[] = {
        {L"COM", 1, 1},  {L"LPT", 2, 2}, {L"USB", 3, 3}, {L"NET", 4, 4}, {L"BT", 5, 6},
        {L"USBX", 0, 0}, {L"com", 0, 0}, {L"", 0, 0},    {L"B", 0, 0},
    };
    for (auto c : cases) {
        EXPECT_EQ(InterfaceKind(c.name), c.kind) << c.name;
        EXPECT_EQ(InterfaceTextId(c.name), c.textId) << c.name;
    }
}

TEST(PortText, PortSegmentAndInformationNumber) {
    struct Case {
        const wchar_t* path;
        const wchar_t* segment;
    } cases[] = {
        {L"pipe://kq/ZSDPRT001/x", L"ZSDPRT001"},
        {L"PIPE://KQ/ZSDPRT002", L"ZSDPRT002"},
        {L"pipe://kq/KQSPRT7\\y", L"KQSPRT7"},
        {L"x pipe://kq/foo_zsdprt12\"z", L"zsdprt12"},
        {L"pipe://kq/OTHER", L""},
        {L"tcp://127.0.0.1", L""},
        {L"ZSDPRT001", L""},
    };
    for (auto c : cases)
        EXPECT_EQ(PortSegment(c.path), c.segment) << c.path;

    // The leading digits after the six-letter ZSDPRT prefix are parsed, so 12ab gives 12 and a
    // non-digit gives 0. Text that has nothing after the prefix, or is shorter than it, gives no
    // number at all.
    struct Num {
        const wchar_t* text;
        std::optional<long> n;
    } nums[] = {
        {L"ZSDPRT001", 1},         {L"ZSDPRT1", 1},        {L"ZSDPRT12ab", 12}, {L"ZSDPRTx", 0},
        {L"ZSDPRT", std::nullopt}, {L"ZSD", std::nullopt}, {L"", std::nullopt},
    };
    for (auto c : nums)
        EXPECT_EQ(PortNumber(c.text), c.n) << c.text;
}

// PathTail returns the whole text when there is no slash, while PathTailAfterSlash returns nothing
// in that case and an empty tail after a trailing slash. The driver suffix needs its leading space
// and the digit 5.
TEST(PortText, PathTailsAndDriverSuffixes) {
    EXPECT_EQ(PathTail(L"pipe://kq/ZSDPRT001"), L"ZSDPRT001");
    EXPECT_EQ(PathTail(L"ZSDPRT001"), L"ZSDPRT001");
    EXPECT_FALSE(PathTailAfterSlash(L"ZSDPRT001"));
    EXPECT_EQ(*PathTailAfterSlash(L"a/b/"), L"");
    EXPECT_TRUE(HasProductDriverSuffix(L"KQ Driver Receipt5"));
    EXPECT_TRUE(HasProductDriverSuffix(L"KQ Label5 x"));
    EXPECT_FALSE(HasProductDriverSuffix(L"KQ DriverReceipt5")); // the space belongs to it
    EXPECT_FALSE(HasProductDriverSuffix(L"KQ Driver Receipt4"));
}

// COM names count as real only if a mapped path mentions Serial, and LPT names only if one
// mentions Parallel; every path of the null-separated list is checked. A name that maps to nothing
// counts as virtual, and any name that is neither COM nor LPT never does.
TEST(VirtualPort, DependsOnWhatTheSystemMapsTheNameTo) {
    // Builds a query that always returns the same text, and reports failure when that text is
    // empty, as a name that maps to nothing would.
    auto answer = [](const wchar_t* paths, std::size_t len) -> DosDeviceQuery {
        std::wstring text(paths, len);
        return [text](const std::wstring&, std::wstring& out) {
            out = text;
            return !text.empty();
        };
    };
    const wchar_t serial[] = L"\\Device\\Serial2";
    const wchar_t usb[] = L"\\Device\\USBSER000";
    // The length is taken with sizeof minus the terminator, because wcslen would stop at the
    // embedded null and drop the second path.
    const wchar_t twoPaths[] = L"\\Device\\Foo\0\\Device\\Parallel0"; // the real one is second
    struct Case {
        const wchar_t* name;
        DosDeviceQuery query;
        bool virt;
    } cases[] = {
        {L"COM3", answer(serial, wcslen(serial)), false},
        {L"COM9", answer(usb, wcslen(usb)), true},
        {L"LPT1", answer(twoPaths, sizeof twoPaths / sizeof(wchar_t) - 1), false},
        {L"LPT2", answer(serial, wcslen(serial)), true}, // "Serial" only counts for COM
        {L"COM5", answer(L"", 0), true},                 // maps to nothing
        {L"USB001", answer(usb, wcslen(usb)), false},    // neither COM nor LPT
        {L"CO", answer(usb, wcslen(usb)), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsVirtualPort(c.name, c.query), c.virt) << c.name;
}

// Uses the real system mapping: COM1 is checked only if the system defines it, while the undefined
// LPT77 must map to nothing and therefore count as virtual.
TEST(VirtualPort, SystemQueryKnowsTheSerialPortOfThePrefix) {
    std::wstring paths;
    // COM1 is a serial device in every prefix here; a name nobody defined maps to nothing.
    if (SystemDosDeviceQuery()(L"COM1", paths)) {
        EXPECT_FALSE(IsVirtualPort(L"COM1", SystemDosDeviceQuery()));
    }
    EXPECT_FALSE(SystemDosDeviceQuery()(L"LPT77", paths));
    EXPECT_TRUE(IsVirtualPort(L"LPT77", SystemDosDeviceQuery()));
}

} // namespace
