/*
 * Turns a pair's placed text into the rectangle its ink covers or the warnings about what of it
 * cannot be seen. PlacePairText gives the text, font and origin, which go on to TextInk or
 * SightOfText with the line alignment of the same anchor the drawing uses. CaptionWarnings places
 * the text itself; a caller that has already placed it for drawing goes straight to
 * PlacedTextWarnings, so that both judge one placement.
 */
#include "run/caption_sight.h"

#include "drawing/text_anchor.h"
#include "drawing/text_sight.h"
#include "glyphane/utf8_text.h"

#include <utility>

namespace {

std::vector<PairWarning> WarningsOfSight(const TextSight& sight)
{
    switch (sight.seen) {
    case TextSight::Seen::kWhole:
        return {};
    case TextSight::Seen::kTooSmall:
        return {PairWarning::kTextTooSmall};
    case TextSight::Seen::kTooLarge:
        return {PairWarning::kTextTooLarge};
    case TextSight::Seen::kOutside:
        return {PairWarning::kTextOutside};
    case TextSight::Seen::kCut:
        break;
    }
    // The table's order is the order of the warnings: a text cut by the right and left edges gives
    // kTextCutLeft, then kTextCutRight.
    constexpr std::pair<Qt::Edge, PairWarning> kEdges[] = {{Qt::LeftEdge, PairWarning::kTextCutLeft},
                                                           {Qt::TopEdge, PairWarning::kTextCutTop},
                                                           {Qt::RightEdge, PairWarning::kTextCutRight},
                                                           {Qt::BottomEdge, PairWarning::kTextCutBottom}};
    std::vector<PairWarning> warnings;
    for (const auto& [edge, warning] : kEdges) {
        if (sight.cutBy.testFlag(edge))
            warnings.push_back(warning);
    }
    return warnings;
}

}  // namespace

QRectF PairTextInk(const QImage& image, const std::string& text, const OverlaySettings& settings)
{
    const PlacedText placed = PlacePairText(image, image.size(), text, settings);
    if (!placed.font)
        return {};
    return TextInk(image, placed.text, *placed.font, placed.origin, LinesAlignment(settings.look.anchor));
}

std::vector<PairWarning> CaptionWarnings(const QImage& image, QSize wholeSize, const std::string& text,
                                         const OverlaySettings& settings)
{
    return PlacedTextWarnings(image, wholeSize, PlacePairText(image, wholeSize, text, settings), settings);
}

std::vector<PairWarning> PlacedTextWarnings(const QImage& image, QSize wholeSize, const PlacedText& placed,
                                            const OverlaySettings& settings)
{
    // Tested before the font, so that a blank text gives no warning even at a size without a font.
    if (placed.text.trimmed().isEmpty())
        return {};
    if (!placed.font)
        return {settings.textSize > 0 ? PairWarning::kTextTooLarge : PairWarning::kTextTooSmall};
    return WarningsOfSight(SightOfText(image, wholeSize, placed.text, *placed.font, placed.origin,
                                       LinesAlignment(settings.look.anchor)));
}
