/*
 * Pairs one push on Qt's override-cursor stack with one pop at destruction.
 */
#include "app/scoped_cursor.h"

#include <QCursor>
#include <QGuiApplication>

ScopedCursor::ScopedCursor(Qt::CursorShape shape)
{
    QGuiApplication::setOverrideCursor(QCursor(shape));
}

ScopedCursor::~ScopedCursor()
{
    QGuiApplication::restoreOverrideCursor();
}
