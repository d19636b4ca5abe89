/*
 * Checks the size before building the font all text shares.
 */
#include "image/overlay_font.h"

#include <cmath>

std::optional<QFont> CreateOverlayFont(float textSize)
{
    // NaN passes both comparisons; only isfinite stops it.
    if (!std::isfinite(textSize) || textSize <= 0 || textSize > kLargestTextSize)
        return std::nullopt;
    QFont font(QStringLiteral("Arial"));
    font.setStyleHint(QFont::SansSerif);
    font.setStyle(QFont::StyleNormal);
    font.setWeight(QFont::Normal);
    font.setPointSizeF(textSize);
    return font;
}
