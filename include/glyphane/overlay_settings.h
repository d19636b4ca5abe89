#pragma once

#include <QColor>
#include <QString>

#include <array>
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
// drawing/text_drawing.h) has the same point of its own there: with kBottomRight,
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

// The nine anchors with the names the front ends give them, in reading order, row
// by row: glyphane-batch's --anchor values and the window's words.
struct AnchorName {
    TextAnchor anchor;
    const char* option;  // "top-left"
    const char* words;   // "haut à gauche"
};

inline constexpr std::array<AnchorName, 9> kAnchorNames = {{
    {TextAnchor::kTopLeft, "top-left", "haut à gauche"},
    {TextAnchor::kTop, "top", "haut"},
    {TextAnchor::kTopRight, "top-right", "haut à droite"},
    {TextAnchor::kLeft, "left", "gauche"},
    {TextAnchor::kCenter, "center", "centre"},
    {TextAnchor::kRight, "right", "droite"},
    {TextAnchor::kBottomLeft, "bottom-left", "bas à gauche"},
    {TextAnchor::kBottom, "bottom", "bas"},
    {TextAnchor::kBottomRight, "bottom-right", "bas à droite"},
}};

constexpr const AnchorName& NameOfAnchor(TextAnchor anchor)
{
    for (const AnchorName& name : kAnchorNames) {
        if (name.anchor == anchor)
            return name;
    }
    return kAnchorNames.front();
}

// An outline wider than this many pixels would hide the picture under its letters.
inline constexpr float kWidestOutline = 1000;

// Opacities run from 0 (not seen) to this, in percent.
inline constexpr int kFullOpacity = 100;

// Everything of the text that a run takes as the front end gives it, with no number
// to read from a field: its colour and anchor, what its size counts, and how it
// stands out from the picture. Copied whole from the front end's fields to the run's
// settings, so that a member added here reaches the drawing with nothing else to
// change.
//
// Each way of standing out is off by default, and with none on the text is drawn
// exactly as it always was. The sizes that are not given follow the text's em, so
// that the look is the same whatever the image's size:
// - the outline goes `outlineWidth` pixels out from the letters' edges, with round
//   corners, as image editors stroke text;
// - the shadow is the text as drawn (outline included), black at 70 %, moved a
//   twelfth of an em right and down and blurred over an eighth of an em;
// - the box is a rectangle of `boxColor` and `boxAlpha` behind the text: the text's
//   box grown on every side by a sixth of an em, and by the outline's width;
// - `opacity` is that of the text with its outline and shadow, as one layer over
//   the picture (the box keeps its own alpha).
struct TextLook {
    ColorRef textColor = MakeColorRef(170, 170, 170);
    TextAnchor anchor = TextAnchor::kTopLeft;
    SizeUnit sizeUnit = SizeUnit::kPoints;
    float outlineWidth = 0;       // pixels, up to kWidestOutline; 0: no outline
    ColorRef outlineColor = 0;    // black
    bool shadow = false;
    bool box = false;
    ColorRef boxColor = 0;
    std::uint8_t boxAlpha = 255;  // 255: opaque
    int opacity = kFullOpacity;   // percent, 0 to kFullOpacity
    // The texts' fields ({date}, {auteur}: caption_fields.h) are filled from each
    // photograph; off, a text is drawn as it stands, braces and all.
    bool textFields = false;

    friend bool operator==(const TextLook&, const TextLook&) = default;
};

// The settings of the text as a front end holds them, in one value: the texts of the
// window's fields (or of glyphane-batch's options), taken as they stand, and the
// look. A run reads them once, when it starts (ParseOverlaySettings).
//
// The members' initialisers are the settings both front ends start from: the
// window's fields at start and glyphane-batch's defaults. A new setting that is not
// a number typed in a field is a member of TextLook; fill a value by member name
// (OverlayFields{.textSizeText = "12"}), so that a member left out keeps its
// default.
struct OverlayFields {
    QString posXText = QStringLiteral("10");
    QString posYText = QStringLiteral("10");
    QString textSizeText = QStringLiteral("8");
    TextLook look;

    friend bool operator==(const OverlayFields&, const OverlayFields&) = default;
};

// The fields' numbers as read, and their look as it stands.
struct OverlaySettings {
    float posX = 0;      // pixels from the anchor, toward the image's inside
    float posY = 0;
    float textSize = 0;  // em size in `look.sizeUnit`
    TextLook look;
};

// Reads each text as a decimal number the way C's strtod does in the "C" locale,
// whatever the user's locale: leading white space skipped, the number read as far
// as it goes, the rest ignored; a text that does not begin with a number gives 0.
// So "12,5" gives 12. Never fails; no range is imposed. The other settings are
// taken as they are.
OverlaySettings ParseOverlaySettings(const OverlayFields& fields);
