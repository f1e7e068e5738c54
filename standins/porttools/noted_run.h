#pragma once
// What the outside tools' stand-ins do when the utility starts them to work: note the start and
// the command line in a log, stay a while as the real tool does while the operator works with
// it, note the end.

namespace kq::standins {

// Log: the file named by the environment variable `logVariable`, else `logName` beside the
// program. Time it stays: `runMsVariable` milliseconds (default 1500, at most 60000).
// Returns the exit code, 0.
int NotedRun(const wchar_t* logVariable, const wchar_t* logName, const wchar_t* runMsVariable);

} // namespace kq::standins
