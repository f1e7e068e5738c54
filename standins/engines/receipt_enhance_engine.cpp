// ReceiptEnhanceEngine.dll: receipt reduction settings kept by the engine,
// and a sample receipt printed with them.

#include "standins/engines/object_engine.h"

using namespace kq;
using namespace kq::engines;

namespace {

// Setting ids in the engine's params store. Slot6 takes only ids of 16 and above, so these two are
// written only through Slot3 and Slot5.
enum Param : EngineArg { kEnabled = 1, kPercent = 2 };

class Receipt final : public EngineObject<IReceiptEnhanceEngine> {
public:
    using EngineObject::EngineObject;

    // Only 0 and 1 are accepted; any other value returns kEngineBadArgument and leaves the stored
    // setting as it was.
    int32_t Slot3(EngineArg on) override { // reduction on/off
        return Run([&] {
            if (on != 0 && on != 1) return kEngineBadArgument;
            params.Set(kEnabled, on);
            return kEngineSuccess;
        });
    }
    int32_t Slot4(EngineArg out) override { // on/off into *out
        return Run([&] { return Put(out, static_cast<int32_t>(params.Get(kEnabled))); });
    }
    int32_t Slot5(EngineArg percent) override { // reduction 50..100 %
        return Run([&] {
            if (percent < 50 || percent > 100) return kEngineBadArgument;
            params.Set(kPercent, percent);
            return kEngineSuccess;
        });
    }
    int32_t Slot6(EngineArg id, EngineArg value) override { // other setting id >= 16
        return Run([&] {
            if (id < 16) return kEngineBadArgument;
            params.Set(id, value);
            return kEngineSuccess;
        });
    }
    // An unset kPercent reads as 100 through the default passed here; any other unset id reads as
    // 0.
    int32_t Slot7(EngineArg id, EngineArg out) override { // any setting into *out
        return Run([&] {
            return Put(out, static_cast<int32_t>(params.Get(id, id == kPercent ? 100 : 0)));
        });
    }
    // (lines 1..20, 0, 0, 0, 0): prints a sample receipt with the settings.
    int32_t Slot8(EngineArg lines, EngineArg, EngineArg, EngineArg, EngineArg) override {
        return Printer([&] {
            if (lines < 1 || lines > 20) return kEngineBadArgument;
            // The percent counts only while reduction is on; off, or on with no percent ever set,
            // prints at full width.
            const EngineArg percent = params.Get(kEnabled) ? params.Get(kPercent, 100) : 100;
            // Integer division truncates the width: at 75 % a line is 48*75/100 = 36 dashes, and
            // at 55 % it is 2640/100 = 26.
            const size_t width = static_cast<size_t>(48 * percent / 100);
            vp::Bytes text;
            for (EngineArg i = 0; i < lines; ++i) {
                text.insert(text.end(), width, '-');
                text.push_back('\n');
            }
            return link.Send(text);
        });
    }
};

} // namespace

KQ_ENGINE_COMMON_EXPORTS((MakeObject<Receipt, IReceiptEnhanceEngine>))
