#include "image/text_drawing.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QRgba64>

#include <cmath>

namespace {

constexpr int kTextFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip;

// The box Qt gives is the text's advance and line height; anti-aliased edges,
// overhanging glyphs and accents may reach past it, by less than a line height.
QRectF TextBox(const QImage& image, const QString& text, const QFont& font, QPointF origin)
{
    const QFontMetricsF metrics(font, &image);
    const QRectF box = metrics.boundingRect(QRectF(origin, QSizeF()), kTextFlags, text);
    const qreal margin = metrics.height() + 2;
    return box.adjusted(-margin, -margin, margin, margin);
}

// `clip`, where given, bounds the pixels the text may change.
void PaintText(QImage& target, const QString& text, const QFont& font, QPointF origin, QColor color,
               const QRect& clip = {})
{
    QPainter painter(&target);
    if (!clip.isEmpty())
        painter.setClipRect(clip);
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(QRectF(origin, QSizeF()), kTextFlags, text);
}

// Qt 6.4 blends text onto a non-premultiplied image as if its colour counted
// whatever its alpha (red text over transparent white gets a white fringe), and its
// RGBA64 to RGBA64_Premultiplied conversion multiplies by alpha twice. Drawing on a
// premultiplied copy is source-over compositing, so the text is drawn there, and the
// conversions both ways are Qt's per-pixel ones, which are right at both depths.
struct Pixels8 {
    using Pixel = QRgb;
    static constexpr QImage::Format kDrawn = QImage::Format_ARGB32_Premultiplied;
    static Pixel Premultiply(Pixel pixel) { return qPremultiply(pixel); }
    static Pixel Unpremultiply(Pixel pixel) { return qUnpremultiply(pixel); }
};

struct Pixels16 {
    using Pixel = QRgba64;
    static constexpr QImage::Format kDrawn = QImage::Format_RGBA64_Premultiplied;
    static Pixel Premultiply(Pixel pixel) { return pixel.premultiplied(); }
    static Pixel Unpremultiply(Pixel pixel) { return pixel.unpremultiplied(); }
};

template <typename Pixels>
QImage PremultipliedCopy(const QImage& image, QRect box)
{
    using Pixel = typename Pixels::Pixel;
    QImage copy(box.size(), Pixels::kDrawn);
    // The font turns points into pixels at the image's resolution.
    copy.setDotsPerMeterX(image.dotsPerMeterX());
    copy.setDotsPerMeterY(image.dotsPerMeterY());
    for (int y = 0; y < box.height(); ++y) {
        const auto* from = reinterpret_cast<const Pixel*>(image.constScanLine(box.y() + y)) + box.x();
        auto* to = reinterpret_cast<Pixel*>(copy.scanLine(y));
        for (int x = 0; x < box.width(); ++x)
            to[x] = Pixels::Premultiply(from[x]);
    }
    return copy;
}

// Only the pixels the text changed are written back: a round trip through
// premultiplied values would alter the colour of untouched translucent pixels.
template <typename Pixels>
void WriteBackChanged(const QImage& before, const QImage& after, QImage& image, QRect box)
{
    using Pixel = typename Pixels::Pixel;
    for (int y = 0; y < box.height(); ++y) {
        const auto* old = reinterpret_cast<const Pixel*>(before.constScanLine(y));
        const auto* drawn = reinterpret_cast<const Pixel*>(after.constScanLine(y));
        auto* to = reinterpret_cast<Pixel*>(image.scanLine(box.y() + y)) + box.x();
        for (int x = 0; x < box.width(); ++x) {
            if (drawn[x] != old[x])
                to[x] = Pixels::Unpremultiply(drawn[x]);
        }
    }
}

template <typename Pixels>
void DrawOverAlpha(QImage& image, const QString& text, const QFont& font, QPointF origin,
                   QColor color, QRect box)
{
    const QImage before = PremultipliedCopy<Pixels>(image, box);
    QImage after = before.copy();
    PaintText(after, text, font, origin - QPointF(box.topLeft()), color);
    WriteBackChanged<Pixels>(before, after, image, box);
}

} // namespace

void DrawOverlayText(QImage& image, const QString& text, const QFont& font, QPointF origin,
                     QColor color)
{
    const QRect box = OverlayTextReach(image, text, font, origin);
    if (box.isEmpty())
        return;
    switch (image.format()) {
    case QImage::Format_ARGB32:
        DrawOverAlpha<Pixels8>(image, text, font, origin, color, box);
        return;
    case QImage::Format_RGBA64:
        DrawOverAlpha<Pixels16>(image, text, font, origin, color, box);
        return;
    default: // Opaque pixels: Qt's own blending is source-over already. The reach
             // bounds the text here as the copy's edges bound it over alpha, so that
             // a glyph reaching past it is cut the same for every kind of image, and
             // a preview that redraws the reach alone shows the output's pixels.
        PaintText(image, text, font, origin, color, box);
        return;
    }
}

QRect OverlayTextReach(const QImage& image, const QString& text, const QFont& font, QPointF origin)
{
    if (text.isEmpty() || !std::isfinite(origin.x()) || !std::isfinite(origin.y()))
        return {};
    // Cut to the image before rounding to whole pixels: a far-off position would
    // overflow an int.
    const QRectF reach = TextBox(image, text, font, origin) & QRectF(image.rect());
    if (reach.isEmpty())
        return {};
    return reach.toAlignedRect() & image.rect();
}
