#include "run/overlay_pair.h"

#include "glyphane/output_name.h"
#include "glyphane/utf8_text.h"
#include "image/decode_stop.h"
#include "image/image_loader.h"
#include "image/overlay_font.h"
#include "image/text_anchor.h"
#include "image/text_drawing.h"
#include "platform/files.h"
#include "platform/replacing_file.h"
#include "run/caption_sight.h"
#include "png/png_writer.h"
#include "run/caption_fields.h"
#include "run/kept_jpeg_pair.h"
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

} // namespace

std::optional<FailureReason> MakePairOutputFolder(const ImageTextPair& pair)
{
    if (pair.outputPath.empty())
        return std::nullopt;
    return MakeFolders(QFileInfo(TextFromUtf8(pair.outputPath)).path());
}

ImageTextPair WithFieldsFilled(const ImageTextPair& pair, const OverlayTools& tools, std::string_view format,
                               std::vector<PairNote>& warnings)
{
    if (!tools.settings.look.textFields)
        return pair;
    return WithFieldsFilled(pair, tools, ReadImageFileMetadata(pair.imagePath, format), warnings);
}

ImageTextPair WithFieldsFilled(const ImageTextPair& pair, const OverlayTools& tools, const PhotoMetadata& metadata,
                               std::vector<PairNote>& warnings)
{
    if (!tools.settings.look.textFields)
        return pair;
    const FilledCaption caption = FillPairFields(pair, metadata);
    for (const QString& field : caption.missing)
        warnings.push_back({PairWarning::kFieldMissing, field});
    return {pair.imagePath, caption.text.toStdString(), pair.outputPath};
}

OverlayTools MakeOverlayTools(const OverlaySettings& settings)
{
    std::optional<QFont> font =
        settings.look.sizeUnit == SizeUnit::kPoints ? CreateOverlayFont(settings.textSize) : std::nullopt;
    return {settings, std::move(font), ToQColor(settings.look.textColor), {}};
}

PairImage LoadPairImage(const ImageTextPair& pair)
{
    ImageDecoding decoding = DecodePairImage(pair, nullptr);
    if (!decoding.image)
        return {std::nullopt, std::move(decoding.refusal)};
    return {std::move(decoding.image->pixels), {}};
}

QPointF PairTextOrigin(const QImage& image, const QString& text, const QFont& font, const OverlaySettings& settings,
                       QSize wholeSize)
{
    const QPointF offset(settings.posX, settings.posY);
    if (settings.look.anchor == TextAnchor::kTopLeft)
        return offset;
    return AnchoredTextOrigin(settings.look.anchor, offset, TextBoxSize(image, text, font), QSizeF(wholeSize));
}

std::optional<QFont> PairFont(const OverlayTools& tools, const QImage& image, QSize imageSize)
{
    if (tools.settings.look.sizeUnit == SizeUnit::kPoints)
        return tools.font;
    // Qt turns points into pixels at the image's whole dots per inch.
    const int dpi = image.logicalDpiY();
    if (dpi <= 0)
        return std::nullopt;
    const double emPixels = tools.settings.textSize / 100.0 * std::min(imageSize.width(), imageSize.height());
    return CreateOverlayFont(static_cast<float>(std::min<double>(emPixels * 72 / dpi, kLargestTextSize * 2)));
}

bool DrawPairText(QImage& image, const std::string& text, const OverlayTools& tools)
{
    return DrawPairTextOnPart(image, text, tools, {QPoint(), image.size()});
}

bool DrawPairTextOnPart(QImage& part, const std::string& text, const OverlayTools& tools, const ImagePart& where)
{
    const std::optional<QFont> font = PairFont(tools, part, where.wholeSize);
    if (!font)
        return true;
    const QString line = TextFromUtf8(text);
    const QPointF origin = PairTextOrigin(part, line, *font, tools.settings, where.wholeSize);
    return DrawOverlayText(part, line, *font, origin - QPointF(where.origin), tools.color, tools.settings.look,
                           LinesAlignment(tools.settings.look.anchor));
}

QRect PairTextReach(const QImage& image, const std::string& text, const OverlayTools& tools)
{
    return PairTextReachOfSize(image, image.size(), text, tools);
}

