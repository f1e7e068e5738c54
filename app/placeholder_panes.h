#pragma once
// Stand-in for the main window's status strip until its view exists (the
// menu tree and the batch save strip are the real views,
// views/util_expand_menu_view.h and views/util_batch_save_view.h). It
// implements the pane interface of views/panes.h with the real relaying, and
// is replaced in place (the frame's pane factory) when its view lands.
//
// Status placeholder: shows the printer and port lines, answers the status
//   queries with error type 0 (ready), reads nothing from the printer.

#include <memory>

#include "views/panes.h"

namespace kq {

std::unique_ptr<IStatusPane> MakeStatusPlaceholder(const PaneContext& ctx);

} // namespace kq
