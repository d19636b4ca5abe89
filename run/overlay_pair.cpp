/*
 * Takes one pair from its image file to its saved output: decode, fill the caption's fields, place
 * the text, draw it and write a PNG, unless the JPEG path finishes the pair first. OverlayPair
 * runs these steps and returns a failure, a stop, or a success with the warnings gathered on the
 * way. PlacedText links the steps: its text, font and origin, in the whole picture's coordinates,
 * serve the warnings, the reach, the memory estimate and the drawing alike. A placement without a
 * font is a normal case and means that nothing is drawn.
 */
#include "run/overlay_pair.h"

#include "drawing/text_anchor.h"
#include "drawing/text_drawing.h"
#include "drawing/text_font.h"
#include "glyphane/output_name.h"
#include "glyphane/utf8_text.h"
#include "image/decode_stop.h"
#include "image/image_loader.h"
#include "platform/files.h"
#include "platform/replacing_file.h"
#include "png/png_writer.h"
#include "run/caption_fields.h"
#include "run/caption_sight.h"
#include "run/kept_jpeg_pair.h"
#include "run/pair_metadata.h"

#include <QFile>
#include <QFileInfo>

#include <utility>

namespace {

// What saving came to: committed or not, and why not.
struct Saving {
    ReplacingFile::Committed committed = ReplacingFile::Committed::kNot;
    // Filled only with kNot; a committed file leaves it at its default.
    FailureReason failure;
};

Saving SavePng(QImage image, const QString& fileName, unsigned threads, const PngMetadata& metadata,
              Compression compression)
{
    ReplacingFile file(fileName);
    // Commit is reached only when the opening and the whole PNG write have succeeded, so a partial
    // write is not put in the output's place.
    const bool written = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)
                         && WritePng(std::move(image), file, threads, metadata, compression);
    const ReplacingFile::Committed committed = written ? file.Commit() : ReplacingFile::Committed::kNot;
    if (committed != ReplacingFile::Committed::kNot)
        return {committed, {}};
    // Where the system said nothing, the writer gave up before writing: Qt could not
    // convert the image, which it says only with an empty image, for want of memory.
    return {committed, file.Failure().value_or(FailureReason{FailureCause::kOutOfMemory})};
}

// The pair's image as the run decodes it from `file`, and whether its file records a
// resolution.
ImageDecoding DecodeImageOfPair(const ImageTextPair& pair, QFile& file, const RunStop* stop)
{
    // A pair without an image path is refused here, before a file is opened.
    if (pair.imagePath.empty())
        return {std::nullopt, false, {FailureCause::kNotFound}};
    // The file object is the caller's, so that OverlayPair can read the metadata from the very
    // file it decoded.
    file.setFileName(TextFromUtf8(pair.imagePath));
    return DecodeImageFile(file, stop);
}

} // namespace

std::optional<FailureReason> MakePairOutputFolder(const ImageTextPair& pair)
{
    // Without an output path the output lies beside its image, and there is no folder to make.
    if (pair.outputPath.empty())
        return std::nullopt;
    return MakeFolders(QFileInfo(TextFromUtf8(pair.outputPath)).path());
}

ImageTextPair WithFieldsFilled(const ImageTextPair& pair, const OverlaySettings& settings,
                               std::span<const uchar> file, std::string_view format, std::vector<PairNote>& warnings)
{
    // Tested here as well as in the overload below, so that the metadata is not read when the text
    // has no fields to fill.
    if (!settings.look.textFields)
        return pair;
    return WithFieldsFilled(pair, settings, ReadPhotoMetadata(file, format), warnings);
}

ImageTextPair WithFieldsFilled(const ImageTextPair& pair, const OverlaySettings& settings,
                               const PhotoMetadata& metadata, std::vector<PairNote>& warnings)
{
    if (!settings.look.textFields)
        return pair;
    const FilledCaption caption = FillPairFields(pair, metadata);
    // The list holds each field once as written: {auteur} used twice gives one note, while {date}
    // and {date:yyyy} give two.
    for (const QString& field : caption.missing)
        warnings.push_back({PairWarning::kFieldMissing, field});
    return {pair.imagePath, caption.text.toStdString(), pair.outputPath};
}

