/*
 * Draws, measures and checks a pair's caption for previews, handing the work to the drawing and
 * run functions and keeping nothing between calls. The typed fields are parsed anew with
 * ParseOverlaySettings wherever settings are needed. A caption can go on the full image, on a part
 * of it or on a reduced picture, and these differ in how they relate what is drawn on to the
 * image's size. None of them calls CaptionAsDrawn, so a caller that wants the text's fields filled
 * does that first and passes on the result.
 */
#include "glyphane/pair_preview.h"

#include "drawing/text_anchor.h"
#include "drawing/text_font.h"
#include "glyphane/utf8_text.h"
#include "image/image_format.h"
#include "image/sketch.h"
#include "run/caption_fields.h"
#include "run/caption_sight.h"
#include "run/kept_jpeg_pair.h"
#include "run/overlay_pair.h"

#include <QFile>
#include <QFontMetricsF>

#include <utility>

// Each of these makes its font at each call (TextFont), on the thread that asks:
// previews draw off the UI thread.
QImage CaptionPairImage(QImage image, const std::string& text, const OverlayFields& fields)
{
    // Read before the move: the order in which arguments are evaluated is not fixed, and a
    // moved-from image has no size left to give.
    const QSize size = image.size();
    return CaptionImagePart(std::move(image), QPoint(), size, text, fields);
}

std::optional<QImage> LoadKeptJpegImage(const ImageTextPair& pair, const OverlayFields& fields,
                                        const OutputOptions& output)
{
    if (!output.keepJpeg)
        return std::nullopt;
    return KeptJpegImage(pair, {ParseOverlaySettings(fields), output});
}

QRect CaptionReach(const QImage& image, const std::string& text, const OverlayFields& fields)
{
    return PairTextReach(image, text, ParseOverlaySettings(fields));
}

std::vector<PairWarning> PairCaptionWarnings(const QImage& image, const std::string& text,
                                             const OverlayFields& fields)
{
    return CaptionWarnings(image, image.size(), text, ParseOverlaySettings(fields));
}

QRectF CaptionInk(const QImage& image, const std::string& text, const OverlayFields& fields)
{
    return PairTextInk(image, text, ParseOverlaySettings(fields));
}

qreal CaptionLineHeight(const QImage& image, const OverlayFields& fields)
{
    // The metrics are taken with the image as paint device, so the height follows its resolution;
    // without a font it is 0.
    const std::optional<QFont> font = TextFont(ParseOverlaySettings(fields), image, image.size());
    return font ? QFontMetricsF(*font, &image).height() : 0;
}

QPoint OffsetPlacingAnchorAt(TextAnchor anchor, QPoint pixel, QSize imageSize)
{
    return AnchorOffsetAt(anchor, pixel, imageSize);
}

QImage CaptionImagePart(QImage part, QPoint partOrigin, QSize imageSize, const std::string& text,
                        const OverlayFields& fields)
{
    // The settings still refer to the whole image: the origin and full size passed along say where
    // the part lies in it.
    DrawPairTextOnPart(part, text, ParseOverlaySettings(fields), {partOrigin, imageSize});
    return part;
}

QImage CaptionPicture(QImage picture, QSize imageSize, const std::string& text, const OverlayFields& fields)
{
    // An empty size would make the ratios below divide by zero.
    if (imageSize.isEmpty() || picture.isNull())
        return picture;
    OverlaySettings settings = ParseOverlaySettings(fields);
    // Image lengths become picture lengths: for a 4000 × 3000 image shown at 1000 × 750, a posX of
    // 200 becomes 50 and an outline of 8 becomes 2. The outline has one width and follows the
    // horizontal ratio.
    settings.posX *= static_cast<float>(picture.width()) / static_cast<float>(imageSize.width());
    settings.posY *= static_cast<float>(picture.height()) / static_cast<float>(imageSize.height());
    settings.look.outlineWidth *= static_cast<float>(picture.width()) / static_cast<float>(imageSize.width());
    DrawPairText(picture, text, settings);
    return picture;
}

std::optional<QImage> LoadPairSketch(const ImageTextPair& pair, QSize box)
{
    if (pair.imagePath.empty())
        return std::nullopt;
    return LoadSketch(TextFromUtf8(pair.imagePath), box);
}

namespace {

// The format the run's decoder takes the file for (DecodeImageFile asks the same
// recognisers), so that the preview reads its metadata as the run does; none where
// it cannot be opened or no reader knows it.
const char* DecodersFormat(const std::string& imagePath)
{
    QFile file(TextFromUtf8(imagePath));
    if (imagePath.empty() || !file.open(QIODevice::ReadOnly))
        return "";
    // Peeked, not read, so that FindImageFormat gets the file still at its start.
    const ImageFormat* format = FindImageFormat(file, file.peek(kFileStartBytes));
    return format != nullptr ? format->name : "";
}

} // namespace

std::string CaptionAsDrawn(const ImageTextPair& pair, std::size_t number, std::size_t total,
                           const OverlayFields& fields)
{
    // One unknown field leaves the whole text as typed, known fields included, and the image is
    // then not opened.
    if (!fields.look.textFields || UnknownField(TextFromUtf8(pair.text)))
        return pair.text;
    // The list's fields are filled first, in a copy, and the pair's own are then looked for in
    // that result.
    ImageTextPair numbered = pair;
    numbered.text = FillListFields(TextFromUtf8(pair.text), number, total).toStdString();
    return FillPairFields(numbered, DecodersFormat(pair.imagePath)).text.toStdString();
}
