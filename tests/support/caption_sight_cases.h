#pragma once

#include "glyphane/overlay_settings.h"
#include "glyphane/run_outcome.h"

#include <cstring>
#include <ostream>
#include <vector>

// Captions on a picture of kSightPictureSize, each as x, y, size and anchor texts
// the way glyphane-batch's options and the window's fields give them, and the
// warnings the run gives of it. With Liberation Sans at 96 dpi, 8 points is an em of
// 10.7 pixels: « Texte » is about 31 pixels wide, its capitals 7.7 pixels tall from
// a baseline 9.7 pixels below the box's top, the next line's 12.3 pixels lower. A
// text of several lines cannot stand in a list file: the run and glyphane-batch
// are given it as --caption gives it.
struct SightCase {
    const char* name;
    const char* text;
    const char* x;
    const char* y;
    const char* size;  // a trailing % makes it a share of the shorter side
    const char* anchor;  // glyphane-batch's name for it
    TextAnchor textAnchor;
    std::vector<PairWarning> warnings;
};

inline constexpr int kSightPictureWidth = 200;
inline constexpr int kSightPictureHeight = 100;

inline const SightCase kSightCases[] = {
    {"WhollyInside", "Texte", "10", "10", "8", "top-left", TextAnchor::kTopLeft, {}},
    {"WhollyInsideFromTheBottomRight", "Texte", "4", "4", "12%", "bottom-right", TextAnchor::kBottomRight, {}},
    {"TouchingTheEdges", "Texte", "0", "0", "8", "top-left", TextAnchor::kTopLeft, {}},
    {"OnlySpacesOffThePicture", "   ", "1000", "1000", "8", "top-left", TextAnchor::kTopLeft, {}},
    {"SizeZero", "Texte", "10", "10", "0", "top-left", TextAnchor::kTopLeft, {PairWarning::kTextTooSmall}},
    {"SizeNegative", "Texte", "10", "10", "-5", "top-left", TextAnchor::kTopLeft, {PairWarning::kTextTooSmall}},
    {"PercentZero", "Texte", "10", "10", "0%", "top-left", TextAnchor::kTopLeft, {PairWarning::kTextTooSmall}},
    {"SizeBelowAPixel", "Texte", "10", "10", "0.05", "top-left", TextAnchor::kTopLeft, {PairWarning::kTextTooSmall}},
    // 13,800 points at 96 dpi is an em of 18,400 pixels, past what Qt draws.
    {"SizePastQtsTextEngine", "Texte", "10", "10", "13800", "top-left", TextAnchor::kTopLeft,
     {PairWarning::kTextTooLarge}},
    {"SizePastTheLargest", "Texte", "10", "10", "30000", "top-left", TextAnchor::kTopLeft,
     {PairWarning::kTextTooLarge}},
    {"PercentPastTheLargest", "Texte", "10", "10", "100000%", "top-left", TextAnchor::kTopLeft,
     {PairWarning::kTextTooLarge}},
    {"OffTheLeftEdge", "Texte", "-60", "10", "8", "top-left", TextAnchor::kTopLeft, {PairWarning::kTextOutside}},
    {"OffTheRightEdge", "Texte", "210", "10", "8", "top-left", TextAnchor::kTopLeft, {PairWarning::kTextOutside}},
    {"OffTheTopEdge", "Texte", "10", "-20", "8", "top-left", TextAnchor::kTopLeft, {PairWarning::kTextOutside}},
    {"OffTheBottomEdge", "Texte", "10", "110", "8", "top-left", TextAnchor::kTopLeft, {PairWarning::kTextOutside}},
    {"OffTheBottomFromTheBottom", "Texte", "10", "-20", "8", "bottom-left", TextAnchor::kBottomLeft,
     {PairWarning::kTextOutside}},
    {"CutByTheLeftEdge", "Texte", "-10", "10", "8", "top-left", TextAnchor::kTopLeft, {PairWarning::kTextCutLeft}},
    {"CutByTheRightEdge", "Texte", "180", "10", "8", "top-left", TextAnchor::kTopLeft, {PairWarning::kTextCutRight}},
    {"CutByTheTopEdge", "Texte", "10", "-5", "8", "top-left", TextAnchor::kTopLeft, {PairWarning::kTextCutTop}},
    {"CutByTheBottomEdge", "Texte", "10", "95", "8", "top-left", TextAnchor::kTopLeft,
     {PairWarning::kTextCutBottom}},
    {"CutByTwoEdgesFromTheBottomRight", "Texte", "-10", "-5", "8", "bottom-right", TextAnchor::kBottomRight,
     {PairWarning::kTextCutRight, PairWarning::kTextCutBottom}},
    // Every line's ink counts: the first line shows whole, the second reaches past
    // the bottom (a caption of several lines, from --caption).
    {"SecondLineCutByTheBottomEdge", "Texte\nTexte", "10", "80", "8", "top-left", TextAnchor::kTopLeft,
     {PairWarning::kTextCutBottom}},
    {"TooLongForThePicture", "Une très longue légende de copyright en bas de la photo", "-5", "10", "8", "top-left",
     TextAnchor::kTopLeft, {PairWarning::kTextCutLeft, PairWarning::kTextCutRight}},
};

inline bool HoldsSeveralLines(const SightCase& row)
{
    return std::strchr(row.text, '\n') != nullptr;
}

inline void PrintTo(const SightCase& row, std::ostream* out)
{
    *out << row.name;
}

inline OverlayFields FieldsOf(const SightCase& row)
{
    const QString size = QString::fromUtf8(row.size);
    const bool percent = size.endsWith(QLatin1Char('%'));
    return {.posXText = QString::fromUtf8(row.x),
            .posYText = QString::fromUtf8(row.y),
            .textSizeText = percent ? size.chopped(1) : size,
            .look = {.anchor = row.textAnchor, .sizeUnit = percent ? SizeUnit::kPercentOfShorterSide : SizeUnit::kPoints}};
}
