#include "app/preview_picture.h"

#include "app/preview_drawing.h"
#include "app/zoom_ladder.h"
#include "glyphane/pair_preview.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QStyle>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kCheckerSquare = 8;
// Shorter text than this, in device pixels, is shown in the loupe too.
constexpr qreal kLegibleTextHeight = 8;
// The loupe's size at most, in the widget's pixels, and its distance from the view's edges.
constexpr QSize kLargestLoupe(360, 120);
constexpr int kLoupeInset = 8;
// Made around the view on each side, as a part of the view's size, so that a short
// pan makes nothing again.
constexpr int kPanMarginDivisor = 4;
constexpr int kWheelStep = 120;
// As Eye of GNOME pans (eog-scroll-view.c): a notch of the wheel moves half its page
// increment, which is half the view, and a scroll bar's arrow 32 screen pixels.
// Qt's own scroll bars would move three of their single steps a notch, which at
// one device pixel a step crosses a photograph in hundreds of notches.
constexpr int kNotchesPerView = 4;
constexpr int kArrowStep = 32;

QBrush CheckerBrush()
{
    QPixmap tile(2 * kCheckerSquare, 2 * kCheckerSquare);
    tile.fill(QColor(204, 204, 204));
    QPainter painter(&tile);
    painter.fillRect(0, 0, kCheckerSquare, kCheckerSquare, Qt::white);
    painter.fillRect(kCheckerSquare, kCheckerSquare, kCheckerSquare, kCheckerSquare, Qt::white);
    return QBrush(tile);
}

QRect ToDevice(QRect logical, qreal ratio)
{
    return {(QPointF(logical.topLeft()) * ratio).toPoint(), (QSizeF(logical.size()) * ratio).toSize()};
}

QRectF ToLogical(QRect device, qreal ratio)
{
    return {QPointF(device.topLeft()) / ratio, QSizeF(device.size()) / ratio};
}

// The start of a run of `length` pixels along an axis of `whole` that shows the ink
// from `inkStart` to `inkEnd`: centred on it where it fits, with a margin; where it
// is longer, its part from `keptEnd` of it, at the loupe's edge, on. Within the axis.
enum class KeptEnd { kStart, kEnd };

int LoupeStart(qreal inkStart, qreal inkEnd, int length, int whole, KeptEnd keptEnd)
{
    const qreal ink = inkEnd - inkStart;
    qreal start = (inkStart + inkEnd - length) / 2;
    if (ink + 2 * kLoupeInset > length)
        start = keptEnd == KeptEnd::kStart ? inkStart - kLoupeInset : inkEnd + kLoupeInset - length;
    return std::clamp(static_cast<int>(std::floor(start)), 0, std::max(0, whole - length));
}

}  // namespace

PreviewPicture::PreviewPicture(QWidget* parent)
    : QWidget(parent), horizontal_(new QScrollBar(Qt::Horizontal, this)), vertical_(new QScrollBar(Qt::Vertical, this))
{
    setMinimumSize(160, 120);
    setCursor(Qt::CrossCursor);
    for (QScrollBar* bar : {horizontal_, vertical_}) {
        bar->hide();
        bar->setCursor(Qt::ArrowCursor);
        connect(bar, &QScrollBar::valueChanged, this, qOverload<>(&QWidget::update));
    }
    horizontal_->setAccessibleName(QStringLiteral("Défilement horizontal"));
    vertical_->setAccessibleName(QStringLiteral("Défilement vertical"));
}

