/*
 * Makes the text's font from the settings, bringing a size in percent to points first so that both
 * units pass the same range check, and gives a font's em back in pixels.
 */
#include "drawing/text_font.h"

#include <algorithm>
#include <cmath>

namespace {

std::optional<QFont> FontOfPoints(float points)
{
    // NaN compares false with everything, so only the isfinite test stops it.
    if (!std::isfinite(points) || points <= 0 || points > kLargestTextSize)
        return std::nullopt;
    QFont font(QStringLiteral("Arial"));
    font.setStyleHint(QFont::SansSerif);
    font.setStyle(QFont::StyleNormal);
    font.setWeight(QFont::Normal);
    font.setPointSizeF(points);
    return font;
}

} // namespace

qreal EmPixels(const QImage& image, const QFont& font)
{
    // Qt reports a point size of -1 for a font sized in pixels.
    return font.pointSizeF() > 0 ? font.pointSizeF() * image.logicalDpiY() / 72 : font.pixelSize();
}

std::optional<QFont> TextFont(const OverlaySettings& settings, const QImage& resolution, QSize imageSize)
{
    if (settings.look.sizeUnit == SizeUnit::kPoints)
        return FontOfPoints(settings.textSize);
    // Qt turns points into pixels at the image's whole dots per inch.
    const int dpi = resolution.logicalDpiY();
    if (dpi <= 0)
        return std::nullopt;
    const double emPixels = settings.textSize / 100.0 * std::min(imageSize.width(), imageSize.height());
    // 5 percent of a 4000x3000 image is 150 pixels, 112.5 points at 96 dpi. The cap keeps the cast
    // within float's range yet above the limit, so FontOfPoints still refuses an oversized text
    // rather than shrinking it.
    return FontOfPoints(static_cast<float>(std::min<double>(emPixels * 72 / dpi, kLargestTextSize * 2)));
}
