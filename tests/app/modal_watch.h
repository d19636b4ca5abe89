#pragma once

#include <QWidget>

#include <functional>

// Modal boxes and popups run event loops of their own, so a test cannot act on
// them after the call that opens them: it arranges beforehand what to do with them.

// Once the top window found by `find` appears, calls `handle` with it from the
// event loop. `handle` must close it. Should none appear within a few seconds, the
// test fails; should `handle` leave it open, the test fails and the window is
// closed, so that the test never hangs.
void WhenWindowAppears(std::function<QWidget*()> find, std::function<void(QWidget*)> handle);

// The two kinds of window the tests wait for.
QWidget* ActiveModal();
QWidget* ActivePopup();

// `window`, opened from a menu's item, asked to be the active window once the menu
// is gone. A popup closing hands the activation back to the window it stood over,
// through the window system's queue, where the offscreen platform may put it after
// the new window's own request or before it, as the machine's load has it; asked
// now, after the menu has closed, this request is served last.
template <typename Window>
Window& ActivatedAfterTheMenu(Window& window)
{
    window.activateWindow();
    return window;
}
