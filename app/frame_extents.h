#pragma once

#include <QMargins>

#include <optional>

class QWindow;

// The frame that the window manager will draw around `window`, a top-level window
// whose native window exists but is not yet shown, in the window's device-independent
// pixels: the window manager's own estimate, asked for before the window is mapped
// (EWMH's _NET_REQUEST_FRAME_EXTENTS, answered in _NET_FRAME_EXTENTS). Empty where
// no estimate is to be had: a window system other than X11, no window manager, one
// that does not offer the request, or one that leaves it unanswered for a second.
std::optional<QMargins> FrameExtentsBeforeShowing(QWindow& window);
