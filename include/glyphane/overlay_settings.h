#pragma once

#include <QColor>
#include <QString>

#include <cstdint>

// A colour as the window's colour button holds it: red in bits 0-7, green in bits
// 8-15, blue in bits 16-23, the rest zero.
using ColorRef = std::uint32_t;

constexpr ColorRef MakeColorRef(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    return ColorRef{red} | ColorRef{green} << 8 | ColorRef{blue} << 16;
}

// The colours Qt draws and the colour buttons hold, and back.
inline QColor ToQColor(ColorRef color, int alpha = 255)
{
    return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                  static_cast<int>((color >> 16) & 0xFF), alpha);
}

inline ColorRef ToColorRef(const QColor& color)
{
    return MakeColorRef(static_cast<std::uint8_t>(color.red()), static_cast<std::uint8_t>(color.green()),
                        static_cast<std::uint8_t>(color.blue()));
}

// The nine points of the image that x and y count from, toward the image's inside:
// from a point on the left edge x counts rightwards, from one on the right edge
// leftwards, from one on the top edge y counts downwards, from one on the bottom
// edge upwards; from the middle of the image's width x counts rightwards, from the
// middle of its height y counts downwards. The text's box (see TextBoxSize,
// image/text_drawing.h) has the same point of its own there: with kBottomRight,
// the box's bottom-right corner lies x pixels left of the image's right edge and y
// pixels above its bottom edge; with kCenter, the box's centre lies x pixels right
// of the image's centre and y pixels below it.
enum class TextAnchor {
    kTopLeft,
    kTop,
    kTopRight,
    kLeft,
    kCenter,
    kRight,
    kBottomLeft,
    kBottom,
    kBottomRight,
};

// What the text's size counts.
enum class SizeUnit {
    kPoints,              // points; the pixel size follows each image's resolution
    kPercentOfShorterSide, // the em, in percent of the image's shorter side as drawn on
};

// How the text stands out from the picture; each part is off by default, and with
// none on the text is drawn exactly as it always was. The sizes that are not given
// follow the text's em, so that the look is the same whatever the image's size:
// - the outline goes `outlineWidth` pixels out from the letters' edges, with round
//   corners, as image editors stroke text;
// - the shadow is the text as drawn (outline included), black at 70 %, moved a
//   twelfth of an em right and down and blurred over an eighth of an em;
// - the box is a rectangle of `boxColor` and `boxAlpha` behind the text: the text's
//   box grown on every side by a sixth of an em, and by the outline's width;
// - `opacity` is that of the text with its outline and shadow, as one layer over
//   the picture (the box keeps its own alpha).
struct TextLook {
    float outlineWidth = 0;       // pixels; 0: no outline
    ColorRef outlineColor = 0;    // black
    bool shadow = false;
    bool box = false;
    ColorRef boxColor = 0;
    std::uint8_t boxAlpha = 255;  // 255: opaque
    int opacity = 100;            // percent, 0 to 100

    friend bool operator==(const TextLook&, const TextLook&) = default;
};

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
    TextAnchor anchor = TextAnchor::kTopLeft;
    SizeUnit sizeUnit = SizeUnit::kPoints;
    TextLook look;
    // The texts' fields ({date}, {auteur}: caption_fields.h) are filled from each
    // photograph; off, a text is drawn as it stands, braces and all.
    bool textFields = false;

    friend bool operator==(const OverlayFields&, const OverlayFields&) = default;
};

struct OverlaySettings {
    float posX = 0;      // pixels from the anchor, toward the image's inside
    float posY = 0;
    float textSize = 0;  // em size in `sizeUnit`
    ColorRef textColor = 0;
    TextAnchor anchor = TextAnchor::kTopLeft;
    SizeUnit sizeUnit = SizeUnit::kPoints;
    TextLook look;
    bool textFields = false;
};

// Reads each text as a decimal number the way C's strtod does in the "C" locale,
// whatever the user's locale: leading white space skipped, the number read as far
// as it goes, the rest ignored; a text that does not begin with a number gives 0.
// So "12,5" gives 12. Never fails; no range is imposed. The other settings are
// taken as they are.
OverlaySettings ParseOverlaySettings(const OverlayFields& fields);