void PreviewPicture::SetPicture(QImage shown, QSize imageSize, CaptionedImage captioned)
{
    const bool otherImage = captioned.image.cacheKey() != captioned_.image.cacheKey();
    // The exact picture follows its stand-in with the same text and settings: the
    // text is not laid out again for it.
    const bool otherText = otherImage || captioned.text != captioned_.text || captioned.fields != captioned_.fields;
    shown_ = std::move(shown);
    imageSize_ = imageSize;
    captioned_ = std::move(captioned);
    if (otherText) {
        reach_ = captioned_.image.isNull() ? QRect()
                                           : CaptionReach(captioned_.image, captioned_.text, captioned_.fields);
        lineHeight_ = reach_.isEmpty() ? 0 : CaptionLineHeight(captioned_.image, captioned_.fields);
        ink_ = reach_.isEmpty() ? QRectF() : CaptionInk(captioned_.image, captioned_.text, captioned_.fields);
    }
    sketch_ = QImage();
    ForgetPixels();
    LayOutScrollBars();
    if (otherImage && zoom_ && !shown_.isNull())
        CentreOn(reach_.isEmpty() ? QRectF(QPointF(), imageSize_).center() : QRectF(reach_).center());
    emit ZoomChanged();
    update();
}

void PreviewPicture::SetSketch(QImage sketch)
{
    SetPicture(QImage(), {}, {});
    sketch_ = std::move(sketch);
}

void PreviewPicture::Clear()
{
    SetPicture(QImage(), {}, {});
}

std::optional<qreal> PreviewPicture::Zoom() const
{
    if (shown_.isNull())
        return std::nullopt;
    return zoom_ ? *zoom_ : PictureOnScreen().width() / qreal(imageSize_.width());
}

void PreviewPicture::ZoomIn()
{
    ZoomInAbout(Viewport().center());
}

// At the ladder's top, or where the fitted picture is larger still, nothing changes.
void PreviewPicture::ZoomInAbout(QPointF position)
{
    const std::optional<qreal> zoom = Zoom();
    if (zoom && ZoomInFrom(*zoom) > *zoom)
        ZoomAbout(ZoomInFrom(*zoom), position);
}

void PreviewPicture::ZoomOut()
{
    ZoomOutAbout(Viewport().center());
}

// Below the ladder's foot, a fitted picture smaller still is shown fitted; below
// both, nothing changes.
void PreviewPicture::ZoomOutAbout(QPointF position)
{
    const std::optional<qreal> zoom = Zoom();
    if (!zoom)
        return;
    const qreal fitted = FittedRect(imageSize_, size()).width() * Ratio() / imageSize_.width();
    const qreal next = ZoomOutFrom(*zoom, fitted);
    if (next < *zoom)
        ZoomAbout(next == fitted ? std::nullopt : std::optional(next), position);
}

void PreviewPicture::Fit()
{
    SetZoom(std::nullopt);
}

void PreviewPicture::ShowActualSize()
{
    if (shown_.isNull())
        return;
    SetZoom(1);
    CentreOn(reach_.isEmpty() ? QRectF(QPointF(), imageSize_).center() : QRectF(reach_).center());
}

void PreviewPicture::ZoomAbout(std::optional<qreal> zoom, QPointF position)
{
    const QRect before = PictureOnScreen();
    const QPointF device = position * Ratio();
    const QPointF imagePoint((device.x() - before.x()) * imageSize_.width() / before.width(),
                             (device.y() - before.y()) * imageSize_.height() / before.height());
    SetZoom(zoom);
    if (!zoom)
        return;
    const QSize after = ZoomedSize();
    horizontal_->setValue(qRound(imagePoint.x() * after.width() / imageSize_.width() - device.x()));
    vertical_->setValue(qRound(imagePoint.y() * after.height() / imageSize_.height() - device.y()));
}

void PreviewPicture::SetZoom(std::optional<qreal> zoom)
{
    zoom_ = zoom;
    ForgetPixels();
    LayOutScrollBars();
    emit ZoomChanged();
    update();
}

void PreviewPicture::CentreOn(QPointF imagePoint)
{
    const QSize picture = ZoomedSize();
    const QRect view = ToDevice(Viewport(), Ratio());
    horizontal_->setValue(qRound(imagePoint.x() * picture.width() / imageSize_.width() - view.width() / 2.0));
    vertical_->setValue(qRound(imagePoint.y() * picture.height() / imageSize_.height() - view.height() / 2.0));
}

