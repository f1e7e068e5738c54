#pragma once
// What the batch save pane says: the confirmation before a run and the result
// message after it, as values (texts of the screen "UTIL_BATCH_SAVE_VIEW",
// message kinds of the message service). No window.

#include <cstdint>
#include <functional>
#include <string>

namespace kq {

// The screen's texts: strings by id, and the message block that starts at an id.
struct BatchTexts {
    std::function<std::wstring(int id)> string;
    std::function<std::wstring(int firstId)> messageBlock;
};

// Ids of "UTIL_BATCH_SAVE_VIEW".
enum BatchTextId : int {
    kBatchTextBusy = 1,
    kBatchTextFailed = 2,
    kBatchTextCertificate = 120, // "%s" twice: the utility name
    kBatchTextConfirm1 = 200,
    kBatchTextConfirm2 = 201,
    kBatchTextNetNote = 202, // "%s": the utility name
    kBatchTextDone = 203,
    kBatchTextRetry = 204,
    kBatchTextDoneRestart = 205, // models that restart after new settings
    kBatchTextPlugin1 = 300,
    kBatchTextPlugin2 = 301,
    kBatchTextPlugin3 = 302,
    kBatchMessageNoObject = 100, // message block
    kBatchMessageNotReady = 110, // message block, "%s": the utility name
};

struct BatchResultMessage {
    bool show = false;
    uint32_t kind = 0;
    std::wstring text;
    bool clearChanged = false;   // the changed flags are cleared
    bool closeWithoutAsk = false; // the operator is told to close the utility
};

struct BatchRun {
    int32_t result = 0;
    int32_t certificate = 0; // the certificate plug-in's answer to step 38
    int32_t changedMask = 0; // the pane's changed mask when the run ended
    bool netPort = false;    // the selected port's interface name is "NET"
    bool restartWording = false; // the model restarts after new settings
};

// Text 200, a line break, text 201; for a "NET" port a blank line and text
// 202 with the utility name.
std::wstring BatchConfirmation(const BatchTexts& texts, bool netPort,
                               const std::wstring& utilityName);

// The result message table (docs/batch-save.md), the certificate row first.
BatchResultMessage MakeBatchResultMessage(const BatchRun& run, const BatchTexts& texts,
                                          const std::wstring& utilityName);

} // namespace kq
