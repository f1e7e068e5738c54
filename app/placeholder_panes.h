#pragma once
// Stand-ins for the main window's panes until their views exist: the status
// strip and the batch save strip (the menu tree is the real menu view,
// views/util_expand_menu_view.h). Each implements the pane
// interface of views/panes.h with the real relaying, and is replaced in place
// (the frame's pane factory) when its view lands.
//
// Status placeholder: shows the printer and port lines, answers the status
//   queries with error type 0 (ready), reads nothing from the printer.
// Batch save placeholder: the strip with its button hidden (no plug-in offers
//   the batch save yet) and the changed flags.

#include <memory>

#include "views/panes.h"

namespace kq {

std::unique_ptr<IStatusPane> MakeStatusPlaceholder(const PaneContext& ctx);
std::unique_ptr<IBatchSavePane> MakeBatchSavePlaceholder(const PaneContext& ctx);

} // namespace kq
