/*
 * Paints a small landscape photo, then a caption band over its lower part, on a transparent image;
 * AppIcon wraps the same pixels in a QIcon. The coordinates are fixed for a 48-pixel square, so
 * changing kSize alone would not scale the drawing.
 */
#include "app/res/app_icon.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QImage>
#include <QPixmap>

namespace {

constexpr int kSize = 48;

void DrawPhoto(QPainter& painter, const QRectF& frame)
{
    // Drawn back to front: the shadow first, offset so that it shows only below and to the right.
    // NoPen holds for the sun and hills too.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 70));
    painter.drawRoundedRect(frame.translated(1.5, 2), 3, 3);
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(frame, 3, 3);

    const QRectF picture = frame.adjusted(3, 3, -3, -3);
    QLinearGradient sky(picture.topLeft(), picture.bottomLeft());
    sky.setColorAt(0, QColor(66, 135, 245));
    sky.setColorAt(1, QColor(170, 215, 255));
    painter.fillRect(picture, sky);

    painter.setBrush(QColor(255, 214, 64));
    painter.drawEllipse(QPointF(picture.right() - 8, picture.top() + 7), 4.5, 4.5);

    QPainterPath hills(QPointF(picture.left(), picture.bottom() - 9));
    hills.cubicTo(picture.left() + 12, picture.bottom() - 20, picture.left() + 22,
                  picture.bottom() - 4, picture.right(), picture.bottom() - 13);
    hills.lineTo(picture.bottomRight());
    hills.lineTo(picture.bottomLeft());
    hills.closeSubpath();
    painter.setBrush(QColor(72, 160, 72));
    painter.drawPath(hills);
}

// The caption: a dark band holding three word-like strokes.
void DrawCaption(QPainter& painter, const QRectF& band)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(30, 30, 40, 210));
    painter.drawRoundedRect(band, 2, 2);
    painter.setBrush(QColor(255, 255, 255));
    // Centres the 3-pixel strokes: a band from 29 to 40 has its middle at 34.5, so they start at
    // 33.
    const qreal y = band.center().y() - 1.5;
    qreal x = band.left() + 4;
    for (const qreal width : {9.0, 6.0, 11.0}) {
        painter.drawRoundedRect(QRectF(x, y, width, 3), 1.5, 1.5);
        x += width + 3;
    }
}

}  // namespace

QImage AppIconImage()
{
    QImage image(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    DrawPhoto(painter, QRectF(3, 5, 41, 36));
    DrawCaption(painter, QRectF(2, 29, 44, 11));
    // Painting must end before the return, as the painter's destructor runs only after it.
    painter.end();
    return image;
}

QIcon AppIcon()
{
    // QPixmap needs a QGuiApplication; AppIconImage does not.
    return QIcon(QPixmap::fromImage(AppIconImage()));
}
