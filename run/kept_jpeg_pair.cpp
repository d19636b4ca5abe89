#include "run/kept_jpeg_pair.h"

#include "glyphane/output_name.h"
#include "glyphane/utf8_text.h"
#include "image/decode_stop.h"
#include "image/jpeg_decoder.h"
#include "image/jpeg_file.h"
#include "image/mapped_file.h"
#include "image/orientation.h"
#include "jpeg/kept_jpeg_writer.h"
#include "jpeg/kept_segments.h"
#include "jpeg/recoded_mcus.h"
#include "platform/replacing_file.h"
#include "run/caption_sight.h"
#include "run/pair_metadata.h"

#include <QBuffer>

namespace {

// The MCUs under the text, drawn on as the PNG path draws on the picture shown:
// each part is turned upright, drawn on where it lies in the picture shown, and
// turned back into the stored frame.
bool DrawText(SourceCoefficients& source, QImageIOHandler::Transformations turn, const PlacedText& placed,
              const OverlaySettings& settings)
{
    const QSize stored = source.StoredSize();
    const QSize shown = ShownSize(stored, turn);
    const QImage resolution = source.Resolution();
    const QRect reach = PlacedTextReach(resolution, shown, placed, settings);
    const McuSpan span = McusTouching(GridOf(source.Info()), StoredRect(reach, stored, turn));
    return RecodeMcus(source, span, [&](QImage& part, QPoint origin) {
        QImage upright = Oriented(part, turn);
        upright.setDotsPerMeterX(resolution.dotsPerMeterX());
        upright.setDotsPerMeterY(resolution.dotsPerMeterY());
        const QPoint uprightOrigin = ShownRect(QRect(origin, part.size()), stored, turn).topLeft();
        DrawPlacedText(upright, placed, settings, uprightOrigin);
        part = Unoriented(upright, turn);
    });
}

// The output written, or why not: a result, or none where libjpeg will not write
// the coefficients and the pair goes as PNG.
std::optional<PairResult> Save(SourceCoefficients& source, const std::vector<JpegSegment>& segments,
                               const QString& fileName)
{
    PairResult result;
    result.jpegOutput = true;
    ReplacingFile file(fileName);
    KeptJpegWrite written = KeptJpegWrite::kNotWritten;
    if (file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        written = WriteKeptJpeg(source, segments, file);
    if (written == KeptJpegWrite::kNotTranscoded)
        return std::nullopt;
    const ReplacingFile::Committed committed =
        written == KeptJpegWrite::kWritten ? file.Commit() : ReplacingFile::Committed::kNot;
    switch (committed) {
    case ReplacingFile::Committed::kNot:
        if (DecodeStopped()) {
            result.stopped = true;
            return result;
        }
        result.failure = PairFailure::kOutputNotWritten;
        // Where the system said nothing, libjpeg ran short of memory.
        result.reason = file.Failure().value_or(FailureReason{FailureCause::kOutOfMemory});
        return result;
    case ReplacingFile::Committed::kNameNotSynced:
        result.warnings.push_back(PairWarning::kFolderNotSynced);
        break;
    case ReplacingFile::Committed::kDurably:
        break;
    }
    return result;
}

KeptJpeg Stopped()
{
    PairResult stopped;
    stopped.stopped = true;
    return {std::move(stopped), std::nullopt};
}

} // namespace

std::optional<KeptJpeg> RecodePairJpeg(const ImageTextPair& listed, const RunTools& tools, RecodedJpeg& recoded)
{
    if (listed.imagePath.empty())
        return KeptJpeg{};
    QFile& file = recoded.file;
    file.setFileName(TextFromUtf8(listed.imagePath));
    if (!file.open(QIODevice::ReadOnly) || !IsJpeg(file, file.peek(2)))
        return KeptJpeg{};
    recoded.mapped = MapWholeFile(file);
    if (!recoded.mapped)
        return KeptJpeg{};
    SourceCoefficients& source = recoded.source;
    switch (source.ReadFile(MappedBytes(recoded.mapped, file))) {
    case SourceCoefficients::Read::kRead:
        break;
    case SourceCoefficients::Read::kCmyk:
        return KeptJpeg{std::nullopt, PairWarning::kJpegAsPngCmyk};
    case SourceCoefficients::Read::kNotKept:
        return KeptJpeg{std::nullopt, PairWarning::kJpegAsPngNotTranscoded};
    case SourceCoefficients::Read::kUnreadable:
        return KeptJpeg{};
    case SourceCoefficients::Read::kStopped:
        return Stopped();
    }
    // The file is the JPEG reader's, as IsJpeg recognises it: its metadata is read
    // as a JPEG's for the text's fields.
    recoded.pair = WithFieldsFilled(listed, tools.settings, MappedBytes(recoded.mapped, file), "JPEG",
                                   recoded.fieldsMissing);
    // Where libjpeg will not code the MCUs or write the coefficients again (a
    // damaged file's, out of baseline's range), the PNG path decodes the file as
    // it always did, and says whether it is damaged.
    recoded.turn = JpegOrientation(file);
    recoded.placed = PlacePairText(source.Resolution(), ShownSize(source.StoredSize(), recoded.turn),
                                   recoded.pair.text, tools.settings);
    if (!DrawText(source, recoded.turn, recoded.placed, tools.settings))
        return KeptJpeg{std::nullopt, PairWarning::kJpegAsPngNotTranscoded};
    // A wide outline's drawing looks at the stop too: cut short, nothing is written.
    if (DecodeStopped())
        return Stopped();
    recoded.segments = OutputSegments(SourceSegments(source), tools.output.keepMetadata, OrientationOfTurn(recoded.turn),
                                      PairCaption(recoded.pair.text));
    return std::nullopt;
}

std::optional<QImage> KeptJpegImage(const ImageTextPair& pair, const RunTools& tools)
{
    const DecodeStopScope stopping(tools.stop);
    RecodedJpeg recoded;
    if (RecodePairJpeg(pair, tools, recoded))
        return std::nullopt;
    QBuffer written;
    written.open(QIODevice::WriteOnly);
    if (WriteKeptJpeg(recoded.source, recoded.segments, written) != KeptJpegWrite::kWritten)
        return std::nullopt;
    const QByteArray& bytes = written.data();
    std::optional<QImage> image = DecodeJpegFile(
        recoded.file, {reinterpret_cast<const uchar*>(bytes.constData()), static_cast<std::size_t>(bytes.size())})
        .TakeValue();
    if (image) {
        // The run's decoder gives an output that records no resolution 96 dpi, as its source.
        const QImage resolution = recoded.source.Resolution();
        image->setDotsPerMeterX(resolution.dotsPerMeterX());
        image->setDotsPerMeterY(resolution.dotsPerMeterY());
    }
    return image;
}

KeptJpeg KeepPairJpeg(const ImageTextPair& listed, const RunTools& tools)
{
    const DecodeStopScope stopping(tools.stop);
    RecodedJpeg recoded;
    if (std::optional<KeptJpeg> otherwise = RecodePairJpeg(listed, tools, recoded))
        return std::move(*otherwise);
    const ImageTextPair& pair = recoded.pair;
    if (std::optional<FailureReason> notMade = MakePairOutputFolder(pair)) {
        PairResult failed{PairFailure::kOutputNotWritten, {}, std::move(*notMade)};
        failed.jpegOutput = true;
        return {std::move(failed), std::nullopt};
    }
    SourceCoefficients& source = recoded.source;
    std::optional<PairResult> saved = Save(source, recoded.segments, OutputNameOf(pair, true));
    if (!saved)
        return {std::nullopt, PairWarning::kJpegAsPngNotTranscoded};
    if (!saved->failure && !saved->stopped) {
        const std::vector<PairWarning> unseen =
            PlacedTextWarnings(source.Resolution(), ShownSize(source.StoredSize(), recoded.turn), recoded.placed,
                               tools.settings);
        saved->warnings.insert(saved->warnings.begin(), unseen.begin(), unseen.end());
        saved->warnings.insert(saved->warnings.begin(), recoded.fieldsMissing.begin(), recoded.fieldsMissing.end());
    }
    return {std::move(saved), std::nullopt};
}
