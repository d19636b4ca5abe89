#pragma once

#include <QString>

#include <cstdint>

// A colour as the window's colour button holds it: red in bits 0-7, green in bits
// 8-15, blue in bits 16-23, the rest zero.
using ColorRef = std::uint32_t;

constexpr ColorRef MakeColorRef(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    return ColorRef{red} | ColorRef{green} << 8 | ColorRef{blue} << 16;
}

struct OverlaySettings {
    float posX = 0;      // pixels from the image's left edge
    float posY = 0;      // pixels from the image's top edge
    float textSize = 0;  // em size in points; the pixel size follows each image's resolution
    ColorRef textColor = 0;
};

// Reads each text as a decimal number the way C's strtod does in the "C" locale,
// whatever the user's locale: leading white space skipped, the number read as far
// as it goes, the rest ignored; a text that does not begin with a number gives 0.
// So "12,5" gives 12. Never fails; no range is imposed.
OverlaySettings ParseOverlaySettings(const QString& posXText, const QString& posYText,
                                     const QString& textSizeText, ColorRef textColor);
