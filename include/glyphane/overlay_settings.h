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

// The settings of the text as a front end holds them, in one value: the texts of the
// window's fields (or of glyphane-batch's options), taken as they stand, and the
// colour. A run reads them once, when it starts (ParseOverlaySettings).
//
// The members' initialisers are the settings both front ends start from: the
// window's fields at start and glyphane-batch's defaults. A new setting of the text
// is a member here with its initialiser, read by ParseOverlaySettings and drawn by
// the drawing; the front end that offers it fills it in. Fill a value by member
// name (OverlayFields{.textSizeText = "12"}), so that a member left out keeps its
// default.
struct OverlayFields {
    QString posXText = QStringLiteral("10");
    QString posYText = QStringLiteral("10");
    QString textSizeText = QStringLiteral("8");
    ColorRef textColor = MakeColorRef(170, 170, 170);

    friend bool operator==(const OverlayFields&, const OverlayFields&) = default;
};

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
OverlaySettings ParseOverlaySettings(const OverlayFields& fields);
