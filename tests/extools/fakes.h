#pragma once
// Fakes of the system parts the emulator set-up drives: a service control
// manager whose services change state as scripted, the state event and the
// tool runner. All write to one shared log, so a test sees the order of
// every request across them.

#include <windows.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "extools/assignment_tool.h"
#include "extools/service_control.h"
#include "extools/state_event.h"

namespace kqtest {

using Log = std::vector<std::string>;

// A service's script: what a stop or start request leads to.
struct FakeServiceScript {
    DWORD state = SERVICE_RUNNING;
    // Polls a stop (start) stays pending before it is done; -1: pending for ever.
    int stopPendingPolls = 1;
    int startPendingPolls = 1;
    // Requests ignored before one is taken (the state stays as it was).
    int stopsIgnored = 0;
    int startsIgnored = 0;
    // State reported after the pending phase instead of the wanted one (0: the wanted one).
    DWORD stopEndsIn = 0;
    int queries = 0; // status reads so far
};

class FakeService final : public kq::extools::IService {
public:
    FakeService(std::string name, FakeServiceScript& script, Log& log)
        : name_(std::move(name)), s_(script), log_(log) {}

    DWORD State() override {
        ++s_.queries;
        if (pending_ > 0 && --pending_ == 0) s_.state = target_;
        return s_.state;
    }
    void SendStop() override {
        log_.push_back(name_ + ":stop");
        if (s_.state != SERVICE_RUNNING) return;
        if (s_.stopsIgnored > 0) {
            --s_.stopsIgnored;
            return;
        }
        Begin(SERVICE_STOP_PENDING, s_.stopEndsIn ? s_.stopEndsIn : SERVICE_STOPPED,
              s_.stopPendingPolls);
    }
    void Start() override {
        log_.push_back(name_ + ":start");
        if (s_.state != SERVICE_STOPPED) return;
        if (s_.startsIgnored > 0) {
            --s_.startsIgnored;
            return;
        }
        Begin(SERVICE_START_PENDING, SERVICE_RUNNING, s_.startPendingPolls);
    }

private:
    void Begin(DWORD pendingState, DWORD target, int polls) {
        if (polls == 0) {
            s_.state = target;
            return;
        }
        s_.state = pendingState;
        target_ = target;
        pending_ = polls < 0 ? 0x7FFFFFFF : polls + 1;
    }

    std::string name_;
    FakeServiceScript& s_;
    Log& log_;
    DWORD target_ = 0;
    int pending_ = 0;
};

class FakeServiceManager final : public kq::extools::IServiceManager {
public:
    explicit FakeServiceManager(Log& log) : log_(log) {}
    FakeServiceScript& Add(const std::wstring& name, FakeServiceScript script = {}) {
        return scripts_[name] = script;
    }
    std::unique_ptr<kq::extools::IService> Open(const std::wstring& name) override {
        auto it = scripts_.find(name);
        if (it == scripts_.end()) return nullptr;
        return std::make_unique<FakeService>(Short(name), it->second, log_);
    }
    DWORD StateOf(const std::wstring& name) { return scripts_[name].state; }
    int QueriesOf(const std::wstring& name) { return scripts_[name].queries; }

private:
    static std::string Short(const std::wstring& name) {
        return name == kq::extools::kSpoolerService ? "spooler" : "pcs";
    }
    std::map<std::wstring, FakeServiceScript> scripts_;
    Log& log_;
};

class FakeStateEvent final : public kq::extools::IStateEvent {
public:
    explicit FakeStateEvent(Log& log) : log_(log) {}
    kq::extools::EventOpen open = kq::extools::EventOpen::Created;
    bool signalled = true;

    kq::extools::EventOpen Create() override {
        log_.push_back("event:create");
        isOpen = open != kq::extools::EventOpen::Failed;
        return open;
    }
    bool Wait(uint32_t limitMs, kq::Clock& clock) override {
        log_.push_back("event:wait " + std::to_string(limitMs));
        if (!signalled) clock.SleepMs(limitMs);
        return signalled;
    }
    void Close() override {
        if (isOpen) log_.push_back("event:close");
        isOpen = false;
    }
    bool isOpen = false;

private:
    Log& log_;
};

class FakeToolRunner final : public kq::extools::IToolRunner {
public:
    explicit FakeToolRunner(Log& log) : log_(log) {}
    kq::extools::ToolEnd end = kq::extools::ToolEnd::Ended;
    std::wstring program, commandLine;
    uint32_t limitMs = 0;

    kq::extools::ToolEnd Run(const std::wstring& p, const std::wstring& line, uint32_t limit,
                             kq::Clock&) override {
        log_.push_back("tool:run");
        program = p;
        commandLine = line;
        limitMs = limit;
        return end;
    }

private:
    Log& log_;
};

} // namespace kqtest
