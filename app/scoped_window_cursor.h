#pragma once

#include <QCursor>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

// While it lives, `window` and every widget in it show `shape`, those with a cursor of
// their own (a text field's I-beam) too; other windows, its child windows among
// them, keep theirs. Each widget gets back the cursor it had.
class ScopedWindowCursor {
public:
    ScopedWindowCursor(QWidget& window, Qt::CursorShape shape);
    ~ScopedWindowCursor();

    ScopedWindowCursor(const ScopedWindowCursor&) = delete;
    ScopedWindowCursor& operator=(const ScopedWindowCursor&) = delete;

private:
    struct Kept {
        QPointer<QWidget> widget;
        // None where the widget showed its parent's.
        std::optional<QCursor> cursor;
    };
    std::vector<Kept> kept_;
};
