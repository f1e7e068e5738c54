/*
 * Runs the jobs on worker threads that claim indexes from a shared counter, while the calling
 * thread watches Ctrl+C and then builds one record per job in the jobs' order. Every field of
 * Shared is used only under its mutex. The wait uses Interrupt's condition variable, and each
 * exiting worker notifies it so the wait ends promptly. Whether a job has a stored record, and
 * whether it was claimed, decide if an unfinished job reads "interrupted" or "not started".
 */
#include "fleet/runner.h"

#include <chrono>
#include <mutex>
#include <optional>
#include <thread>

#include "fleet/printer_ops.h"
#include "netcfg/transport.h"

namespace kq::fleet {

namespace {

struct Shared {
    std::mutex mu;
    std::size_t next = 0;
    std::vector<std::optional<Record>> done;
    std::vector<bool> started;
    std::size_t finished = 0;
    int workers = 0;
    // Set after a second Ctrl+C; a worker that sees it drops its record and returns without
    // decrementing workers.
    bool abandoned = false;
};

std::string Summary(const Record& r) {
    std::string out = r.Get("result");
    if (!r.Get("reason").empty()) out += " (" + r.Get("reason") + ")";
    return out;
}

void Work(const std::vector<Job>& jobs, const RunConfig& config, Shared& shared) {
    netcfg::Session session; // this thread's own buffers, flags and settings
    for (;;) {
        std::size_t i;
        {
            std::lock_guard lock(shared.mu);
            // A pending interrupt stops claiming, so jobs already running finish but none more
            // start.
            if (Interrupt::Get().Count() > 0 || shared.next >= jobs.size()) break;
            i = shared.next++;
            shared.started[i] = true;
        }
        WriteStderr("kqfleet: " + jobs[i].name + ": started\n");
        Record record;
        try {
            PrinterLog log(config.logFolder, jobs[i].name, config.header);
            record = jobs[i].run(log);
        } catch (const std::exception& e) {
            record = jobs[i].notRun;
            record.Set("result", kFailed);
            record.Set("reason", std::string("internal error: ") + e.what());
        }
        std::lock_guard lock(shared.mu);
        // The main thread sets abandoned and gathers results in one locked stretch, so by now
        // results are taken; the job reports as interrupted.
        if (shared.abandoned) return;
        shared.done[i] = record;
        ++shared.finished;
        WriteStderr("kqfleet: [" + std::to_string(shared.finished) + "/" +
                    std::to_string(jobs.size()) + "] " + jobs[i].name + ": " + Summary(record) +
                    "\n");
    }
    std::lock_guard lock(shared.mu);
    --shared.workers;
    Interrupt::Get().Notify();
}

} // namespace

RunResult RunJobs(const std::vector<Job>& jobs, const RunConfig& config) {
    Shared shared;
    shared.done.resize(jobs.size());
    shared.started.resize(jobs.size());
    // Between 1 and the job count: 4 requested with 10 jobs runs 4 threads, with 2 jobs 2; with no
    // jobs one thread starts and exits at once.
    const int count = std::max(1, std::min<int>(config.jobs, static_cast<int>(jobs.size())));
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(shared.mu);
        shared.workers = count;
    }
    for (int i = 0; i < count; ++i)
        threads.emplace_back([&] { Work(jobs, config, shared); });

    RunResult result;
    Interrupt& interrupt = Interrupt::Get();
    int seen = 0;
    {
        std::unique_lock lock(shared.mu);
        while (shared.workers > 0) {
            // Timed, so that an interrupt raised between the test and the wait is seen too.
            interrupt.Cv().wait_for(lock, std::chrono::milliseconds(200));
            int now = interrupt.Count();
            // Only a change in the interrupt count is acted on, so each Ctrl+C prints once; a jump
            // from 0 to 2 between checks abandons at once.
            if (now == seen) continue;
            seen = now;
            if (now >= 2) {
                shared.abandoned = true;
                WriteStderr("kqfleet: interrupted again: not waiting for the printers in "
                            "progress\n");
                break;
            }
            WriteStderr("kqfleet: interrupted: no more printers are started; waiting for those "
                        "in progress (Ctrl+C again to stop at once)\n");
        }
        result.abandoned = shared.abandoned;
        result.interrupted = seen > 0;
        for (std::size_t i = 0; i < jobs.size(); ++i) {
            if (shared.done[i]) {
                result.records.push_back(*shared.done[i]);
                continue;
            }
            Record r = jobs[i].notRun;
            const bool started = shared.started[i];
            // A claimed job without a record was cut short and may have changed its printer; an
            // unclaimed one was never touched.
            r.Set("result", started ? kInterrupted : kNotStarted);
            r.Set("reason", started ? "interrupted while in progress: it may be partly changed "
                                      "(see its log)"
                                    : "interrupted before it started");
            result.records.push_back(r);
        }
    }
    for (std::thread& t : threads) {
        // Joining would wait for the printers in progress; detached threads run until the process
        // exits.
        if (result.abandoned)
            t.detach(); // the process ends without them
        else
            t.join();
    }
    return result;
}

} // namespace kq::fleet
