#pragma once
// The batch write: every loaded plug-in driven through the step codes of the
// batch save, with the printer waited for between the steps through engines 1
// (device information) and 3 (customize values), and, for models that
// restart after new settings, the restart waited for. It runs on the batch
// save view's worker thread; it needs no window (docs/batch-save.md).
//
//   38 (certificate plug-in) -> reconnect -> 32 -> 33 -> engine 1 accepted?
//   -> engine 3 ready? -> 36 -> engine 1 apply -> 37 -> 34 -> engine 3 release
//   -> [restart: 10 s, close, 5 s, select, reconnect, ready?, 51, engine 1 back?]
//   -> 48 (the result)

#include <cstdint>
#include <functional>

#include "base/clock.h"
#include "kq/engine_managers.h"
#include "kq/main_frame.h"

namespace kq {

// Results of the batch write besides the plug-ins' own answers.
inline constexpr int32_t kBatchDone = 1;
inline constexpr int32_t kBatchNoResultMessage = 100; // a result that shows nothing
inline constexpr int32_t kBatchNoObject = -5000;      // no menu list
inline constexpr int32_t kBatchReconnectFailed = -6001;
inline constexpr int32_t kBatchNotAccepted = -6500; // engine 1 or engine 3 did not answer in time
inline constexpr int32_t kBatchBusyAfterRestart = -72;
inline constexpr int32_t kBatchPluginMessage = -73; // a plug-in's own three-line message
inline constexpr int32_t kBatchNoView = -9998;      // the worker procedure got no view

// The entry that gets step 38 (compared without regard to case).
inline constexpr const wchar_t* kCertificateModule = L"KQNAutoCertUpdate.dll";

// CallFunction(code, argument) to every entry of the list, in list order, whose
// module is loaded and offers CallFunction (others are skipped: -9995, "not
// handled"); stops at the first answer that is neither 1 nor -9995. 1 when
// every entry answered 1 or -9995, else that answer; -5000 without a list.
int32_t BroadcastStep(const MenuList* list, int32_t code, intptr_t argument);

// The first loaded entry whose module is the certificate plug-in, or null.
const MenuListEntry* CertificateEntry(const MenuList* list);

// The port as the batch write's worker uses it. No operation shows a message.
class IBatchPort {
public:
    virtual ~IBatchPort() = default;
    // Close, select the record's port again, open it (10 tries 500 ms apart)
    // and initialise the printer: 1 ready; -5000 no binding; -68 or -60.
    virtual int32_t Reconnect() = 0;
    virtual void Close() = 0;
    // Selects the record's port (KQC_SetPort): true when it was taken.
    virtual bool Select() = 0;
};

struct BatchWriteContext {
    const MenuList* menu = nullptr;
    IDeviceInfoManager* deviceInfo = nullptr;  // engine 1
    ICustomizeValueManager* customize = nullptr; // engine 3
    IBatchPort* port = nullptr;
    // The model restarts after new settings (Support/RebootCheck).
    bool rebootCheck = false;
    Clock* clock = &SystemClock();
    std::function<void(int percent)> progress;
};

struct BatchWriteOutcome {
    int32_t result = 0;
    // The certificate plug-in's answer to step 38 (0 when there is none).
    int32_t certificate = 0;
};

BatchWriteOutcome RunBatchWrite(const BatchWriteContext& context);

// The batch write's figures.
struct BatchWaits {
    static constexpr uint32_t kAcceptPollMs = 1000;     // engine 1 accepted?
    static constexpr uint64_t kAcceptLimitMs = 20000;   // "more than 19999 ms"
    static constexpr uint32_t kReadyPollMs = 1000;      // engine 3 ready? (before the apply)
    static constexpr int kReadyTries = 5;
    static constexpr int kRestartSeconds = 10;          // before the port is closed
    static constexpr int kClosedSteps = 10;             // 500 ms each, port closed
    static constexpr uint32_t kClosedStepMs = 500;
    static constexpr uint32_t kSelectPollMs = 500;      // select the port again
    static constexpr uint64_t kSelectLimitMs = 3000;
    static constexpr uint32_t kBackPollMs = 200;        // engine 3 ready after the restart
    static constexpr uint64_t kBackLimitMs = 60000;
    static constexpr uint32_t kSettledPollMs = 500;     // engine 1 after step 51
    static constexpr uint64_t kSettledLimitMs = 60000;
};

// The one wait of the batch write: asks, and while `again` holds for the
// answer pauses `pauseMs` and asks once more, unless `maxAsks` answers were
// given or `limitMs` had passed since the start when the answer came (then no
// further ask). `beforePause` hears the time elapsed and the number of
// answers so far. The last answer.
struct PollRule {
    uint32_t pauseMs = 0;
    uint64_t limitMs = 0; // 0: no time limit
    int maxAsks = 0;      // 0: no limit on the count
};
int32_t Poll(Clock& clock, const PollRule& rule, const std::function<int32_t()>& ask,
             const std::function<bool(int32_t answer)>& again,
             const std::function<void(uint64_t elapsedMs, int answers)>& beforePause = {});

} // namespace kq