qreal PreviewPicture::Ratio() const
{
    return devicePixelRatioF();
}

QRect PreviewPicture::Viewport() const
{
    return rect().adjusted(0, 0, vertical_->isHidden() ? 0 : -vertical_->width(),
                           horizontal_->isHidden() ? 0 : -horizontal_->height());
}

QSize PreviewPicture::ZoomedSize() const
{
    if (!zoom_ || imageSize_.isEmpty())
        return {};
    return {std::max(1, qRound(imageSize_.width() * *zoom_)), std::max(1, qRound(imageSize_.height() * *zoom_))};
}

// Zoomed, a picture narrower than the view is centred in it, a wider one starts where
// the scroll bar says; both in whole device pixels, so that at 100 % each image pixel
// falls on one.
QRect PreviewPicture::PictureOnScreen() const
{
    if (!zoom_)
        return ToDevice(FittedRect(imageSize_, size()), Ratio());
    const QSize picture = ZoomedSize();
    const QRect view = ToDevice(Viewport(), Ratio());
    const int x = picture.width() <= view.width() ? (view.width() - picture.width()) / 2 : -horizontal_->value();
    const int y = picture.height() <= view.height() ? (view.height() - picture.height()) / 2 : -vertical_->value();
    return {QPoint(x, y), picture};
}

void PreviewPicture::LayOutScrollBars()
{
    const QSize picture = shown_.isNull() ? QSize() : ZoomedSize();
    const qreal ratio = Ratio();
    const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    bool across = false;
    bool down = false;
    // A bar that appears narrows the view, which may call for the other bar.
    for (int pass = 0; pass < 2; ++pass) {
        across = picture.width() > (width() - (down ? extent : 0)) * ratio;
        down = picture.height() > (height() - (across ? extent : 0)) * ratio;
    }
    const QRect view = rect().adjusted(0, 0, down ? -extent : 0, across ? -extent : 0);
    horizontal_->setGeometry(0, view.bottom() + 1, view.width(), extent);
    vertical_->setGeometry(view.right() + 1, 0, extent, view.height());
    horizontal_->setVisible(across);
    vertical_->setVisible(down);
    const QRect deviceView = ToDevice(view, ratio);
    horizontal_->setRange(0, std::max(0, picture.width() - deviceView.width()));
    vertical_->setRange(0, std::max(0, picture.height() - deviceView.height()));
    horizontal_->setPageStep(deviceView.width());
    vertical_->setPageStep(deviceView.height());
    for (QScrollBar* bar : {horizontal_, vertical_})
        bar->setSingleStep(qRound(kArrowStep * ratio));
}

void PreviewPicture::ForgetPixels()
{
    zoomedPart_ = QImage();
    zoomedRect_ = QRect();
    loupePixels_ = QImage();
    loupePixelsRect_ = QRect();
}

void PreviewPicture::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (zoom_ && !shown_.isNull())
        PaintZoomed(painter);
    else
        PaintFitted(painter);
    PaintLoupe(painter);
}

// Until the picture made for a new size arrives, the old one is stretched to it.
void PreviewPicture::PaintFitted(QPainter& painter)
{
    const QImage& image = shown_.isNull() ? sketch_ : shown_;
    const QRect fitted = FittedRect(shown_.isNull() ? sketch_.size() : imageSize_, size());
    if (image.isNull() || fitted.isEmpty())
        return;
    if (image.hasAlphaChannel())
        painter.fillRect(fitted, CheckerBrush());
    painter.drawImage(fitted, image);
}

