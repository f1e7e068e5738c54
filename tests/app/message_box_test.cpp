/*
 * Checks the message service through a sink that replaces the platform call. Each test builds a
 * CMessageBox over a RecordingSink, calls Show, and reads back what the sink recorded: the style
 * chosen for a kind, the caption chosen, and the owner, text and answer passed through.
 */
#include "app/message_box.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Stands in for the platform call: remembers the request, answers as told.
class RecordingSink : public kq::IMessageBoxSink {
public:
    // Records every argument as given and returns whatever the test stored in answer, so any
    // button result can be fed back through the service.
    int Show(HWND owner, const wchar_t* text, const wchar_t* caption, UINT style) override {
        ++calls;
        lastOwner = owner;
        lastText = text;
        lastCaption = caption;
        lastStyle = style;
        return answer;
    }
    int calls = 0;
    int answer = IDOK;
    HWND lastOwner = nullptr;
    std::wstring lastText;
    std::wstring lastCaption;
    UINT lastStyle = 0;
};

// Each case gets a fresh sink and box so nothing carries over; a kind the table leaves unmapped,
// such as 0x50000, and plain style bits are expected to reach the sink unchanged.
TEST(MessageService, KindSelectsStyle) {
    const struct {
        uint32_t kind;
        UINT style;
    } cases[] = {
        {0x10000, MB_ICONINFORMATION | MB_OK},
        {0x20000, MB_ICONWARNING | MB_OK},
        {0x30000, MB_ICONQUESTION | MB_YESNOCANCEL},
        {0x40000, MB_ICONQUESTION | MB_YESNO},
        {0x60000, MB_ICONINFORMATION | MB_OKCANCEL},
        {0x70000, MB_ICONINFORMATION | MB_OK},
        {0x80000, MB_ICONWARNING | MB_OK},
        {0x50000, 0x50000},
        {0, MB_OK},
        {MB_ICONERROR | MB_RETRYCANCEL, MB_ICONERROR | MB_RETRYCANCEL},
    };
    for (const auto& c : cases) {
        RecordingSink sink;
        kq::CMessageBox box(sink);
        box.Show(nullptr, c.kind, L"text", nullptr);
        EXPECT_EQ(sink.lastStyle, c.style) << std::hex << c.kind;
    }
}

// A null caption takes the default, which starts empty; an empty caption passed in stays empty
// rather than being replaced by the default.
TEST(MessageService, CaptionRule) {
    RecordingSink sink;
    kq::CMessageBox box(sink);
    box.Show(nullptr, kq::kMsgInformation, L"a", nullptr);
    EXPECT_EQ(sink.lastCaption, L""); // empty until start-up sets it

    box.SetDefaultCaption(L"KQUtility");
    box.Show(nullptr, kq::kMsgInformation, L"a", nullptr);
    EXPECT_EQ(sink.lastCaption, L"KQUtility");
    box.Show(nullptr, kq::kMsgInformation, L"a", L"Other");
    EXPECT_EQ(sink.lastCaption, L"Other");
    box.Show(nullptr, kq::kMsgInformation, L"a", L"");
    EXPECT_EQ(sink.lastCaption, L"");
}

TEST(MessageService, PassesOwnerTextAndAnswerUnchanged) {
    RecordingSink sink;
    kq::CMessageBox box(sink);
    kq::IMessageBox& service = box;
    const HWND owner = reinterpret_cast<HWND>(static_cast<intptr_t>(0x1234));
    for (int answer : {IDYES, IDNO, IDCANCEL}) {
        sink.answer = answer;
        EXPECT_EQ(service.Show(owner, kq::kMsgYesNo, L"Save?", nullptr), answer);
        EXPECT_EQ(sink.lastOwner, owner);
        EXPECT_EQ(sink.lastText, L"Save?");
    }
    // Null text is expected to reach the sink as an empty string; with the three looped calls this
    // makes four.
    service.Show(nullptr, kq::kMsgWarning, nullptr, nullptr);
    EXPECT_EQ(sink.lastText, L"");
    EXPECT_EQ(sink.calls, 4);
}

} // namespace
