/*
 * Polls on a timer owned by the application until a finder returns a window, passes it to a
 * callback, and checks some seconds later that it is no longer visible.
 */
#include "modal_watch.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <memory>

namespace {

constexpr int kPollMs = 10;
// Only a failure waits this long: a sanitized build on a loaded machine may take
// many seconds to reach the window awaited.
constexpr int kAppearWithinMs = 60000;
constexpr int kCloseWithinMs = 5000;

void CloseIfStillOpen(const QPointer<QWidget>& window)
{
    QTimer::singleShot(kCloseWithinMs, qApp, [window] {
        if (window && window->isVisible()) {
            ADD_FAILURE() << "window left open: " << window->metaObject()->className();
            window->close();
        }
    });
}

}  // namespace

void WhenWindowAppears(std::function<QWidget*()> find, std::function<void(QWidget*)> handle)
{
    auto* timer = new QTimer(qApp);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QObject::connect(timer, &QTimer::timeout, qApp, [=] {
        if (QWidget* window = find()) {
            // Stopped before `handle` runs: should that spin an event loop, another tick could
            // find the same window and handle it twice. Deletion is deferred because this runs
            // from the timer's own signal.
            timer->deleteLater();
            timer->stop();
            // Becomes null if `handle` destroys the window, which the later check then counts as
            // closed.
            const QPointer<QWidget> guard(window);
            handle(window);
            CloseIfStillOpen(guard);
        } else if (clock->elapsed() > kAppearWithinMs) {
            timer->deleteLater();
            timer->stop();
            ADD_FAILURE() << "the awaited window did not appear";
        }
    });
    timer->start(kPollMs);
}

QWidget* ActiveModal()
{
    return QApplication::activeModalWidget();
}

QWidget* ActivePopup()
{
    return QApplication::activePopupWidget();
}
