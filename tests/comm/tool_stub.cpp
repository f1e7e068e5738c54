// A stand-in outside tool for the wait dialog: runs briefly and ends.
#include <windows.h>

int wmain() {
    ::Sleep(300);
    return 0;
}
