// ZymCa.exe: stand-in for the maker's port assignment tool, which maps
// virtual serial and parallel ports onto USB devices. This one only notes
// that it ran: it appends a line with its command line to its log, stays for
// a while as the real tool does while the operator works with it, notes its
// end and exits with 0.
//
// Log: the file named by ZYMCA_LOG, else ZymCa.log beside the program.
// Time it stays: ZYMCA_RUN_MS milliseconds (default 1500, at most 60000).

#include <windows.h>

#include "standins/porttools/noted_run.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    return kq::standins::NotedRun(L"ZYMCA_LOG", L"ZymCa.log", L"ZYMCA_RUN_MS");
}
