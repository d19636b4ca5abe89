#include "app/preview_drawing.h"

#include "app/preview_picture.h"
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

PreviewDrawing DrawPreview(const QImage& image, QImage canvas, const std::string& text,
                           const PreviewSettings& settings, QSize box)
{
    QImage captioned = CaptionPairImage(CopyOnto(std::move(canvas), image), text, settings.posXText,
                                        settings.posYText, settings.textSizeText, settings.textColor);
    QImage shown = ScaleToFit(captioned, box);
    return {std::move(shown), std::move(captioned)};
}
