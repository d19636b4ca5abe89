#include "app/preview_picture.h"

#include "app/preview_drawing.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kCheckerSquare = 8;

QBrush CheckerBrush()
{
    QPixmap tile(2 * kCheckerSquare, 2 * kCheckerSquare);
    tile.fill(QColor(204, 204, 204));
    QPainter painter(&tile);
    painter.fillRect(0, 0, kCheckerSquare, kCheckerSquare, Qt::white);
    painter.fillRect(kCheckerSquare, kCheckerSquare, kCheckerSquare, kCheckerSquare, Qt::white);
    return QBrush(tile);
}

// The pixel whose square holds `offset` of `shown` pixels from the picture's corner,
// along one axis, kept within the image.
int PixelAlong(qreal offset, int shown, int image)
{
    const qreal pixel = std::floor(offset * image / shown);
    return static_cast<int>(std::clamp<qreal>(pixel, 0, image - 1));
}

}  // namespace

PreviewPicture::PreviewPicture(QWidget* parent) : QWidget(parent)
{
    setMinimumSize(160, 120);
    setCursor(Qt::CrossCursor);
}

void PreviewPicture::SetPicture(QImage shown, QSize imageSize)
{
    shown_ = std::move(shown);
    imageSize_ = imageSize;
    sketch_ = QImage();
    update();
}

void PreviewPicture::SetSketch(QImage sketch)
{
    shown_ = QImage();
    imageSize_ = QSize();
    sketch_ = std::move(sketch);
    update();
}

void PreviewPicture::Clear()
{
    SetPicture(QImage(), QSize());
}

// Until the picture made for a new size arrives, the old one is stretched to it.
void PreviewPicture::paintEvent(QPaintEvent*)
{
    const QImage& image = shown_.isNull() ? sketch_ : shown_;
    const QRect fitted = FittedRect(shown_.isNull() ? sketch_.size() : imageSize_, size());
    if (image.isNull() || fitted.isEmpty())
        return;
    QPainter painter(this);
    if (image.hasAlphaChannel())
        painter.fillRect(fitted, CheckerBrush());
    painter.drawImage(fitted, image);
}

void PreviewPicture::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    emit Resized();
}

void PreviewPicture::RefusePointing(const QString& why)
{
    refusal_ = why;
    setCursor(why.isEmpty() ? Qt::CrossCursor : Qt::ForbiddenCursor);
    setToolTip(why);
}

void PreviewPicture::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && refusal_.isEmpty())
        PointAt(event->position());
}

// A refused click says why where the user clicked, without waiting for the tooltip;
// on the release, which would hide a tooltip shown on the press.
void PreviewPicture::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && !refusal_.isEmpty())
        QToolTip::showText(event->globalPosition().toPoint(), refusal_, this);
}

void PreviewPicture::mouseMoveEvent(QMouseEvent* event)
{
    if ((event->buttons() & Qt::LeftButton) && refusal_.isEmpty())
        PointAt(event->position());
}

void PreviewPicture::PointAt(QPointF position)
{
    const QRect fitted = FittedRect(imageSize_, size());
    if (shown_.isNull() || fitted.isEmpty())
        return;
    emit PixelPointed({PixelAlong(position.x() - fitted.x(), fitted.width(), imageSize_.width()),
                       PixelAlong(position.y() - fitted.y(), fitted.height(), imageSize_.height())});
}
