#pragma once

#include <QCoreApplication>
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

// `window`, opened from a menu's item, made the active window once the menu is gone.
// A popup closing hands the activation back to the window it stood over, through the
// window system's queue, where the offscreen platform may put it after the new
// window's own request or before it, as the machine's load has it. Asked now, after
// the menu has closed, this request is the last in the queue, which is then served
// whole: no activation is left to come once the window is active.
template <typename Window>
Window& ActivatedAfterTheMenu(Window& window)
{
    window.activateWindow();
    QCoreApplication::processEvents();
    return window;
}
