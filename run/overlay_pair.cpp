#include "run/overlay_pair.h"

#include "glyphane/output_name.h"
#include "glyphane/utf8_text.h"
#include "image/image_loader.h"
#include "image/overlay_font.h"
#include "image/text_anchor.h"
#include "image/text_drawing.h"
#include "platform/files.h"
#include "platform/replacing_file.h"
#include "png/png_writer.h"
#include "run/caption_fields.h"
#include "run/pair_metadata.h"

#include <QFileInfo>

#include <algorithm>
#include <utility>

namespace {

// What saving came to: committed or not, and why not.
struct Saving {
    ReplacingFile::Committed committed = ReplacingFile::Committed::kNot;
    FailureReason failure;
};

Saving SavePng(QImage image, const QString& fileName, unsigned threads, const PngMetadata& metadata,
              Compression compression)
{
    ReplacingFile file(fileName);
    const bool written = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)
                         && WritePng(std::move(image), file, threads, metadata, compression);
    const ReplacingFile::Committed committed = written ? file.Commit() : ReplacingFile::Committed::kNot;
    if (committed != ReplacingFile::Committed::kNot)
        return {committed, {}};
    // Where the system said nothing, the writer gave up before writing: Qt could not
    // convert the image, which it says only with an empty image, for want of memory.
    return {committed, file.Failure().value_or(FailureReason{FailureCause::kOutOfMemory})};
}

// The pair's image as the run decodes it, and whether its file records a resolution.
ImageDecoding DecodePairImage(const ImageTextPair& pair, const RunStop* stop)
{
    if (pair.imagePath.empty())
        return {std::nullopt, false, {FailureCause::kNotFound}};
    return DecodeImageToDraw(TextFromUtf8(pair.imagePath), stop);
}

// An output placed in a folder of the user's own lands in folders that may not
// exist yet; one beside its image has its image's.
std::optional<FailureReason> MakeOutputFolder(const ImageTextPair& pair, const QString& outputName)
{
    if (pair.outputPath.empty())
        return std::nullopt;
    return MakeFolders(QFileInfo(outputName).path());
}

// The pair with its text as drawn: its fields filled from the photograph where the
// run fills them, each the photograph lacks a warning.
ImageTextPair WithFieldsFilled(const ImageTextPair& pair, const OverlayTools& tools, PairResult& result)
{
    if (!tools.settings.textFields)
        return pair;
    const FilledCaption caption = FillPairFields(pair);
    for (const QString& field : caption.missing)
        result.warnings.push_back({PairWarning::kFieldMissing, field});
    return {pair.imagePath, caption.text.toStdString(), pair.outputPath};
}

// The top-left of the text's box on the whole image, from x, y and the anchor.
QPointF TextOrigin(const QImage& image, const QString& text, const QFont& font, const OverlaySettings& settings,
                   QSize wholeSize)
{
    const QPointF offset(settings.posX, settings.posY);
    if (settings.anchor == TextAnchor::kTopLeft)
        return offset;
    return AnchoredTextOrigin(settings.anchor, offset, TextBoxSize(image, text, font), QSizeF(wholeSize));
}

} // namespace

OverlayTools MakeOverlayTools(const OverlaySettings& settings)
{
    std::optional<QFont> font =
        settings.sizeUnit == SizeUnit::kPoints ? CreateOverlayFont(settings.textSize) : std::nullopt;
    return {settings, std::move(font), ToQColor(settings.textColor), {}};
}

PairImage LoadPairImage(const ImageTextPair& pair)
{
    ImageDecoding decoding = DecodePairImage(pair, nullptr);
    if (!decoding.image)
        return {std::nullopt, std::move(decoding.refusal)};
    return {std::move(decoding.image->pixels), {}};
}

std::optional<QFont> PairFont(const OverlayTools& tools, const QImage& image, QSize imageSize)
{
    if (tools.settings.sizeUnit == SizeUnit::kPoints)
        return tools.font;
    // Qt turns points into pixels at the image's whole dots per inch.
    const int dpi = image.logicalDpiY();
    if (dpi <= 0)
        return std::nullopt;
    const double emPixels = tools.settings.textSize / 100.0 * std::min(imageSize.width(), imageSize.height());
    return CreateOverlayFont(static_cast<float>(std::min<double>(emPixels * 72 / dpi, kLargestTextSize * 2)));
}

void DrawPairText(QImage& image, const std::string& text, const OverlayTools& tools)
{
    DrawPairTextOnPart(image, text, tools, {QPoint(), image.size()});
}

void DrawPairTextOnPart(QImage& part, const std::string& text, const OverlayTools& tools, const ImagePart& where)
{
    const std::optional<QFont> font = PairFont(tools, part, where.wholeSize);
    if (!font)
        return;
    const QString line = TextFromUtf8(text);
    const QPointF origin = TextOrigin(part, line, *font, tools.settings, where.wholeSize);
    DrawOverlayText(part, line, *font, origin - QPointF(where.origin), tools.color, tools.settings.look,
                    LinesAlignment(tools.settings.anchor));
}

QRect PairTextReach(const QImage& image, const std::string& text, const OverlayTools& tools)
{
    const std::optional<QFont> font = PairFont(tools, image, image.size());
    if (!font)
        return {};
    const QString line = TextFromUtf8(text);
    return OverlayTextReach(image, line, *font, TextOrigin(image, line, *font, tools.settings, image.size()),
                            tools.settings.look);
}

PairResult OverlayPair(const ImageTextPair& pair, const OverlayTools& tools, const SaveThreads& threads)
{
    ImageDecoding decoding = DecodePairImage(pair, tools.stop);
    if (decoding.stopped)
        return {std::nullopt, {}, {}, true};
    if (!decoding.image)
        return {PairFailure::kImageNotReadable, {}, std::move(decoding.refusal)};
    DecodedImage& image = *decoding.image;
    PairResult result;
    const ImageTextPair drawn = WithFieldsFilled(pair, tools, result);
    const PairMetadata metadata =
        MetadataOfPair(drawn, image.pixels.size(), image.resolutionRecorded, tools.output);
    if (metadata.damagedLeftOut)
        result.warnings.push_back(PairWarning::kMetadataLeftOut);
    DrawPairText(image.pixels, drawn.text, tools);
    const QString outputName = OutputNameOf(pair);
    if (std::optional<FailureReason> notMade = MakeOutputFolder(pair, outputName))
        return {PairFailure::kOutputNotWritten, {}, std::move(*notMade)};
    Saving saving = SavePng(std::move(image.pixels), outputName, threads(), metadata.chunks, tools.output.compression);
    switch (saving.committed) {
    case ReplacingFile::Committed::kNot:
        return {PairFailure::kOutputNotWritten, {}, std::move(saving.failure)};
    case ReplacingFile::Committed::kNameNotSynced:
        result.warnings.push_back(PairWarning::kFolderNotSynced);
        break;
    case ReplacingFile::Committed::kDurably:
        break;
    }
    return result;
}

void AddWarnings(std::vector<WarnedPair>& warned, std::size_t number, const ImageTextPair& pair,
                 const PairResult& result)
{
    for (const PairNote& note : result.warnings)
        warned.push_back({number, pair, note.warning, note.field});
}
