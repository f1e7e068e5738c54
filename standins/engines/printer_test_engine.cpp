// PrinterTestEngine.dll: test prints and their counter, test settings kept
// by the engine, and the printer's state for a test screen.

#include "standins/engines/object_engine.h"

using namespace kq;
using namespace kq::engines;

namespace {

constexpr EngineArg kCounter = -1; // parameter id of the printed-test counter

class Test final : public EngineObject<IPrinterTestEngine> {
public:
    using EngineObject::EngineObject;

    void Slot3() override { // clears settings and counter
        Run([&] {
            params.Clear();
            return kEngineSuccess;
        });
    }
    int32_t Slot4(EngineArg pattern) override { return Print(pattern, 3); } // test pattern, 3 lines
    void Slot5(EngineArg id, EngineArg value) override {
        SetParam(id, value);
    } // setting, no result
    void Slot6(EngineArg id, EngineArg out) override {
        GetParam(id, out);
    } // setting into *out, no result
    // (pattern, lines 1..50, address of a 32-bit value): prints, counter into *out.
    int32_t Slot7(EngineArg pattern, EngineArg lines, EngineArg out) override {
        int32_t rc = Print(pattern, lines);
        if (rc == kEngineSuccess && out) rc = GetParam(kCounter, out);
        return rc;
    }
    int32_t Slot8(EngineArg out) override { return GetParam(kCounter, out); } // tests printed
    int32_t Slot9(EngineArg n, EngineArg out) override { // real-time status n into *out
        return Printer([&] {
            if (n < 1 || n > 4 || !out) return kEngineBadArgument;
            uint8_t b = 0;
            int32_t rc = link.RealTimeStatus(static_cast<uint8_t>(n), b);
            return rc == kEngineSuccess ? Put(out, b) : rc;
        });
    }
    int32_t Slot10() override {
        return Printer([&] { return ReadyOf(link); });
    }                                        // ready: 1, 0 not
    int32_t Slot11(EngineArg out) override { // extended flags at offset 2 into *out
        return Printer([&] {
            vp::ExtendedStatus e;
            int32_t rc = link.Extended(e);
            return rc == kEngineSuccess ? Put(out, e.At(2)) : rc;
        });
    }
    int32_t Slot12(EngineArg id, EngineArg value) override { return SetParam(id, value); }
    int32_t Slot13(EngineArg id, EngineArg out) override { return GetParam(id, out); }
    int32_t Slot14(EngineArg pattern, EngineArg lines) override { return Print(pattern, lines); }
    int32_t Slot15(EngineArg) override {
        return Printer([&] { return link.Send(vp::EncodeInitialize()); });
    }
    int32_t Slot16(EngineArg lines) override { // feeds 1..255 lines
        return Printer(
            [&] { return lines < 1 || lines > 255 ? kEngineBadArgument : link.Send(Feed(lines)); });
    }

private:
    int32_t SetParam(EngineArg id, EngineArg value) {
        return Run([&] {
            if (id < 0) return kEngineBadArgument;
            params.Set(id, value);
            return kEngineSuccess;
        });
    }
    int32_t GetParam(EngineArg id, EngineArg out) {
        return Run([&] { return Put(out, static_cast<int32_t>(params.Get(id))); });
    }
    // Lines of digits, or the printer's own test page (printer_test_op).
    int32_t Print(EngineArg pattern, EngineArg lines) {
        return Printer([&] {
            if (pattern == printer_test_op::kTestPage ||
                pattern == printer_test_op::kTestPageWithPattern) {
                int32_t rc =
                    link.Send(vp::EncodeTestPrint(pattern == printer_test_op::kTestPage ? 2 : 3));
                if (rc == kEngineSuccess) params.Set(kCounter, params.Get(kCounter) + 1);
                return rc;
            }
            if (lines < 1 || lines > 50) return kEngineBadArgument;
            vp::Bytes text;
            for (EngineArg i = 0; i < lines; ++i) {
                text.insert(text.end(), 40, static_cast<uint8_t>('0' + (pattern + i) % 10));
                text.push_back('\n');
            }
            int32_t rc = link.Send(text);
            if (rc == kEngineSuccess) params.Set(kCounter, params.Get(kCounter) + 1);
            return rc;
        });
    }
};

} // namespace

KQ_ENGINE_COMMON_EXPORTS((MakeObject<Test, IPrinterTestEngine>))