PairImage LoadPairImage(const ImageTextPair& pair)
{
    QFile file;
    ImageDecoding decoding = DecodeImageOfPair(pair, file, nullptr);
    if (!decoding.image)
        return {std::nullopt, std::move(decoding.refusal)};
    return {std::move(decoding.image->pixels), {}};
}

// The picture's size comes from `wholeSize` alone, so `resolution` may be a mere part of the
// picture, or the single pixel PairTextMemory makes.
PlacedText PlacePairText(const QImage& resolution, QSize wholeSize, const std::string& text,
                         const OverlaySettings& settings)
{
    PlacedText placed{TextFromUtf8(text), TextFont(settings, resolution, wholeSize), {}};
    // The origin stays at (0, 0) here, so callers test the font before they use it.
    if (!placed.font)
        return placed;
    const QPointF offset(settings.posX, settings.posY);
    // From the top left the offset is the origin itself: posX 40 and posY 30 give (40, 30), with
    // no text box to measure. The other anchors need the box's size and the picture's.
    placed.origin = settings.look.anchor == TextAnchor::kTopLeft
                        ? offset
                        : AnchoredTextOrigin(settings.look.anchor, offset,
                                             TextBoxSize(resolution, placed.text, *placed.font), QSizeF(wholeSize));
    return placed;
}

bool DrawPairText(QImage& image, const std::string& text, const OverlaySettings& settings)
{
    return DrawPairTextOnPart(image, text, settings, {QPoint(), image.size()});
}

bool DrawPairTextOnPart(QImage& part, const std::string& text, const OverlaySettings& settings,
                        const ImagePart& where)
{
    return DrawPlacedText(part, PlacePairText(part, where.wholeSize, text, settings), settings, where.origin);
}

bool DrawPlacedText(QImage& part, const PlacedText& placed, const OverlaySettings& settings, QPoint partOrigin)
{
    // Nothing to draw counts as done. False is left for a drawing given up, which OverlayPair
    // reports as a stop.
    if (!placed.font)
        return true;
    // The origin is moved from the whole picture's coordinates into the part's: text at (500, 300)
    // is drawn at (100, 50) on a part that begins at (400, 250). It turns negative where the text
    // begins before the part.
    return DrawOverlayText(part, placed.text, *placed.font, placed.origin - QPointF(partOrigin),
                           ToQColor(settings.look.textColor), settings.look, LinesAlignment(settings.look.anchor));
}

QRect PairTextReach(const QImage& image, const std::string& text, const OverlaySettings& settings)
{
    return PlacedTextReach(image, image.size(), PlacePairText(image, image.size(), text, settings), settings);
}

QRect PlacedTextReach(const QImage& resolution, QSize imageSize, const PlacedText& placed,
                      const OverlaySettings& settings)
{
    // An empty rectangle, since without a font no pixel changes.
    if (!placed.font)
        return {};
    return OverlayTextReachOfSize(resolution, imageSize, placed.text, *placed.font, placed.origin, settings.look);
}

