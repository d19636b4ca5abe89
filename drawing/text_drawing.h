#pragma once

#include "glyphane/overlay_settings.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPointF>
#include <QRect>
#include <QSizeF>
#include <QString>

#include <cstdint>

// The text's box, which x and y place: as wide as the advance of the text's widest
// line, as tall as its lines (each the font's ascent plus descent, the font's
// leading between two), at the font's size in pixels at the image's resolution; a
// line break at the end of the text (a list file's line keeps its own) starts no
// line.
// Its top-left corner is where DrawOverlayText's `origin` puts it; the glyphs' ink
// lies within it but for the side bearings of the first and last letters and for
// glyphs that overhang (accents, italic tails).
QSizeF TextBoxSize(const QImage& image, const QString& text, const QFont& font);

// Draws `text` on `image` with the top-left corner of its box at `origin`, in image
// pixels: never wrapped, an LF starting a new line, each line aligned within the
// box as `lines` says (left, centre or right), cut by the image's
// edges and by OverlayTextReach, whatever the image's format. The font's points become pixels at the image's own resolution.
// Text that would fall wholly outside the image, or at a position that is not a
// finite number, draws nothing. `look` adds its outline, shadow, box and opacity
// (see TextLook); with none of them, the text alone is drawn as it always was.
// An outline wider than a few pixels looks at the run's stop (DecodeStopped(),
// decode_stop.h) as a decode does: false where it was cut short, the text then
// partly drawn (over alpha, not at all).
bool DrawOverlayText(QImage& image, const QString& text, const QFont& font, QPointF origin,
                     QColor color, const TextLook& look = {}, Qt::AlignmentFlag lines = Qt::AlignLeft);

// The pixels of `image` that DrawOverlayText may change for this text, font,
// origin and look: a box around the text's with room for glyphs that overhang it
// and for the look's outline, shadow and box, cut to the image; a glyph reaching
// further is cut there. Empty where it draws nothing.
QRect OverlayTextReach(const QImage& image, const QString& text, const QFont& font, QPointF origin,
                       const TextLook& look = {});

// The memory DrawOverlayText holds besides the image while it draws this text on an
// image of `imageSize` pixels of `image`'s format and resolution (`image` itself may
// be of any size: a pixel stands for the whole, as its header describes it before
// it is decoded). Each buffer is counted at the reach's size, which bounds it: over
// an image with alpha, the premultiplied copies of the reach; with the look, the
// layer of a translucent text, the shadow's mask and a wide outline's distance
// transform, which are held at once. 0 where nothing is drawn.
std::uint64_t OverlayTextMemory(const QImage& image, QSize imageSize, const QString& text, const QFont& font,
                                QPointF origin, const TextLook& look = {});

// OverlayTextReach on an image of `size` pixels at the resolution of `resolution`,
// whose pixels are not at hand.
QRect OverlayTextReachOfSize(const QImage& resolution, QSize size, const QString& text, const QFont& font,
                             QPointF origin, const TextLook& look = {});