QRect PairTextReachOfSize(const QImage& resolution, QSize imageSize, const std::string& text,
                          const OverlayTools& tools)
{
    const std::optional<QFont> font = PairFont(tools, resolution, imageSize);
    if (!font)
        return {};
    const QString line = TextFromUtf8(text);
    return OverlayTextReachOfSize(resolution, imageSize, line, *font,
                                  PairTextOrigin(resolution, line, *font, tools.settings, imageSize),
                                  tools.settings.look);
}

std::uint64_t PairTextMemory(const ImageHeader& header, const std::string& text, const OverlayTools& tools)
{
    // A pixel of the decoded image's format and resolution stands for the whole.
    const QImage::Format format = header.deep ? (header.alpha ? QImage::Format_RGBA64 : QImage::Format_RGBX64)
                                              : (header.alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    QImage pixel(1, 1, format);
    const QSize dotsPerMeter = header.dotsPerMeter.isEmpty() ? QSize(kDotsPerMeterAt96Dpi, kDotsPerMeterAt96Dpi)
                                                             : header.dotsPerMeter;
    pixel.setDotsPerMeterX(dotsPerMeter.width());
    pixel.setDotsPerMeterY(dotsPerMeter.height());
    const std::optional<QFont> font = PairFont(tools, pixel, header.size);
    if (!font)
        return 0;
    const QString line = TextFromUtf8(text);
    return OverlayTextMemory(pixel, header.size, line, *font, PairTextOrigin(pixel, line, *font, tools.settings, header.size),
                             tools.settings.look);
}

PairResult OverlayPair(const ImageTextPair& pair, const OverlayTools& tools, const SaveThreads& threads)
{
    std::optional<PairWarning> jpegAsPng;
    if (tools.output.keepJpeg) {
        KeptJpeg kept = KeepPairJpeg(pair, tools);
        if (kept.result)
            return std::move(*kept.result);
        jpegAsPng = kept.asPng;
    }
    ImageDecoding decoding = DecodePairImage(pair, tools.stop);
    if (decoding.stopped)
        return {std::nullopt, {}, {}, true};
    if (!decoding.image)
        return {PairFailure::kImageNotReadable, {}, std::move(decoding.refusal)};
    DecodedImage& image = *decoding.image;
    PairResult result;
    // The file's metadata is read once, for the caption's fields and the output's.
    const PhotoMetadata read = ReadImageFileMetadata(pair.imagePath, image.format);
    const ImageTextPair drawn = WithFieldsFilled(pair, tools, read, result.warnings);
    const PairMetadata metadata =
        MetadataOfPair(drawn, read, image.pixels.size(), image.resolutionRecorded, tools.output);
    if (metadata.damagedLeftOut != 0) {
        result.warnings.push_back(PairWarning::kMetadataLeftOut);
        result.blocksLeftOut = metadata.damagedLeftOut;
    }
    for (const PairWarning warning : CaptionWarnings(image.pixels, image.pixels.size(), drawn.text, tools))
        result.warnings.push_back(warning);
    {
        // A wide outline, the longest part of the drawing, looks at the stop as a
        // decode does: a pair stopped while its text is drawn is given up.
        const DecodeStopScope stopScope(tools.stop);
        if (!DrawPairText(image.pixels, drawn.text, tools))
            return {std::nullopt, {}, {}, true};
    }
    if (std::optional<FailureReason> notMade = MakePairOutputFolder(pair))
        return {PairFailure::kOutputNotWritten, {}, std::move(*notMade)};
    Saving saving = SavePng(std::move(image.pixels), OutputNameOf(pair), threads(), metadata.chunks,
                            tools.output.compression);
    switch (saving.committed) {
    case ReplacingFile::Committed::kNot:
        return {PairFailure::kOutputNotWritten, {}, std::move(saving.failure)};
    case ReplacingFile::Committed::kNameNotSynced:
        result.warnings.push_back(PairWarning::kFolderNotSynced);
        break;
    case ReplacingFile::Committed::kDurably:
        break;
    }
    if (jpegAsPng)
        result.warnings.push_back(*jpegAsPng);
    return result;
}

void AddWarnings(std::vector<WarnedPair>& warned, std::size_t number, const ImageTextPair& pair,
                 const PairResult& result)
{
    for (const PairNote& note : result.warnings)
        warned.push_back({number, pair, note.warning, BlocksOfWarning(result, note.warning), result.jpegOutput, note.field});
}
