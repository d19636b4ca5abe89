#include "glyphane/pair_preview.h"

#include "glyphane/utf8_text.h"
#include "image/sketch.h"
#include "image/text_anchor.h"
#include "run/caption_sight.h"
#include "run/kept_jpeg_pair.h"
#include "run/overlay_pair.h"

#include <QFontMetricsF>

#include <utility>

// A font of its own at each call, as each worker of a run has: copies of a QFont
// share a glyph cache that Qt fills without a lock, and previews draw off the UI
// thread.
QImage CaptionPairImage(QImage image, const std::string& text, const OverlayFields& fields)
{
    const QSize size = image.size();
    return CaptionImagePart(std::move(image), QPoint(), size, text, fields);
}

std::optional<QImage> LoadKeptJpegImage(const ImageTextPair& pair, const OverlayFields& fields,
                                        const OutputOptions& output)
{
    if (!output.keepJpeg)
        return std::nullopt;
    OverlayTools tools = MakeOverlayTools(ParseOverlaySettings(fields));
    tools.output = output;
    return KeptJpegImage(pair, tools);
}

QRect CaptionReach(const QImage& image, const std::string& text, const OverlayFields& fields)
{
    return PairTextReach(image, text, MakeOverlayTools(ParseOverlaySettings(fields)));
}

std::vector<PairWarning> PairCaptionWarnings(const QImage& image, const std::string& text,
                                             const OverlayFields& fields)
{
    return CaptionWarnings(image, image.size(), text, MakeOverlayTools(ParseOverlaySettings(fields)));
}

QRectF CaptionInk(const QImage& image, const std::string& text, const OverlayFields& fields)
{
    return PairTextInk(image, text, MakeOverlayTools(ParseOverlaySettings(fields)));
}

qreal CaptionLineHeight(const QImage& image, const OverlayFields& fields)
{
    const std::optional<QFont> font = PairFont(MakeOverlayTools(ParseOverlaySettings(fields)), image, image.size());
    return font ? QFontMetricsF(*font, &image).height() : 0;
}

QPoint OffsetPlacingAnchorAt(TextAnchor anchor, QPoint pixel, QSize imageSize)
{
    return AnchorOffsetAt(anchor, pixel, imageSize);
}

QImage CaptionImagePart(QImage part, QPoint partOrigin, QSize imageSize, const std::string& text,
                        const OverlayFields& fields)
{
    DrawPairTextOnPart(part, text, MakeOverlayTools(ParseOverlaySettings(fields)), {partOrigin, imageSize});
    return part;
}

QImage CaptionPicture(QImage picture, QSize imageSize, const std::string& text, const OverlayFields& fields)
{
    if (imageSize.isEmpty() || picture.isNull())
        return picture;
    OverlaySettings settings = ParseOverlaySettings(fields);
    settings.posX *= static_cast<float>(picture.width()) / static_cast<float>(imageSize.width());
    settings.posY *= static_cast<float>(picture.height()) / static_cast<float>(imageSize.height());
    settings.look.outlineWidth *= static_cast<float>(picture.width()) / static_cast<float>(imageSize.width());
    DrawPairText(picture, text, MakeOverlayTools(settings));
    return picture;
}

std::optional<QImage> LoadPairSketch(const ImageTextPair& pair, QSize box)
{
    if (pair.imagePath.empty())
        return std::nullopt;
    return LoadSketch(TextFromUtf8(pair.imagePath), box);
}
