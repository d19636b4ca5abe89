#include "image/text_drawing.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace {

constexpr int kTextFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip;

// Measured on the image itself, so that the font resolves at the image's resolution.
bool ReachesImage(const QImage& image, const QString& text, const QFont& font, QPointF origin)
{
    if (!std::isfinite(origin.x()) || !std::isfinite(origin.y()))
        return false;
    const QFontMetricsF metrics(font, &image);
    const QRectF box = metrics.boundingRect(QRectF(origin, QSizeF()), kTextFlags, text);
    return box.intersects(QRectF(image.rect()));
}

} // namespace

void DrawOverlayText(QImage& image, const QString& text, const QFont& font, QPointF origin,
                     QColor color)
{
    if (text.isEmpty() || !ReachesImage(image, text, font, origin))
        return;
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(QRectF(origin, QSizeF()), kTextFlags, text);
}