void PreviewPicture::PaintZoomed(QPainter& painter)
{
    const qreal ratio = Ratio();
    const QRect picture = PictureOnScreen();
    const QRect view = ToDevice(Viewport(), ratio);
    const QRect wanted = (picture & view).translated(-picture.topLeft());
    if (wanted.isEmpty())
        return;
    if (captioned_.image.isNull()) {
        painter.setClipRect(Viewport());
        painter.drawImage(ToLogical(picture, ratio), shown_);
        return;
    }
    if (!zoomedRect_.contains(wanted)) {
        const QMargins margin(view.width() / kPanMarginDivisor, view.height() / kPanMarginDivisor,
                              view.width() / kPanMarginDivisor, view.height() / kPanMarginDivisor);
        zoomedRect_ = wanted.marginsAdded(margin) & QRect(QPoint(), picture.size());
        zoomedPart_ = ZoomedPart(captioned_, reach_, picture.size(), zoomedRect_);
        zoomedPart_.setDevicePixelRatio(ratio);
    }
    painter.setClipRect(Viewport());
    if (zoomedPart_.hasAlphaChannel())
        painter.fillRect(ToLogical(wanted.translated(picture.topLeft()), ratio), CheckerBrush());
    painter.drawImage(QPointF(picture.topLeft() + zoomedRect_.topLeft()) / ratio, zoomedPart_);
}

std::optional<PreviewPicture::Loupe> PreviewPicture::ShownLoupe() const
{
    const std::optional<qreal> zoom = Zoom();
    if (!zoom || reach_.isEmpty() || lineHeight_ * *zoom >= kLegibleTextHeight)
        return std::nullopt;
    if (heldLoupe_)
        return heldLoupe_;
    const qreal ratio = Ratio();
    const QRect view = Viewport();
    const QSize logical = kLargestLoupe.boundedTo(QSize(view.width() / 2, view.height() / 3));
    const QSize size = (QSizeF(logical) * ratio).toSize().boundedTo(imageSize_);
    // The line it is there for, centred on its ink; a line longer than the loupe from
    // its start, one taller (a large outline, a loupe made small) with its baseline
    // and what hangs below, rather than a third of it from the top of its reach.
    const QRectF ink = ink_.isEmpty() ? QRectF(reach_) : ink_;
    const QPoint centre = ink.center().toPoint();
    const QRect imageRect(LoupeStart(ink.left(), ink.right(), size.width(), imageSize_.width(), KeptEnd::kStart),
                          LoupeStart(ink.top(), ink.bottom(), size.height(), imageSize_.height(), KeptEnd::kEnd),
                          size.width(), size.height());

    // In the corner farthest from the text as the picture shows it.
    const QRect picture = PictureOnScreen();
    const QPointF text = (QPointF(picture.topLeft()) + QPointF(centre.x() * picture.width() / qreal(imageSize_.width()),
                                                               centre.y() * picture.height() / qreal(imageSize_.height()))) /
                         ratio;
    QRect onScreen(QPoint(), (QSizeF(size) / ratio).toSize());
    onScreen.moveLeft(text.x() < view.center().x() ? view.right() - kLoupeInset - onScreen.width() + 1 : kLoupeInset);
    onScreen.moveTop(text.y() < view.center().y() ? view.bottom() - kLoupeInset - onScreen.height() + 1 : kLoupeInset);
    return Loupe{onScreen, imageRect};
}

void PreviewPicture::PaintLoupe(QPainter& painter)
{
    const std::optional<Loupe> loupe = ShownLoupe();
    if (!loupe)
        return;
    if (loupePixelsRect_ != loupe->imageRect) {
        loupePixelsRect_ = loupe->imageRect;
        loupePixels_ = CaptionedPart(captioned_, loupe->imageRect);
        loupePixels_.setDevicePixelRatio(Ratio());
    }
    painter.setClipping(false);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(loupe->onScreen).adjusted(-0.5, -0.5, 0.5, 0.5));
    if (loupePixels_.hasAlphaChannel())
        painter.fillRect(loupe->onScreen, CheckerBrush());
    painter.drawImage(loupe->onScreen.topLeft(), loupePixels_);
}

void PreviewPicture::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    LayOutScrollBars();
    emit Resized();
    emit ZoomChanged();
}

