/*
 * Overrides cursors on construction and restores them on destruction, skipping widgets deleted
 * meanwhile.
 */
#include "app/scoped_window_cursor.h"

ScopedWindowCursor::ScopedWindowCursor(QWidget& window, Qt::CursorShape shape)
{
    QList<QWidget*> widgets = window.findChildren<QWidget*>();
    widgets.prepend(&window);
    for (QWidget* widget : widgets) {
        const bool own = widget->testAttribute(Qt::WA_SetCursor);
        // Children without their own cursor inherit the new one, so they are left alone.
        if (widget->window() != &window || (widget != &window && !own))
            continue;
        // Saved before setCursor, which would replace it.
        kept_.push_back({widget, own ? std::optional<QCursor>(widget->cursor()) : std::nullopt});
        widget->setCursor(shape);
    }
}

ScopedWindowCursor::~ScopedWindowCursor()
{
    for (const Kept& kept : kept_) {
        if (kept.widget.isNull())
            continue;
        if (kept.cursor)
            kept.widget->setCursor(*kept.cursor);
        else
            kept.widget->unsetCursor();
    }
}
