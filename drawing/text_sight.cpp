#include "drawing/text_sight.h"

#include "drawing/text_font.h"

#include <QFontMetricsF>
#include <QRectF>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {

// Ink that crosses an edge by less than this is the anti-aliased fringe of its
// last pixel: nothing the eye misses.
constexpr qreal kLostInk = 0.5;

// Qt's text engine keeps a font's ascent in a fixed-point number that overflows
// once it reaches 16384 pixels (an em of about 18,100 pixels with Liberation Sans):
// its ascent and line height come back negative or tiny, and it then draws
// nothing at all, not even a clipped part. A font's lines are at least half an em
// tall and at most a few.
bool MetricsHold(const QFontMetricsF& metrics, qreal em)
{
    return metrics.ascent() > 0 && metrics.height() >= em / 2 && metrics.height() <= 4 * em;
}

// The letters' ink of each line as drawText lays them out: a line's baseline one
// ascent below its top, the next line a line spacing lower, and each line, where
// there are several, moved within the widest to its centre or its right as
// `lines` aligns them.
QRectF InkOfLines(const QFontMetricsF& metrics, const QString& text, QPointF origin, Qt::AlignmentFlag lines)
{
    const QStringList written = text.split(QLatin1Char('\n'));
    qreal widest = 0;
    for (const QString& line : written)
        widest = std::max(widest, metrics.horizontalAdvance(line));
    const qreal share = written.size() < 2 ? 0 : lines == Qt::AlignHCenter ? 0.5 : lines == Qt::AlignRight ? 1 : 0;
    QRectF ink;
    qreal top = origin.y();
    for (const QString& line : written) {
        const QRectF lineInk = metrics.tightBoundingRect(line);
        const qreal left = origin.x() + (widest - metrics.horizontalAdvance(line)) * share;
        if (!line.trimmed().isEmpty() && lineInk.isValid() && !lineInk.isEmpty())
            ink |= lineInk.translated(left, top + metrics.ascent());
        top += metrics.lineSpacing();
    }
    return ink;
}

}  // namespace

QRectF TextInk(const QImage& image, const QString& text, const QFont& font, QPointF origin, Qt::AlignmentFlag lines)
{
    const QFontMetricsF metrics(font, &image);
    if (!MetricsHold(metrics, EmPixels(image, font)) || !std::isfinite(origin.x()) || !std::isfinite(origin.y()))
        return {};
    return InkOfLines(metrics, text, origin, lines);
}

TextSight SightOfText(const QImage& image, QSize imageSize, const QString& text, const QFont& font, QPointF origin,
                      Qt::AlignmentFlag lines)
{
    if (text.trimmed().isEmpty())
        return {};
    const QFontMetricsF metrics(font, &image);
    const qreal em = EmPixels(image, font);
    if (!MetricsHold(metrics, em))
        return {em < 1 ? TextSight::Seen::kTooSmall : TextSight::Seen::kTooLarge, {}};
    if (!std::isfinite(origin.x()) || !std::isfinite(origin.y()))
        return {TextSight::Seen::kOutside, {}};
    const QRectF ink = InkOfLines(metrics, text, origin, lines);
    if (ink.isEmpty())
        return {};
    const QRectF picture(0, 0, imageSize.width(), imageSize.height());
    const QRectF seen = ink & picture;
    if (seen.width() < kLostInk || seen.height() < kLostInk)
        return {TextSight::Seen::kOutside, {}};
    Qt::Edges cutBy;
    cutBy.setFlag(Qt::LeftEdge, ink.left() < -kLostInk);
    cutBy.setFlag(Qt::TopEdge, ink.top() < -kLostInk);
    cutBy.setFlag(Qt::RightEdge, ink.right() > picture.right() + kLostInk);
    cutBy.setFlag(Qt::BottomEdge, ink.bottom() > picture.bottom() + kLostInk);
    if (cutBy == Qt::Edges())
        return {};
    return {TextSight::Seen::kCut, cutBy};
}
