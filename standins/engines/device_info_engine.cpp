// DeviceInfoEngine.dll: reads the printer's identity into the device
// document, serves its values by path, keeps texts and data blocks for its
// callers, and carries the batch save's "accepted?", cancel and apply
// operations (GetCommand, kq/engine_ops.h).

#include <windows.h>
#include "base/json.h"

#include <atomic>
#include <cstring>
#include <string>

#include "base/win_handles.h"
#include "standins/engines/device_document.h"
#include "standins/engines/engine_common.h"

using namespace kq;
using namespace kq::engines;

namespace {

// The restart watch checks the link every 100 ms and gives up after 120,000 ms (two minutes)
// without seeing a drop.
constexpr DWORD kWatchStepMs = 100;
constexpr ULONGLONG kWatchLimitMs = 120000;

// One instance serves both the exported functions and, through GetJOSNParser, the
// IDeviceJsonParser interface. Each entry point takes the instance's lock before touching its
// state.
class DeviceInfo final : public InstanceBase, public IDeviceJsonParser {
public:
    using InstanceBase::InstanceBase;
    // Stops and joins the watch thread before the members go, since that thread reads link and
    // dropSeen_ through this pointer.
    ~DeviceInfo() override { StopWatch(); }

    int32_t Load() {
        if (link.offline()) return kDeviceInfoNoAnswer;
        // A port that is closed, lost or silent ends a caller's retry loop at once.
        uint8_t status = 0;
        if (link.RealTimeStatus(1, status) != kEngineSuccess) return kDeviceInfoNoAnswer;
        IdentityAnswers answers;
        for (char field : kIdentityFields) {
            // Busy is passed on unchanged; any other failure reads as no answer. The document is
            // rebuilt only after all eleven fields have answered, so a failed Load keeps the
            // previous document and loaded_ value.
            int32_t rc = link.Identity(static_cast<vp::IdentityField>(field), answers[field]);
            if (rc == kDeviceInfoBusy) return kDeviceInfoBusy;
            if (rc != kEngineSuccess) return kDeviceInfoNoAnswer;
        }
        doc_ = BuildDeviceDocument(answers);
        loaded_ = true;
        // A full identity read after a drop ends the restart wait. FormatInfo/Type then reports
        // the current type again.
        if (restartPending_ && dropSeen_) {
            StopWatch();
            restartPending_ = false;
        }
        return kEngineSuccess;
    }

    // Values set through SetValue, and the blocks, survive Unload.
    void Unload() {
        loaded_ = false;
        doc_ = picojson::value();
    }
    bool loaded() const { return loaded_; }

    // A value set through SetValue wins over the document for the same path. FormatInfo/Type is
    // computed from the restart state unless such a value overrides it.
    std::optional<std::string> Lookup(const std::string& path) const {
        auto own = own_.find(path);
        if (own != own_.end()) return own->second;
        if (path == "FormatInfo/Type")
            return std::string(restartPending_ ? kFormatTypePast : kFormatTypeCurrent);
        return TextAt(doc_, path);
    }

    // On the parser interface the path is zero-terminated, and the text must fit in the buffer
    // with its zero.
    int32_t GetText(const char* path, char* buffer, int32_t capacity) override {
        return Guard([&] {
            std::lock_guard l(lock);
            if (!path) return kEngineBadArgument;
            return ReadText(path, static_cast<int32_t>(std::strlen(path)), buffer, capacity, true);
        });
    }
    int32_t GetTextLength(const char* path, int32_t* length) override {
        return Guard([&] {
            std::lock_guard l(lock);
            if (!path) return kEngineBadArgument;
            return TextLength(path, static_cast<int32_t>(std::strlen(path)), length);
        });
    }

    // Without a loaded document only values set through SetValue answer. A path that is not found
    // gives kEngineFalse; a found one gives its length in bytes, without a zero.
    int32_t TextLength(const char* path, int32_t pathLen, int32_t* length) {
        if (!path || pathLen < 0 || !length) return kEngineBadArgument;
        const std::string key(path, static_cast<size_t>(pathLen));
        if (!loaded_ && !own_.count(key)) return kEngineNoDocument;
        auto text = Lookup(key);
        if (!text) return kEngineFalse;
        *length = static_cast<int32_t>(text->size());
        return kEngineSuccess;
    }

