#pragma once
// Stand-ins for the main window's panes until their views exist: the status
// strip, the menu tree and the batch save strip. Each implements the pane
// interface of views/panes.h with the real relaying, and is replaced in place
// (the frame's pane factory) when its view lands.
//
// Status placeholder: shows the printer and port lines, answers the status
//   queries with error type 0 (ready), reads nothing from the printer.
// Menu placeholder: an empty menu; at its start it reports a fixed size and
//   connects the panes, as the menu view does after reading its definitions.
// Batch save placeholder: the strip with its button hidden (no plug-in offers
//   the batch save yet) and the changed flags.

#include <memory>

#include "views/panes.h"

namespace kq {

inline constexpr int kPlaceholderMenuWidth = 200; // the selected-item picture's width
inline constexpr int kPlaceholderMenuHeight = 24; // one item

std::unique_ptr<IStatusPane> MakeStatusPlaceholder(const PaneContext& ctx);
std::unique_ptr<IMenuPane> MakeMenuPlaceholder(const PaneContext& ctx);
std::unique_ptr<IBatchSavePane> MakeBatchSavePlaceholder(const PaneContext& ctx);

} // namespace kq
