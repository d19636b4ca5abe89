#include "app/input_blocker.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QWidget>
#include <QWindow>

namespace {

bool IsInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
        return true;
    default:
        return false;
    }
}

bool IsEscape(const QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    return key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier;
}

}  // namespace

InputBlocker::InputBlocker(QWidget* window, std::function<void()> closeRequested)
    : window_(window), closeRequested_(std::move(closeRequested))
{
    qApp->installEventFilter(this);
}

InputBlocker::~InputBlocker()
{
    qApp->removeEventFilter(this);
}

// Events from the window system reach the window's QWindow first, which would move
// the focus on a click before the widget is asked; events sent to a widget directly
// skip the QWindow. Both are watched.
bool InputBlocker::BelongsToWindow(const QObject* watched) const
{
    if (watched->isWidgetType())
        return static_cast<const QWidget*>(watched)->window() == window_;
    return watched->isWindowType() && watched == window_->windowHandle();
}

bool InputBlocker::eventFilter(QObject* watched, QEvent* event)
{
    if (!BelongsToWindow(watched))
        return false;
    if (event->type() == QEvent::Close) {
        // An ignored close event tells the window system that the window stays.
        event->ignore();
        closeRequested_();
        return true;
    }
    if (IsEscape(event))
        closeRequested_();
    return IsInput(event->type());
}
