/*
 * Prints Qt values in gtest failures through overloads found by argument-dependent lookup, so they
 * must stay in the global namespace beside Qt's types.
 */
#pragma once

#include <QRect>
#include <QString>
#include <QStringList>

#include <ostream>

// Readable Qt strings in gtest's failure messages.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

// Items go unquoted: {"a, b"} and {"a", "b"} both print [a, b].
inline void PrintTo(const QStringList& texts, std::ostream* out)
{
    *out << '[' << texts.join(QStringLiteral(", ")).toStdString() << ']';
}

// Size comes first: QRect(1, 2, 30, 40) prints 30×40 at 1, 2.
inline void PrintTo(const QRect& rect, std::ostream* out)
{
    *out << rect.width() << "×" << rect.height() << " at " << rect.x() << ", " << rect.y();
}

inline void PrintTo(const QPoint& point, std::ostream* out)
{
    *out << '(' << point.x() << ", " << point.y() << ')';
}
