#include "app/preview_drawing.h"

#include "app/picture_scale.h"
#include "glyphane/pair_preview.h"

#include <QPainter>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <cstring>
#include <vector>

QRect FittedRect(QSize imageSize, QSize boxSize)
{
    if (imageSize.isEmpty() || boxSize.isEmpty())
        return {};
    // A 4000x3000 image in a 640x400 box becomes 533x400, its left edge at 53.
    QRect fitted(QPoint(), imageSize.scaled(boxSize, Qt::KeepAspectRatio));
    fitted.moveCenter(QRect(QPoint(), boxSize).center());
    return fitted;
}

// The picture's resolution is the image's, scaled with its pixels: text in points
// drawn on the picture then takes the size it takes on the image (CaptionPicture).
QImage ScaleToFit(const QImage& image, QSize boxSize)
{
    const PictureScale scale(image.size(), FittedRect(image.size(), boxSize).size());
    QImage picture = scale.ScaleWhole(image);
    if (!picture.isNull()) {
        picture.setDotsPerMeterX(qRound(image.dotsPerMeterX() * double(picture.width()) / image.width()));
        picture.setDotsPerMeterY(qRound(image.dotsPerMeterY() * double(picture.height()) / image.height()));
    }
    return picture;
}

namespace {

// Rows of pixels copied side by side, in bands of this many: a large text's part
// holds tens of millions of pixels, and a copy on one core is mostly the faults of
// pages first written.
constexpr int kRowsPerBand = 256;

// image.copy(part), with the image's resolution, which the text's size follows.
QImage CopyPart(const QImage& image, QRect part)
{
    QImage copy(part.size(), image.format());
    if (copy.isNull())
        return copy;
    copy.setDotsPerMeterX(image.dotsPerMeterX());
    copy.setDotsPerMeterY(image.dotsPerMeterY());
    const qsizetype bytesPerPixel = image.depth() / 8;
    const auto rowBytes = static_cast<std::size_t>(part.width() * bytesPerPixel);
    // Taken once: each call of a QImage's non-const scanLine() counts a detach.
    uchar* const bits = copy.bits();
    const qsizetype bytesPerLine = copy.bytesPerLine();
    std::vector<int> bands;
    for (int top = 0; top < part.height(); top += kRowsPerBand)
        bands.push_back(top);
    QtConcurrent::blockingMap(bands, [&](int top) {
        for (int y = top; y < std::min(top + kRowsPerBand, part.height()); ++y) {
            std::memcpy(bits + y * bytesPerLine, image.constScanLine(part.y() + y) + part.x() * bytesPerPixel,
                        rowBytes);
        }
    });
    return copy;
}

}  // namespace

// The text is drawn over its whole reach at once, as the run draws it: Qt's
// rasteriser does not give a part of large text drawn alone, clipped to that part,
// quite the pixels it has in the whole.
void RedrawTextOver(QImage& part, QRect partRect, const PictureScale& scale, const QImage& image, QRect reach,
                    const std::string& text, const OverlayFields& fields)
{
    const QRect changed = scale.PictureRectOver(reach) & partRect;
    if (changed.isEmpty())
        return;
    const QRect under = scale.ImageRectUnder(changed);
    const QImage captioned = CaptionImagePart(CopyPart(image, under), under.topLeft(), image.size(), text, fields);
    QPainter painter(&part);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(changed.topLeft() - partRect.topLeft(), scale.Scale(captioned, under.topLeft(), changed));
}

QImage DrawPreview(const QImage& image, const QImage& clean, const std::string& text,
                   const OverlayFields& fields)
{
    QImage picture = clean.copy();
    RedrawTextOver(picture, picture.rect(), PictureScale(image.size(), clean.size()), image,
                   CaptionReach(image, text, fields), text, fields);
    return picture;
}
