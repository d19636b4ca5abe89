#pragma once

#include <Qt>

// While it lives, the application's cursor has `shape` over all its windows.
// Nested ones stack: the innermost shape shows, and each restores the one before.
class ScopedCursor {
public:
    explicit ScopedCursor(Qt::CursorShape shape);
    ~ScopedCursor();

    ScopedCursor(const ScopedCursor&) = delete;
    ScopedCursor& operator=(const ScopedCursor&) = delete;
};
