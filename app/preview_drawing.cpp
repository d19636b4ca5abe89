#include "app/preview_drawing.h"

#include "glyphane/pair_preview.h"

#include <QColorSpace>

#include <cstring>
#include <utility>

namespace {

QImage CopyOnto(QImage canvas, const QImage& image)
{
    if (canvas.size() != image.size() || canvas.format() != image.format()
        || canvas.bytesPerLine() != image.bytesPerLine())
        return image.copy();
    std::memcpy(canvas.bits(), image.constBits(), static_cast<std::size_t>(image.sizeInBytes()));
    canvas.setDotsPerMeterX(image.dotsPerMeterX());
    canvas.setDotsPerMeterY(image.dotsPerMeterY());
    canvas.setColorSpace(image.colorSpace());
    return canvas;
}

}  // namespace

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
    const QSize size = FittedRect(image.size(), boxSize).size();
    if (size.isEmpty())
        return {};
    // Scaled before it is converted: the conversion then has few pixels to do.
    return image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

PreviewDrawing DrawPreview(const QImage& image, QImage canvas, const std::string& text,
                           const PreviewSettings& settings, QSize box)
{
    QImage captioned = CaptionPairImage(CopyOnto(std::move(canvas), image), text, settings.posXText,
                                        settings.posYText, settings.textSizeText, settings.textColor);
    QImage shown = ScaleToFit(captioned, box);
    return {std::move(shown), std::move(captioned)};
}