std::uint64_t PairTextMemory(const ImageHeader& header, const std::string& text, const OverlaySettings& settings)
{
    // A pixel of the decoded image's format and resolution stands for the whole.
    const QImage::Format format = header.deep ? (header.alpha ? QImage::Format_RGBA64 : QImage::Format_RGBX64)
                                              : (header.alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    QImage pixel(1, 1, format);
    // isEmpty holds when either side is 0 or less, so a resolution known in one direction only,
    // such as 3000 by 0, also falls back to 96 dpi in both.
    const QSize dotsPerMeter = header.dotsPerMeter.isEmpty() ? QSize(kDotsPerMeterAt96Dpi, kDotsPerMeterAt96Dpi)
                                                             : header.dotsPerMeter;
    pixel.setDotsPerMeterX(dotsPerMeter.width());
    pixel.setDotsPerMeterY(dotsPerMeter.height());
    const PlacedText placed = PlacePairText(pixel, header.size, text, settings);
    if (!placed.font)
        return 0;
    return OverlayTextMemory(pixel, header.size, placed.text, *placed.font, placed.origin, settings.look);
}

PairResult OverlayPair(const ImageTextPair& pair, const RunTools& tools, const SaveThreads& threads)
{
    std::optional<PairWarning> jpegAsPng;
    if (tools.output.keepJpeg) {
        KeptJpeg kept = KeepPairJpeg(pair, tools);
        // A result ends the pair here, whether written, failed or stopped; without one, the pair
        // goes on to the PNG below.
        if (kept.result)
            return std::move(*kept.result);
        jpegAsPng = kept.asPng;
    }
    QFile file;
    ImageDecoding decoding = DecodeImageOfPair(pair, file, tools.stop);
    // Tested before the image, so that a stop is not reported as an unreadable image.
    if (decoding.stopped)
        return {std::nullopt, {}, {}, true};
    if (!decoding.image)
        return {PairFailure::kImageNotReadable, {}, std::move(decoding.refusal)};
    DecodedImage& image = *decoding.image;
    PairResult result;
    // The file's metadata is read once, from the file decoded, for the caption's
    // fields and the output's.
    const PhotoMetadata read = ReadImageFileMetadata(file, image.format);
    // Warnings gather in the order of the steps: missing fields, metadata left out, text not seen,
    // then those of the saving.
    const ImageTextPair drawn = WithFieldsFilled(pair, tools.settings, read, result.warnings);
    // Built from `drawn`, so that it gets the caption with its fields filled, and before the
    // pixels are moved away, since it needs their size.
    const PairMetadata metadata =
        MetadataOfPair(drawn, read, image.pixels.size(), image.resolutionRecorded, tools.output);
    if (metadata.damagedLeftOut != 0) {
        result.warnings.push_back(PairWarning::kMetadataLeftOut);
        result.blocksLeftOut = metadata.damagedLeftOut;
    }
    // The text is placed once, its font made here on the thread that draws it, for
    // its warnings and its drawing both.
    const PlacedText placed = PlacePairText(image.pixels, image.pixels.size(), drawn.text, tools.settings);
    for (const PairWarning warning : PlacedTextWarnings(image.pixels, image.pixels.size(), placed, tools.settings))
        result.warnings.push_back(warning);
    {
        // A wide outline, the longest part of the drawing, looks at the stop as a
        // decode does: a pair stopped while its text is drawn is given up.
        const DecodeStopScope stopScope(tools.stop);
        // The pixels may be half drawn at this point, so the pair ends before a folder is made or
        // a file opened.
        if (!DrawPlacedText(image.pixels, placed, tools.settings, QPoint()))
            return {std::nullopt, {}, {}, true};
    }
    // Made only once there is a finished picture to write, so that an unreadable or stopped pair
    // creates no folder.
    if (std::optional<FailureReason> notMade = MakePairOutputFolder(pair))
        return {PairFailure::kOutputNotWritten, {}, std::move(*notMade)};
    // The pixels are handed over and must not be used after this call. The thread count is asked
    // for only now, as the saving begins, and not when the pair starts.
    Saving saving = SavePng(std::move(image.pixels), OutputNameOf(pair), threads(), metadata.chunks,
                            tools.output.compression);
    switch (saving.committed) {
    case ReplacingFile::Committed::kNot:
        // A fresh result: the warnings gathered so far are not returned with a failure.
        return {PairFailure::kOutputNotWritten, {}, std::move(saving.failure)};
    // The output is in place, so the pair still succeeds, with a warning.
    case ReplacingFile::Committed::kNameNotSynced:
        result.warnings.push_back(PairWarning::kFolderNotSynced);
        break;
    case ReplacingFile::Committed::kDurably:
        break;
    }
    // Added last, and only after a successful save, since it tells of a PNG that was written.
    if (jpegAsPng)
        result.warnings.push_back(*jpegAsPng);
    return result;
}

void AddWarnings(std::vector<WarnedPair>& warned, std::size_t number, const ImageTextPair& pair,
                 const PairResult& result)
{
    // Each note becomes an entry of its own, appended after those of earlier pairs: three notes
    // give three entries with the same number.
    for (const PairNote& note : result.warnings)
        warned.push_back({number, pair, note.warning, BlocksOfWarning(result, note.warning), result.jpegOutput, note.field});
}
