/*
 * Turns plain navigation key presses into calls of the list's callbacks before the focused widget
 * handles them. One event filter sits on the window and, recursively, on its child widgets;
 * ChildAdded events extend it to later ones.
 */
#include "app/preview_keys.h"

#include <QChildEvent>
#include <QKeyEvent>
#include <QWidget>

#include <utility>

PreviewKeys::PreviewKeys(QWidget& window, Moves moves) : QObject(&window), window_(window), moves_(std::move(moves))
{
    Watch(window_);
}

void PreviewKeys::Watch(QObject& object)
{
    object.installEventFilter(this);
    for (QObject* child : object.children()) {
        if (child->isWidgetType())
            Watch(*child);
    }
}

// True means the key is consumed, whatever the callback did, so the focused widget never gets it.
bool PreviewKeys::Move(int key) const
{
    switch (key) {
    case Qt::Key_Left:
        moves_.step(-1);
        return true;
    case Qt::Key_Right:
        moves_.step(1);
        return true;
    case Qt::Key_PageUp:
        moves_.step(-kPageOfPairs);
        return true;
    case Qt::Key_PageDown:
        moves_.step(kPageOfPairs);
        return true;
    case Qt::Key_Home:
        moves_.first();
        return true;
    case Qt::Key_End:
        moves_.last();
        return true;
    default:
        return false;
    }
}

bool PreviewKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ChildAdded) {
        QObject* child = static_cast<QChildEvent*>(event)->child();
        if (child->isWidgetType())
            Watch(*child);
        // The event goes on to its receiver: the filter only observes it.
        return false;
    }
    // The press reaches the widget with the focus first: its filter is this one.
    if (event->type() != QEvent::KeyPress || static_cast<QWidget*>(watched)->window() != &window_)
        return false;
    const auto* press = static_cast<QKeyEvent*>(event);
    // KeypadModifier is not in this mask, so arrows on the numeric keypad move too.
    if (press->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    return Move(press->key());
}