void PreviewPicture::RefusePointing(const QString& why)
{
    refusal_ = why;
    setToolTip(why);
    if (!panFrom_)
        ShowRestingCursor();
}

void PreviewPicture::ShowRestingCursor()
{
    setCursor(refusal_.isEmpty() ? Qt::CrossCursor : Qt::ForbiddenCursor);
}

void PreviewPicture::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::MiddleButton && zoom_ && !shown_.isNull()) {
        panFrom_ = event->position();
        panValues_ = {horizontal_->value(), vertical_->value()};
        setCursor(Qt::ClosedHandCursor);
    } else if (event->button() == Qt::LeftButton && refusal_.isEmpty()) {
        const std::optional<Loupe> loupe = ShownLoupe();
        if (loupe && loupe->onScreen.contains(event->position().toPoint()))
            heldLoupe_ = loupe;
        PointAt(event->position());
    }
}

// A refused click says why where the user clicked, without waiting for the tooltip;
// on the release, which would hide a tooltip shown on the press.
void PreviewPicture::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::MiddleButton && panFrom_) {
        panFrom_.reset();
        ShowRestingCursor();
    } else if (event->button() == Qt::LeftButton) {
        heldLoupe_.reset();
        update();
        if (!refusal_.isEmpty())
            QToolTip::showText(event->globalPosition().toPoint(), refusal_, this);
    }
}

void PreviewPicture::mouseMoveEvent(QMouseEvent* event)
{
    if (panFrom_) {
        const QPointF moved = (event->position() - *panFrom_) * Ratio();
        horizontal_->setValue(panValues_.x() - qRound(moved.x()));
        vertical_->setValue(panValues_.y() - qRound(moved.y()));
    } else if ((event->buttons() & Qt::LeftButton) && refusal_.isEmpty()) {
        PointAt(event->position());
    }
}

// With Ctrl, each notch zooms a step about the pointer; else the wheel scrolls, across
// with Shift or where the wheel turns sideways.
void PreviewPicture::wheelEvent(QWheelEvent* event)
{
    if (shown_.isNull()) {
        event->ignore();
        return;
    }
    if (event->modifiers() & Qt::ControlModifier) {
        wheelZoom_ += event->angleDelta().y();
        for (; wheelZoom_ >= kWheelStep; wheelZoom_ -= kWheelStep)
            ZoomInAbout(event->position());
        for (; wheelZoom_ <= -kWheelStep; wheelZoom_ += kWheelStep)
            ZoomOutAbout(event->position());
        event->accept();
        return;
    }
    const QPoint angle = event->angleDelta();
    const bool across = (event->modifiers() & Qt::ShiftModifier) || angle.x() != 0;
    QScrollBar* bar = across ? horizontal_ : vertical_;
    // A finer wheel (a touchpad's) moves its share of a notch.
    const int turned = across && angle.x() != 0 ? angle.x() : angle.y();
    const qint64 moved = qint64{turned} * bar->pageStep() / (kWheelStep * kNotchesPerView);
    bar->setValue(static_cast<int>(bar->value() - moved));
    event->accept();
}

void PreviewPicture::PointAt(QPointF position)
{
    if (shown_.isNull())
        return;
    const qreal ratio = Ratio();
    if (heldLoupe_) {
        const QRect& image = heldLoupe_->imageRect;
        const QPointF offset = (position - QPointF(heldLoupe_->onScreen.topLeft())) * ratio;
        emit PixelPointed(image.topLeft() + QPoint(ImagePixelAlong(offset.x(), image.width(), image.width()),
                                                   ImagePixelAlong(offset.y(), image.height(), image.height())));
        return;
    }
    const QRect picture = PictureOnScreen();
    if (picture.isEmpty())
        return;
    const QPointF device = position * ratio;
    emit PixelPointed({ImagePixelAlong(device.x() - picture.x(), picture.width(), imageSize_.width()),
                       ImagePixelAlong(device.y() - picture.y(), picture.height(), imageSize_.height())});
}
