#pragma once
// The read a setting screen makes when it is shown with values not yet read.
//
// The printer may be held by another operation at that moment: the shell's
// read of every setting at connect or after a recovery runs its
// communication wait while the first screen becomes current, and the screen's
// read is refused then. A refusal is no failure: the read is tried again
// once that operation has ended (it usually reads the screen's values
// itself), for at most kBusyBoundMs after the first refusal. A read that ran
// and failed is a failure.
//
// Pure: the screen passes each try's outcome and the time, and does what the
// answer says.

#include <cstdint>
#include <optional>

namespace kq::screens {

class ShownRead {
public:
    // How long another operation may hold the printer before the screen
    // gives up and shows the failure (the shell's read of all settings takes
    // seconds; a batch write of every screen a few minutes at most).
    static constexpr uint64_t kBusyBoundMs = 10 * 60 * 1000;
    // How often the screen looks again whether the printer is free.
    static constexpr uint32_t kRetryMs = 500;

    enum class Outcome {
        Read,   // the values are read (by this try or meanwhile by another operation)
        Busy,   // another operation holds the printer: nothing was tried or it was refused
        Failed, // the read ran and failed
    };
    enum class Next {
        Nothing,     // no read is asked for
        ShowValues,  // done: show the values read
        TryLater,    // look again in kRetryMs, showing no failure meanwhile
        ShowFailure, // done: show the failure
    };

    // The screen became current with values not yet read.
    void Ask() noexcept {
        asked_ = true;
        busySince_.reset();
    }
    // The screen was left: the read waits for the next time it is shown.
    void Cancel() noexcept { asked_ = false; }
    bool Asked() const noexcept { return asked_; }

    // What to do after a try (or a look) at `nowMs` ended in `outcome`.
    Next After(Outcome outcome, uint64_t nowMs) noexcept;

private:
    bool asked_ = false;
    std::optional<uint64_t> busySince_; // the first refusal of this read
};

} // namespace kq::screens
