#pragma once
// Runs one job per printer, at most N at a time. Each worker thread has a network session of
// its own (netcfg::Session), so the exchanges of different printers overlap while every
// operation keeps the one-at-a-time contract on its own state. A job's failure or time-out is
// its own record; Ctrl+C once stops starting printers, twice stops waiting for them.

#include <functional>
#include <string>
#include <vector>

#include "fleet/console.h"
#include "fleet/report.h"

namespace kq::fleet {

struct Job {
    std::string name;                       // the printer as named: the log's name
    std::function<Record(PrinterLog&)> run; // on a worker thread
    Record notRun;                          // the record when it never ran or did not finish
};

struct RunConfig {
    int jobs = 4;
    std::wstring logFolder;
    std::string header; // first line of each printer's log entry
};

struct RunResult {
    std::vector<Record> records; // in the jobs' order
    bool interrupted = false;    // printers were left unstarted or unfinished
    bool abandoned = false;      // workers may still run: end the process without waiting
};

RunResult RunJobs(const std::vector<Job>& jobs, const RunConfig& config);

} // namespace kq::fleet
