#include "app/preview_drawing.h"

#include "app/picture_scale.h"
#include "glyphane/pair_preview.h"

#include <QPainter>

QRect FittedRect(QSize imageSize, QSize boxSize)
{
    if (imageSize.isEmpty() || boxSize.isEmpty())
        return {};
    QRect fitted(QPoint(), imageSize.scaled(boxSize, Qt::KeepAspectRatio));
    fitted.moveCenter(QRect(QPoint(), boxSize).center());
    return fitted;
}

QImage ScaleToFit(const QImage& image, QSize boxSize)
{
    return PictureScale(image.size(), FittedRect(image.size(), boxSize).size()).ScaleWhole(image);
}

QImage DrawPreview(const QImage& image, const QImage& clean, const std::string& text,
                   const OverlayFields& fields)
{
    QImage picture = clean.copy();
    const PictureScale scale(image.size(), clean.size());
    const QRect changed = scale.PictureRectOver(CaptionReach(image, text, fields));
    if (changed.isEmpty())
        return picture;
    const QRect under = scale.ImageRectUnder(changed);
    const QImage captioned = CaptionImagePart(image.copy(under), under.topLeft(), image.size(), text, fields);
    QPainter painter(&picture);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(changed.topLeft(), scale.Scale(captioned, under.topLeft(), changed));
    return picture;
}
