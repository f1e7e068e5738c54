// KQUtility.exe: the application object runs the whole program.

#include <windows.h>

#include "app/kqutil_app.h"
#include "base/library.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    // Before anything loads a library: this program runs elevated.
    kq::RestrictLibrarySearch();
    kq::CKQUtilApp app;
    return app.Main();
}
