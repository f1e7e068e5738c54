/*
 * Builds, as plain values, the confirmation text shown before a batch save and the message shown
 * after it, from the screen's texts looked up by id. MakeBatchResultMessage checks the certificate
 * answer first, then chooses by the run's result. For the link-lost and not-ready results, the
 * changed mask picks between two texts.
 */
#include "views/batch_result.h"

#include "base/text.h"
#include "kq/message_box.h"
#include "views/batch_write.h"

namespace kq {

namespace {

constexpr wchar_t kLine[] = L"\r\n";
constexpr int32_t kLinkLost = -64;
constexpr int32_t kNotReady = -66;

std::wstring Block(const BatchTexts& texts, int firstId) {
    // Without a block source the block is empty; trailing line breaks are stripped so the caller's
    // own kLine joins do not double them.
    std::wstring block = texts.messageBlock ? texts.messageBlock(firstId) : L"";
    while (!block.empty() && (block.back() == L'\n' || block.back() == L'\r'))
        block.pop_back();
    return block;
}

std::wstring NetNote(const BatchTexts& texts, const std::wstring& utilityName) {
    // Two line breaks give a blank line before the note; %s takes the utility name.
    return std::wstring(kLine) + kLine + ReplacePercentS(texts.string(kBatchTextNetNote), utilityName);
}

} // namespace

std::wstring BatchConfirmation(const BatchTexts& texts, bool netPort,
                               const std::wstring& utilityName) {
    std::wstring text = texts.string(kBatchTextConfirm1) + kLine + texts.string(kBatchTextConfirm2);
    if (netPort) text += NetNote(texts, utilityName);
    return text;
}

BatchResultMessage MakeBatchResultMessage(const BatchRun& run, const BatchTexts& texts,
                                          const std::wstring& utilityName) {
    BatchResultMessage m;
    m.show = true;
    m.kind = kMsgWarning;
    // A certificate answer of 1 wins over whatever result the run had.
    if (run.certificate == 1) {
        m.kind = kMsgInformation2;
        m.text = ReplacePercentS(texts.string(kBatchTextCertificate), utilityName);
        m.clearChanged = true;
        m.closeWithoutAsk = true;
        return m;
    }
    switch (run.result) {
    case kBatchDone:
        m.kind = kMsgInformation;
        m.text = texts.string(run.restartWording ? kBatchTextDoneRestart : kBatchTextDone);
        if (run.netPort) m.text += NetNote(texts, utilityName);
        return m;
    case kBatchNoResultMessage:
        // A default-built message has show false, so nothing is displayed.
        return BatchResultMessage{};
    case kBatchNoObject:
        m.text = Block(texts, kBatchMessageNoObject);
        return m;
    case kBatchPluginMessage:
        m.kind = kMsgWarning2;
        m.text = texts.string(kBatchTextPlugin1) + kLine + texts.string(kBatchTextPlugin2) +
                 kLine + texts.string(kBatchTextPlugin3);
        m.clearChanged = true;
        return m;
    case kLinkLost:
    case kNotReady:
        // With bit 0 of the changed mask set, the not-ready block is used and the changed flags
        // are cleared; otherwise the busy-and-retry text is used and the flags stay.
        if (run.changedMask & 1) {
            m.text = ReplacePercentS(Block(texts, kBatchMessageNotReady), utilityName);
            m.clearChanged = true;
        } else {
            m.text = texts.string(kBatchTextBusy) + kLine + kLine + texts.string(kBatchTextRetry);
        }
        return m;
    // Any other result, including plug-in answers not listed above, gets the generic failure text.
    default:
        m.text = texts.string(kBatchTextFailed) + kLine + kLine + texts.string(kBatchTextRetry);
        return m;
    }
}

} // namespace kq