    // A text that fills the buffer exactly is copied without its zero (the
    // manager sizes the buffer from GetValueLength); a longer one is refused.
    int32_t ReadText(const char* path, int32_t pathLen, char* buffer, int32_t capacity,
                     bool needZero) {
        if (!path || pathLen < 0 || !buffer || capacity <= 0) return kEngineBadArgument;
        const std::string key(path, static_cast<size_t>(pathLen));
        if (!loaded_ && !own_.count(key)) return kEngineNoDocument;
        auto text = Lookup(key);
        if (!text) return kEngineFalse;
        const size_t room = static_cast<size_t>(capacity);
        // With capacity 5, a 5-byte text fits GetValue but GetText refuses it, since GetText needs
        // 6. A 3-byte text also gets a zero at buffer[3].
        if (text->size() > room || (needZero && text->size() == room)) return kEngineBadArgument;
        std::memcpy(buffer, text->data(), text->size());
        if (text->size() < room) buffer[text->size()] = '\0';
        return kEngineSuccess;
    }

    void SetOwn(std::string key, std::string value) { own_[std::move(key)] = std::move(value); }

    // The document is replaced only by a JSON object that parses. On any error the old document
    // stays. The restart state is left untouched.
    int32_t SetDocument(const char* json) {
        if (!json) return kEngineBadArgument;
        picojson::value v;
        std::string err = kq::ParseJson(v, json);
        if (!err.empty() || !v.is<picojson::object>()) return kEngineBadArgument;
        doc_ = std::move(v);
        loaded_ = true;
        return kEngineSuccess;
    }

    // ---- batch save ----
    int32_t Accepted() {
        if (link.offline()) return kEngineOffline;
        // A dead link while a restart is awaited marks the drop and returns kDeviceInfoLinkLost.
        if (!link.Alive()) {
            dropSeen_ = true;
            return kDeviceInfoLinkLost;
        }
        std::string id;
        int32_t rc = link.Identity(vp::IdentityField::ProductId, id);
        if (rc == kDeviceInfoLinkLost) dropSeen_ = true;
        if (rc != kEngineSuccess) return rc;
        // Back after the restart: what the document says is read again.
        if (restartPending_ && dropSeen_) {
            rc = Load();
            // A printer that has not yet answered its identity after the restart is reported as
            // busy rather than as no answer.
            if (rc != kEngineSuccess) return rc == kDeviceInfoNoAnswer ? kDeviceInfoBusy : rc;
        }
        return kEngineSuccess;
    }

    // Any pending restart is forgotten and the watch is joined before setting mode is left.
    int32_t Cancel() {
        StopWatch();
        restartPending_ = false;
        if (link.inSettingMode()) link.Leave();
        return kEngineSuccess;
    }

    int32_t Apply(EngineArg restart) {
        if (link.offline()) return kEngineOffline;
        // The printer restarts only when it leaves a setting mode it had
        // entered: without one nothing was written and no restart follows.
        const bool left = link.inSettingMode();
        if (left) {
            int32_t rc = link.Leave();
            // A lost link while leaving setting mode still counts as success here.
            if (rc != kEngineSuccess && rc != kDeviceInfoLinkLost) return rc;
        }
        // Only restart value 1 after leaving setting mode starts a new watch, and any earlier
        // watch is ended first.
        if (restart == 1 && left) {
            StopWatch();
            restartPending_ = true;
            dropSeen_ = false;
            StartWatch();
        }
        return kEngineSuccess;
    }

    // Named blocks for SetBlockData and GetBlockData. They are held as strings, so data containing
    // zero bytes is kept whole.
    std::map<std::string, std::string> blocks;

private:
    // Watches for the link going down while a restart is expected, whoever
    // triggered it. A zero-byte write puts nothing on the wire, so it does
    // not disturb the requests of other engines on the same port.
    void StartWatch() {
        // A manual-reset event that starts unsignalled; StopWatch sets it to end the thread's wait
        // at once.
        stop_.reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
        watch_.reset(::CreateThread(nullptr, 0, &DeviceInfo::Watch, this, 0, nullptr));
    }
    // Joins the thread before the event handle is reset, so the thread never waits on a closed
    // handle. The thread takes no lock, so joining it while holding the instance lock does not
    // block.
    void StopWatch() {
        if (watch_) {
            ::SetEvent(stop_.get());
            ::WaitForSingleObject(watch_.get(), INFINITE);
            watch_.reset();
        }
        stop_.reset();
    }
    static DWORD WINAPI Watch(void* p) {
        auto* self = static_cast<DeviceInfo*>(p);
        const ULONGLONG start = ::GetTickCount64();
        // Each wait also serves as the 100 ms sleep, and a set stop event ends the loop.
        while (::WaitForSingleObject(self->stop_.get(), kWatchStepMs) == WAIT_TIMEOUT) {
            // The first dead link sets dropSeen_ and ends the watch. Load and Accepted act on that
            // flag later.
            if (!self->link.Alive()) {
                self->dropSeen_ = true;
                break;
            }
            if (::GetTickCount64() - start > kWatchLimitMs) break;
        }
        return 0;
    }

