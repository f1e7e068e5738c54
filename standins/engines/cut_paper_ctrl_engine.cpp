// CutPaperCtrlEngine.dll: the cut mode, the feed before a cut and automatic
// cutting, kept by the engine; cuts are sent as print data (1D 56 m).

#include "standins/engines/object_engine.h"

using namespace kq;
using namespace kq::engines;

namespace {

enum Param : EngineArg { kMode = 1, kFeed = 2, kAuto = 3, kCoverCut = 4, kLastPaper = 5 };
constexpr EngineArg kMaxFeed = 255;

class CutPaper final : public EngineObject<ICutPaperCtrlEngine> {
public:
    using EngineObject::EngineObject;

    int32_t Slot3(EngineArg mode) override {
        return SetChoice(kMode, mode);
    }                                                                 // cut mode 0 full, 1 partial
    int32_t Slot4(EngineArg out) override { return Get(kMode, out); } // cut mode into *out
    int32_t Slot5(EngineArg lines, EngineArg mode) override {
        return Cut(lines, mode);
    }                                         // feed lines, cut with mode
    int32_t Slot6(EngineArg lines) override { // feed before a cut
        return Run([&] {
            if (lines < 0 || lines > kMaxFeed) return kEngineBadArgument;
            params.Set(kFeed, lines);
            return kEngineSuccess;
        });
    }
    int32_t Slot7() override { return Cut(params.Get(kFeed), params.Get(kMode)); } // cut as set
    int32_t Slot8(EngineArg on) override { return SetChoice(kAuto, on); } // automatic cut 0/1
    int32_t Slot9() override {
        return Run([&] { return static_cast<int32_t>(params.Get(kAuto)); });
    }
    int32_t Slot10() override { return Cut(0, 0); } // full cut now
    int32_t Slot11() override { return Cut(0, 1); } // partial cut now
    int32_t Slot12() override {                     // defaults
        return Run([&] {
            params.Clear();
            return kEngineSuccess;
        });
    }
    int32_t Slot13(EngineArg out) override { return Get(kFeed, out); } // feed into *out
    int32_t Slot14(EngineArg on) override {
        return SetChoice(kCoverCut, on);
    } // cut on cover close 0/1
    int32_t Slot15() override {
        return Run([&] { return static_cast<int32_t>(params.Get(kCoverCut)); });
    }
    void Slot16(EngineArg value) override { // remembers a value, no result
        Run([&] {
            params.Set(kLastPaper, value);
            return kEngineSuccess;
        });
    }

private:
    int32_t SetChoice(EngineArg id, EngineArg value) {
        return Run([&] {
            if (value != 0 && value != 1) return kEngineBadArgument;
            params.Set(id, value);
            return kEngineSuccess;
        });
    }
    int32_t Get(EngineArg id, EngineArg out) {
        return Run([&] { return Put(out, static_cast<int32_t>(params.Get(id))); });
    }
    int32_t Cut(EngineArg lines, EngineArg mode) {
        return Printer([&] {
            if (lines < 0 || lines > kMaxFeed || (mode != 0 && mode != 1))
                return kEngineBadArgument;
            vp::Bytes bytes = Feed(lines);
            bytes.insert(bytes.end(), {0x1D, 0x56, static_cast<uint8_t>(mode)});
            return link.Send(bytes);
        });
    }
};

} // namespace

KQ_ENGINE_COMMON_EXPORTS((MakeObject<CutPaper, ICutPaperCtrlEngine>))
