// Any status word, previous state and extended reply: the evaluation always
// ends in a type of the table (or the previous one), reads no byte of the
// reply beyond its size, and the port and printer texts are built from any
// text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "status/status_rules.h"

using namespace kq::status;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 6) return 0;
    const uint32_t word =
        data[0] | (data[1] << 8) | (data[2] << 16) | (static_cast<uint32_t>(data[3]) << 24);
    const bool lost = data[4] & 1;
    const bool inError = data[4] & 2;
    const int32_t previous = FindErrorType(data[5]) ? data[5] : kTypeReady;
    const Evaluation e = EvaluateStatusWord(word, lost, previous, inError);
    if (!FindErrorType(e.type)) std::abort();
    if (e.askExtended && !e.inError) std::abort();
    if ((word & 0xFF) == 0) {
        // Nothing new from the printer: lost communication, or the old state.
        if (lost ? (e.type != kTypeOffline || !e.inError)
                 : (e.type != previous || e.inError != inError))
            std::abort();
    } else if (e.type == kTypeReady || e.type == kTypeNearEnd) {
        if (e.inError) std::abort(); // only a ready printer clears the flag
    } else if (e.inError != (inError || e.askExtended)) {
        std::abort();
    }
    // The reply is copied so that a read past its end is seen by the sanitizer.
    const size_t replySize = size - 6;
    uint8_t* reply = static_cast<uint8_t*>(std::malloc(replySize ? replySize : 1));
    for (size_t i = 0; i < replySize; ++i)
        reply[i] = data[6 + i];
    const int32_t type = TypeFromExtendedStatus(reply, replySize, e.type);
    if (!FindErrorType(type)) std::abort();
    if (replySize < kExtendedReplyUsed && type != e.type) std::abort();
    std::free(reply);

    std::wstring text;
    for (size_t i = 6; i < size; ++i)
        text += static_cast<wchar_t>(data[i] % 2 ? L'/' : L'0' + data[i] % 10);
    (void)OposPortNumber(text);
    PortLineInput port;
    port.ifKind = data[5] % 8;
    port.startMode = data[4] % 8;
    port.portName = text;
    port.devicePath = text;
    (void)PortText(port);
    (void)BatteryBitmap(static_cast<uint16_t>(word), data[4]);
    return 0;
}
