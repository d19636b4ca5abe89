/*
 * Writes Qt values and a run's failures and warnings as text to the stream gtest hands over,
 * inline so that several test sources may include it.
 */
#pragma once

#include "glyphane/failure_reason.h"
#include "glyphane/run_outcome.h"

#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

#include <ostream>

// Readable values in gtest's failure messages, rather than dumps of their bytes.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

// The items carry no quotes, unlike a lone QString: "a" and "b" print as [a, b], an empty list as
// [].
inline void PrintTo(const QStringList& texts, std::ostream* out)
{
    *out << '[' << texts.join(QStringLiteral(", ")).toStdString() << ']';
}

inline void PrintTo(const QPoint& point, std::ostream* out)
{
    *out << '(' << point.x() << ", " << point.y() << ')';
}

// Size first, then the top-left corner: QRect(10, 20, 300, 40) prints as 300×40 at 10, 20.
inline void PrintTo(const QRect& rect, std::ostream* out)
{
    *out << rect.width() << "×" << rect.height() << " at " << rect.x() << ", " << rect.y();
}

// In the user's words, which name the cause and its figures.
inline void PrintTo(const FailureReason& reason, std::ostream* out)
{
    *out << "(" << DescribeReason(reason).toStdString() << ")";
}

// Every value but kImageNotReadable takes the second text, so a new enumerator needs its own case
// here.
inline void PrintTo(PairFailure failure, std::ostream* out)
{
    *out << (failure == PairFailure::kImageNotReadable ? "image illisible" : "fichier non écrit");
}

inline void PrintTo(const FailedPair& failed, std::ostream* out)
{
    *out << "paire " << failed.pairNumber << " : " << DescribeFailure(failed).toStdString();
}

inline void PrintTo(const WarnedPair& warned, std::ostream* out)
{
    *out << "paire " << warned.pairNumber << " : " << DescribeWarning(warned).toStdString();
}
