#pragma once
// Pictures of the batch save (tools/batch_shots.cpp).

#include <string>

#include "tests/standins/screen_host.h"

namespace kqtools {

// In the host's main frame with the two list screens open: the strip, its
// question, the run during the printer's restart wait, the result and its
// message. The number of pictures that failed (or a run that did not write
// both screens' changes to the printer and restart it).
int BatchSavePictures(kq::test::ScreenHost& host, kq::test::PluginModule* msw,
                      kq::test::PluginModule* cv, const std::wstring& folder);

} // namespace kqtools
