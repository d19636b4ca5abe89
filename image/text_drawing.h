#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPointF>
#include <QRect>
#include <QString>

// Draws `text` on `image` with the top-left corner of its box at `origin`, in image
// pixels: left-aligned, never wrapped, an LF starting a new line, cut by the image's
// edges and by OverlayTextReach, whatever the image's format. The font's points become pixels at the image's own resolution.
// Text that would fall wholly outside the image, or at a position that is not a
// finite number, draws nothing.
void DrawOverlayText(QImage& image, const QString& text, const QFont& font, QPointF origin,
                     QColor color);

// The pixels of `image` that DrawOverlayText may change for this text, font and
// origin: a box around the text's with room for glyphs that overhang it, cut to the
// image; a glyph reaching further is cut there. Empty where it draws nothing.
QRect OverlayTextReach(const QImage& image, const QString& text, const QFont& font, QPointF origin);
