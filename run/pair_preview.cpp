#include "glyphane/pair_preview.h"

#include "glyphane/utf8_text.h"
#include "image/sketch.h"
#include "run/overlay_pair.h"

#include <utility>

// A font of its own at each call, as each worker of a run has: copies of a QFont
// share a glyph cache that Qt fills without a lock, and previews draw off the UI
// thread.
QImage CaptionPairImage(QImage image, const std::string& text, const OverlayFields& fields)
{
    const QSize size = image.size();
    return CaptionImagePart(std::move(image), QPoint(), size, text, fields);
}

QRect CaptionReach(const QImage& image, const std::string& text, const OverlayFields& fields)
{
    return PairTextReach(image, text, MakeOverlayTools(ParseOverlaySettings(fields)));
}

QImage CaptionImagePart(QImage part, QPoint partOrigin, QSize imageSize, const std::string& text,
                        const OverlayFields& fields)
{
    DrawPairTextOnPart(part, text, MakeOverlayTools(ParseOverlaySettings(fields)), {partOrigin, imageSize});
    return part;
}

std::optional<QImage> LoadPairSketch(const ImageTextPair& pair, QSize box)
{
    if (pair.imagePath.empty())
        return std::nullopt;
    return LoadSketch(TextFromUtf8(pair.imagePath), box);
}
