// What the batch save pane says before and after a run: the confirmation and
// the result message table, row by row, with texts that show their ids.
#include <gtest/gtest.h>

#include "kq/message_box.h"
#include "views/batch_result.h"

namespace {

using namespace kq;

// Every text shows the id it came from: a string answers "T" and its id, and a message block
// answers two lines for its first id and the next one, so a first id of 100 gives M100 and M101.
// The certificate, NET note and not-ready texts carry %s to show where the utility name goes.
BatchTexts IdTexts() {
    BatchTexts t;
    t.string = [](int id) {
        switch (id) {
        case kBatchTextCertificate:
            return std::wstring(L"T120 %s, close %s");
        case kBatchTextNetNote:
            return std::wstring(L"T202 %s");
        default:
            return L"T" + std::to_wstring(id);
        }
    };
    t.messageBlock = [](int first) {
        return first == kBatchMessageNotReady ? std::wstring(L"M110 %s\r\nM111\r\n")
                                              : L"M" + std::to_wstring(first) + L"\r\nM" +
                                                    std::to_wstring(first + 1) + L"\r\n";
    };
    return t;
}

TEST(BatchResultMessage, EveryRowOfTheTable) {
    struct Row {
        const char* name;
        BatchRun run;
        bool show;
        uint32_t kind;
        std::wstring text;
        bool clear;
    } rows[] = {
        {"certificate 1", {1, 1, 0, false, false}, true, kMsgInformation2,
         L"T120 KQ%sUtil, close KQ%sUtil", true},
        {"certificate 1 wins over a failure", {-6500, 1, 0, true, false}, true, kMsgInformation2,
         L"T120 KQ%sUtil, close KQ%sUtil", true},
        {"1", {1, 0, 0, false, false}, true, kMsgInformation, L"T203", false},
        {"1 on a NET port", {1, 0, 0, true, false}, true, kMsgInformation,
         L"T203\r\n\r\nT202 KQ%sUtil", false},
        {"1 on a restarting model", {1, 0, 0, false, true}, true, kMsgInformation, L"T205", false},
        {"100", {100, 0, 0, false, false}, false, 0, L"", false},
        {"-5000", {-5000, 0, 0, false, false}, true, kMsgWarning, L"M100\r\nM101", false},
        {"-73", {-73, 0, 0, false, false}, true, kMsgWarning2, L"T300\r\nT301\r\nT302", true},
        {"-64, nothing half written", {-64, 0, 0x200, false, false}, true, kMsgWarning,
         L"T1\r\n\r\nT204", false},
        {"-66, settings may be half written", {-66, 0, 0x201, false, false}, true, kMsgWarning,
         L"M110 KQ%sUtil\r\nM111", true},
        {"-64, settings may be half written", {-64, 0, 1, false, false}, true, kMsgWarning,
         L"M110 KQ%sUtil\r\nM111", true},
        {"0 (the screen's consent refused)", {0, 0, 1, false, false}, true, kMsgWarning,
         L"T2\r\n\r\nT204", false},
        {"-6500", {-6500, 0, 0, true, true}, true, kMsgWarning, L"T2\r\n\r\nT204", false},
        {"-6001", {-6001, 0, 0, false, false}, true, kMsgWarning, L"T2\r\n\r\nT204", false},
    };
    // A fresh IdTexts() is built for each row, so no row depends on another.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // A "%s" in the utility name stays as it is: only the text's are replaced.
        const BatchResultMessage m = MakeBatchResultMessage(r.run, IdTexts(), L"KQ%sUtil");
        EXPECT_EQ(m.show, r.show);
        EXPECT_EQ(m.kind, r.kind);
        EXPECT_EQ(m.text, r.text);
        EXPECT_EQ(m.clearChanged, r.clear);
        EXPECT_EQ(m.closeWithoutAsk, r.run.certificate == 1);
    }
}

// Passing true appends a blank line and the NET note with the utility name, in the same way as the
// NET-port row of the result table.
TEST(BatchResultMessage, Confirmation) {
    EXPECT_EQ(BatchConfirmation(IdTexts(), false, L"KQUtility"), L"T200\r\nT201");
    EXPECT_EQ(BatchConfirmation(IdTexts(), true, L"KQUtility"),
              L"T200\r\nT201\r\n\r\nT202 KQUtility");
}

} // namespace
