/*
 * Decides after each try whether to finish or retry, retrying busy outcomes until kBusyBoundMs
 * have passed since this read's first refusal.
 */
#include "standins/plugins/common/shown_read.h"

namespace kq::screens {

ShownRead::Next ShownRead::After(Outcome outcome, uint64_t nowMs) noexcept {
    if (!asked_) return Next::Nothing;
    if (outcome == Outcome::Busy) {
        if (!busySince_) busySince_ = nowMs;
        if (nowMs - *busySince_ < kBusyBoundMs) return Next::TryLater;
    }
    asked_ = false;
    return outcome == Outcome::Read ? Next::ShowValues : Next::ShowFailure;
}

} // namespace kq::screens
