#pragma once
// Work handed from any thread to the thread of a framework window: the item
// is queued and runs from that thread's message loop, inside the window's
// dispatch. One way for every worker result, progress report and library
// callback that must reach the GUI thread, instead of a private message per
// dialog.
//
// Safe when the window is gone: PostTask refuses a window that does not exist
// (the item is dropped without running), and items still queued when the
// window is destroyed are dropped then. A dropped item is destroyed, so what
// it captured is released; it never runs on a window that has gone.

#include <windows.h>

#include <functional>

namespace fw {

// Queues `task` for the thread of `target`, a window of this framework.
// True when queued; false (task dropped) when the window does not exist or
// is not a framework window of this module.
bool PostTask(HWND target, std::function<void()> task);

// Used by the window dispatch (fw/window.cpp).
UINT TaskMessage() noexcept;
void RunNextTask(HWND target) noexcept;
void DiscardTasks(HWND target) noexcept;

} // namespace fw
