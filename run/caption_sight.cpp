#include "run/caption_sight.h"

#include "glyphane/utf8_text.h"
#include "image/text_anchor.h"
#include "image/text_sight.h"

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

QRectF PairTextInk(const QImage& image, const std::string& text, const OverlayTools& tools)
{
    const std::optional<QFont> font = PairFont(tools, image, image.size());
    if (!font)
        return {};
    const QString line = TextFromUtf8(text);
    return TextInk(image, line, *font, PairTextOrigin(image, line, *font, tools.settings, image.size()),
                   LinesAlignment(tools.settings.look.anchor));
}

std::vector<PairWarning> CaptionWarnings(const QImage& image, QSize wholeSize, const std::string& text,
                                         const OverlayTools& tools)
{
    const QString line = TextFromUtf8(text);
    if (line.trimmed().isEmpty())
        return {};
    const std::optional<QFont> font = PairFont(tools, image, wholeSize);
    if (!font)
        return {tools.settings.textSize > 0 ? PairWarning::kTextTooLarge : PairWarning::kTextTooSmall};
    const QPointF origin = PairTextOrigin(image, line, *font, tools.settings, wholeSize);
    return WarningsOfSight(SightOfText(image, wholeSize, line, *font, origin, LinesAlignment(tools.settings.look.anchor)));
}