    picojson::value doc_;
    bool loaded_ = false;
    std::map<std::string, std::string> own_;
    bool restartPending_ = false;
    // Atomic because the watch thread writes it while callers read it under the lock.
    std::atomic<bool> dropSeen_{false};
    kq::Handle stop_;
    kq::Handle watch_;
};

// Factory for the common exports: a new instance for the given comm, with a handle value of 0.
std::pair<InstanceBase*, EngineHandle> Make(IKQCommEx* comm) {
    return {new DeviceInfo(comm), 0};
}

// Runs body on the instance behind h under its lock; `missing` when h is not ours.
template <class F> int32_t With(EngineHandle h, int32_t missing, F&& body) {
    // When h does not resolve to a DeviceInfo, the call returns missing without taking any lock.
    return Guard([&]() -> int32_t {
        DeviceInfo* d = As<DeviceInfo>(h);
        if (!d) return missing;
        std::lock_guard l(d->lock);
        return body(*d);
    });
}

// A null pointer or a length of 0 or less gives an empty string. SetValue with valueLen 0
// therefore stores "".
std::string Text(const char* p, int32_t n) {
    return p && n > 0 ? std::string(p, static_cast<size_t>(n)) : std::string();
}

} // namespace

KQ_ENGINE_COMMON_EXPORTS(Make)

KQ_ENGINE_EXPORT int32_t __stdcall GetJOSNParser(EngineHandle h, EngineArg out, EngineArg) {
    // Hands out the instance itself as the parser, so that pointer must not be used after the
    // instance is gone.
    return With(h, kEngineBadArgument, [&](DeviceInfo& d) {
        if (!out) return kEngineBadArgument;
        *reinterpret_cast<IDeviceJsonParser**>(out) = &d;
        return kEngineSuccess;
    });
}

// The second argument is ignored.
KQ_ENGINE_EXPORT int32_t __stdcall Load(EngineHandle h, uint8_t) {
    return With(h, kEngineBadArgument, [](DeviceInfo& d) { return d.Load(); });
}

// An unknown handle is ignored without any result.
KQ_ENGINE_EXPORT void __stdcall Unload(EngineHandle h) {
    With(h, 0, [](DeviceInfo& d) {
        d.Unload();
        return 0;
    });
}

// Returns 0 both for an unloaded instance and for an unknown handle.
KQ_ENGINE_EXPORT int32_t __stdcall IsLoad(EngineHandle h) {
    return With(h, 0, [](DeviceInfo& d) { return d.loaded() ? 1 : 0; });
}

KQ_ENGINE_EXPORT int32_t __stdcall GetCommand(EngineHandle h, EngineArg op, EngineArg b, EngineArg,
                                              EngineArg, EngineArg, EngineArg) {
    return With(h, kEngineBadArgument, [&](DeviceInfo& d) {
        switch (op) {
        case devinfo_op::kAccepted:
            return d.Accepted();
        case devinfo_op::kCancel:
            return d.Cancel();
        case devinfo_op::kApply:
            // b is the restart flag; only 1 asks for a restart.
            return d.Apply(b);
        default:
            return kEngineBadArgument;
        }
    });
}

// Setting mode is entered directly on the link. Apply later checks inSettingMode to decide whether
// a restart follows.
KQ_ENGINE_EXPORT int32_t __stdcall ModeIn(EngineHandle h) {
    return With(h, kEngineBadArgument, [](DeviceInfo& d) { return d.link.Enter(); });
}

KQ_ENGINE_EXPORT int32_t __stdcall ModeOut(EngineHandle h) {
    return With(h, kEngineBadArgument, [](DeviceInfo& d) { return d.link.Leave(); });
}

