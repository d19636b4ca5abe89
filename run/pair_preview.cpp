#include "glyphane/pair_preview.h"

#include "glyphane/utf8_text.h"
#include "image/sketch.h"
#include "run/overlay_pair.h"

// A font of its own at each call, as each worker of a run has: copies of a QFont
// share a glyph cache that Qt fills without a lock, and previews draw off the UI
// thread.
QImage CaptionPairImage(QImage image, const std::string& text, const QString& posXText,
                        const QString& posYText, const QString& textSizeText, ColorRef textColor)
{
    DrawPairText(image, text,
                 MakeOverlayTools(ParseOverlaySettings(posXText, posYText, textSizeText, textColor)));
    return image;
}

QRect CaptionReach(const QImage& image, const std::string& text, const QString& posXText,
                   const QString& posYText, const QString& textSizeText)
{
    return PairTextReach(image, text, MakeOverlayTools(ParseOverlaySettings(posXText, posYText, textSizeText, 0)));
}

QImage CaptionImagePart(QImage part, QPoint partOrigin, const std::string& text, const QString& posXText,
                        const QString& posYText, const QString& textSizeText, ColorRef textColor)
{
    DrawPairText(part, text, MakeOverlayTools(ParseOverlaySettings(posXText, posYText, textSizeText, textColor)),
                 partOrigin);
    return part;
}

std::optional<QImage> LoadPairSketch(const ImageTextPair& pair, QSize box)
{
    if (pair.imagePath.empty())
        return std::nullopt;
    return LoadSketch(TextFromUtf8(pair.imagePath), box);
}
