// Writes the trace lines named on its command line, for a test that runs it
// under a debugger and reads them back.
#include "base/trace.h"

int wmain(int argc, wchar_t** argv) {
    for (int i = 1; i < argc; ++i)
        kq::Trace(argv[i]);
    return 0;
}
