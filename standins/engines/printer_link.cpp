/*
 * Carries all printer traffic for one instance over the communication interface. Send writes bytes
 * that expect no reply. Ask clears pending input, sends a request and calls Await, which feeds
 * read chunks to a reply reader until a reply passes the caller's match. When the wait times out,
 * Ask sends a real-time status probe to tell a busy printer from a silent one. The typed reads and
 * writes build on Ask. Enter and Leave also track whether this link put the printer in setting
 * mode.
 */
#include "standins/engines/printer_link.h"

#include <windows.h>

#include <cstring>

namespace kq::engines {

bool PrinterLink::Alive() {
    if (!comm_) return false;
    uint32_t written = 0;
    static const uint8_t none = 0;
    return comm_->Write(&none, 0, &written, 100) == kKqcOk;
}

int32_t PrinterLink::Send(const vp::Bytes& bytes) {
    if (!comm_) return kEngineOffline;
    uint32_t written = 0;
    if (comm_->Write(bytes.data(), static_cast<uint32_t>(bytes.size()), &written, 2000) != kKqcOk)
        return kDeviceInfoLinkLost;
    return kEngineSuccess;
}

int32_t PrinterLink::Await(const std::function<bool(const vp::Reply&)>& match, vp::Reply& out,
                           uint32_t timeoutMs, bool& silent) {
    silent = false;
    vp::ReplyReader reader;
    const ULONGLONG start = ::GetTickCount64();
    for (;;) {
        // Replies already framed are drained before each read; a reply the match rejects is
        // dropped.
        while (auto r = reader.Next()) {
            if (match(*r)) {
                out = std::move(*r);
                return kEngineSuccess;
            }
        }
        const ULONGLONG elapsed = ::GetTickCount64() - start;
        if (elapsed >= timeoutMs) break;
        uint8_t buf[256];
        uint32_t n = 0;
        // Each read waits at most 100 ms or whatever time remains: with a 1500 ms timeout and 1450
        // ms elapsed, the slice is 50 ms.
        const uint32_t slice = static_cast<uint32_t>(std::min<ULONGLONG>(timeoutMs - elapsed, 100));
        if (comm_->Read(buf, sizeof buf, &n, static_cast<int32_t>(slice)) == kKqcOk && n > 0) {
            reader.Feed({buf, n});
        } else if (!Alive()) {
            return kDeviceInfoLinkLost;
        } else if (slice < 100) {
            break;
        }
    }
    // silent is set only on timeout, so Ask probes only after silence, never after a lost link.
    silent = true;
    return kDeviceInfoNoAnswer;
}

int32_t PrinterLink::Ask(const vp::Bytes& request,
                         const std::function<bool(const vp::Reply&)>& match, vp::Reply& out,
                         uint32_t timeoutMs) {
    if (!comm_) return kEngineOffline;
    // Answers to earlier requests that nobody waited for would be taken for this one.
    comm_->Purge();
    int32_t rc = Send(request);
    if (rc != kEngineSuccess) return rc;
    bool silent = false;
    rc = Await(match, out, timeoutMs, silent);
    if (!silent) return rc;
    // A real-time request that got no answer would get none from the probe either.
    if (vp::IsRealTime(vp::ParseRequest(request).request)) return kDeviceInfoNoAnswer;
    // Real-time requests are answered even while the printer is busy.
    vp::Reply probe;
    if (Send(vp::EncodeRealTimeStatusRequest(1)) != kEngineSuccess) return kDeviceInfoLinkLost;
    // The probe gets its own kProbeMs wait.
    rc = Await([](const vp::Reply& r) { return r.kind == vp::ReplyKind::RealTimeStatus; }, probe,
               kProbeMs, silent);
    // An answered probe means the printer is alive but busy. If the probe also fails, its own
    // result is returned: no answer or link lost.
    if (rc == kEngineSuccess) return kDeviceInfoBusy;
    return rc;
}

int32_t PrinterLink::RealTimeStatus(uint8_t n, uint8_t& value) {
    vp::Reply r;
    int32_t rc = Ask(
        vp::EncodeRealTimeStatusRequest(n),
        [](const vp::Reply& x) { return x.kind == vp::ReplyKind::RealTimeStatus; }, r, kProbeMs);
    // The output is written only on success.
    if (rc == kEngineSuccess) value = r.byte;
    return rc;
}

int32_t PrinterLink::Extended(vp::ExtendedStatus& value) {
    vp::Reply r;
    int32_t rc = Ask(
        vp::EncodeAutoStatus(vp::AutoStatusMode::Extended),
        [](const vp::Reply& x) { return x.kind == vp::ReplyKind::ExtendedStatus; }, r, kProbeMs);
    if (rc == kEngineSuccess) value = r.extended;
    return rc;
}

int32_t PrinterLink::Identity(vp::IdentityField field, std::string& text) {
    vp::Reply r;
    int32_t rc = Ask(
        vp::EncodeIdentityQuery(field),
        [field](const vp::Reply& x) {
            return x.kind == vp::ReplyKind::Identity && x.field == field;
        },
        r);
    if (rc == kEngineSuccess) text = std::move(r.text);
    return rc;
}

int32_t PrinterLink::Ack(vp::SettingFn fn, const vp::Bytes& request) {
    vp::Reply r;
    int32_t rc = Ask(
        request, [fn](const vp::Reply& x) { return x.kind == vp::ReplyKind::Ack && x.fn == fn; },
        r);
    if (rc != kEngineSuccess) return rc;
    // A matching acknowledgement whose ok flag is false counts as a refusal.
    return r.ok ? kEngineSuccess : kEngineRefused;
}

int32_t PrinterLink::Enter() {
    int32_t rc = Ack(vp::SettingFn::Enter, vp::EncodeEnterSettingMode());
    // The flag is set only after the printer acknowledges entry.
    if (rc == kEngineSuccess) inSetting_ = true;
    return rc;
}

int32_t PrinterLink::Leave() {
    int32_t rc = Ack(vp::SettingFn::Leave, vp::EncodeLeaveSettingMode());
    // The mode ends with the link too; either way this engine is out of it.
    if (rc == kEngineSuccess || rc == kDeviceInfoLinkLost || rc == kEngineRefused)
        inSetting_ = false;
    return rc;
}

int32_t PrinterLink::ReadSwitch(uint8_t sw, uint8_t& value) {
    vp::Reply r;
    int32_t rc = Ask(
        vp::EncodeReadMemorySwitch(sw),
        [sw](const vp::Reply& x) {
            return x.kind == vp::ReplyKind::MemorySwitch && x.number == sw;
        },
        r);
    if (rc != kEngineSuccess) return rc;
    // A reply with ok false means the printer lacks that switch, and the result is 0 rather than
    // an error.
    if (!r.ok) return kEngineFalse;
    // The reply value is narrowed to the switch's 8 bits.
    value = static_cast<uint8_t>(r.value);
    return kEngineSuccess;
}

int32_t PrinterLink::WriteSwitch(uint8_t sw, uint8_t value) {
    return Ack(vp::SettingFn::WriteMemorySwitch, vp::EncodeWriteMemorySwitch(sw, value));
}

int32_t PrinterLink::ReadCustomize(uint16_t id, uint32_t& value) {
    vp::Reply r;
    int32_t rc = Ask(
        vp::EncodeReadCustomize(id),
        [id](const vp::Reply& x) { return x.kind == vp::ReplyKind::Customize && x.number == id; },
        r);
    if (rc != kEngineSuccess) return rc;
    // As with switches, an unknown customize id gives 0 and leaves the value untouched.
    if (!r.ok) return kEngineFalse;
    value = r.value;
    return kEngineSuccess;
}

int32_t PrinterLink::WriteCustomize(uint16_t id, uint32_t value) {
    return Ack(vp::SettingFn::WriteCustomize, vp::EncodeWriteCustomize(id, value));
}

int32_t CopyText(const std::string& text, char* buffer, int32_t capacity) {
    if (!buffer || capacity <= 0) return kEngineBadArgument;
    // The capacity must also hold the terminating zero: "abc" needs 4, and a capacity of 3 returns
    // -3.
    if (text.size() + 1 > static_cast<size_t>(capacity)) return kEngineBadArgument;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return kEngineSuccess;
}

} // namespace kq::engines