// a: address of a terminated UTF-8 JSON object that replaces the document
// (device information from a file, without a printer).
KQ_ENGINE_EXPORT int32_t __stdcall SetDeviceInfo(EngineHandle h, EngineArg a) {
    return With(h, kEngineBadArgument,
                [&](DeviceInfo& d) { return d.SetDocument(reinterpret_cast<const char*>(a)); });
}

KQ_ENGINE_EXPORT int32_t __stdcall GetValueLength(EngineHandle h, const char* path, int32_t pathLen,
                                                  int32_t* length) {
    return With(h, kEngineBadArgument,
                [&](DeviceInfo& d) { return d.TextLength(path, pathLen, length); });
}

KQ_ENGINE_EXPORT int32_t __stdcall GetValue(EngineHandle h, const char* path, int32_t pathLen,
                                            char* buffer, int32_t capacity) {
    // needZero is false, so the text may fill the buffer exactly when the buffer is sized from
    // GetValueLength.
    return With(h, kEngineBadArgument,
                [&](DeviceInfo& d) { return d.ReadText(path, pathLen, buffer, capacity, false); });
}

KQ_ENGINE_EXPORT int32_t __stdcall SetValue(EngineHandle h, const char* path, int32_t pathLen,
                                            const char* value, int32_t valueLen, EngineArg) {
    return With(h, kEngineBadArgument, [&](DeviceInfo& d) {
        // The path must be non-empty. A zero-length value is accepted, even with a null pointer,
        // and replaces any earlier value for that path.
        if (!path || pathLen <= 0 || valueLen < 0 || (!value && valueLen > 0))
            return kEngineBadArgument;
        d.SetOwn(Text(path, pathLen), Text(value, valueLen));
        return kEngineSuccess;
    });
}

KQ_ENGINE_EXPORT int32_t __stdcall SetBlockData(EngineHandle h, const char* name, int32_t nameLen,
                                                const char* data, int32_t dataLen, EngineArg,
                                                EngineArg, EngineArg) {
    return With(h, kEngineBadArgument, [&](DeviceInfo& d) {
        if (!name || nameLen <= 0 || dataLen < 0 || (!data && dataLen > 0))
            return kEngineBadArgument;
        // A block with an existing name is overwritten.
        d.blocks[Text(name, nameLen)] = Text(data, dataLen);
        return kEngineSuccess;
    });
}

// a: 0, or the address of a 32-bit value that receives the block's length.
KQ_ENGINE_EXPORT int32_t __stdcall GetBlockData(EngineHandle h, const char* name, int32_t nameLen,
                                                char* data, int32_t capacity, EngineArg a,
                                                EngineArg, EngineArg, uint8_t) {
    // The length reaches a before the capacity check, so a too-small call still learns the size.
    // For example, a 10-byte block with capacity 4 writes 10 to *a and returns kEngineBadArgument.
    return With(h, kEngineBadArgument, [&](DeviceInfo& d) {
        if (!name || nameLen <= 0 || capacity < 0 || (!data && capacity > 0))
            return kEngineBadArgument;
        auto it = d.blocks.find(Text(name, nameLen));
        if (it == d.blocks.end()) return kEngineFalse;
        if (a) Put(a, static_cast<int32_t>(it->second.size()));
        if (it->second.size() > static_cast<size_t>(capacity)) return kEngineBadArgument;
        if (!it->second.empty()) std::memcpy(data, it->second.data(), it->second.size());
        return kEngineSuccess;
    });
}

KQ_ENGINE_EXPORT int32_t __stdcall DeleteBlockData(EngineHandle h, const char* name,
                                                   int32_t nameLen, const char*, int32_t) {
    return With(h, kEngineBadArgument, [&](DeviceInfo& d) {
        if (!name || nameLen <= 0) return kEngineBadArgument;
        // Returns kEngineFalse when no block has that name.
        return d.blocks.erase(Text(name, nameLen)) ? kEngineSuccess : kEngineFalse;
    });
}

// a: the address of a 32-bit value that receives the number of blocks.
KQ_ENGINE_EXPORT int32_t __stdcall GetBlockDataInfo(EngineHandle h, EngineArg a) {
    // Counts the named blocks held by this instance.
    return With(h, kEngineBadArgument,
                [&](DeviceInfo& d) { return Put(a, static_cast<int32_t>(d.blocks.size())); });
}
