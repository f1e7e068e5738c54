// KQUtility.exe: the application object runs the whole program.

#include <windows.h>

#include "app/kqutil_app.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    kq::CKQUtilApp app;
    return app.Main();
}
