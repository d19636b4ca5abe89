#pragma once

#include "image/mapped_file.h"
#include "jpeg/kept_jpeg_writer.h"
#include "jpeg/source_coefficients.h"
#include "run/overlay_pair.h"

#include <QFile>
#include <QImage>
#include <QImageIOHandler>

#include <optional>
#include <vector>

// What keeping a pair's JPEG as a JPEG came to.
struct KeptJpeg {
    // The pair's work is over: its JPEG written, or not written, or stopped. None:
    // the pair is to be written as PNG, as without the option.
    std::optional<PairResult> result;
    // Without a result: why a JPEG goes as PNG, to warn of once the PNG is written.
    // None for a source that is not a JPEG, or one the PNG path refuses (damaged,
    // cut short, too large), which it refuses as it always did.
    std::optional<PairWarning> asPng;
};

// A pair's JPEG read to its coefficients, the MCUs under its text coded again, and
// the segments its output carries: what KeepPairJpeg writes to the output file, and
// KeptJpegImage in memory, so that the preview shows what the run writes. The file
// stays open and mapped as long as the coefficients, which libjpeg reads from it.
struct RecodedJpeg {
    // The pair with its text's fields filled, as it is drawn and recorded, and the
    // fields the photograph lacked.
    ImageTextPair pair;
    std::vector<PairNote> fieldsMissing;
    QFile file;
    MappedFile mapped;
    SourceCoefficients source;
    QImageIOHandler::Transformations turn = QImageIOHandler::TransformationNone;
    // The text placed on the picture shown, for its drawing and its warnings both.
    PlacedText placed;
    std::vector<JpegSegment> segments;
};

// Reads the pair's JPEG into `recoded`, fills its text's fields as the PNG path fills
// them, places the text once (`recoded.placed`, for its drawing and its warnings),
// and codes again the MCUs that the text's reach touches, as KeepPairJpeg says.
// Nothing once that is done; else what the pair comes to instead: a PNG to write,
// with or without a warning, or the pair stopped. Looks at the thread's decode
// stop, which its caller sets.
std::optional<KeptJpeg> RecodePairJpeg(const ImageTextPair& pair, const RunTools& tools, RecodedJpeg& recoded);

// The image KeepPairJpeg writes for the pair, written in memory and decoded back as
// the run decodes a JPEG (DecodeJpegFile: its EXIF orientation applied, its
// resolution that of the source's pixels); nothing where the pair would be written
// as PNG or not at all.
std::optional<QImage> KeptJpegImage(const ImageTextPair& pair, const RunTools& tools);

// Writes a JPEG source as "<image>_txt.jpg" (OutputNameOf, beside its image or in
// the output folder), its text's fields filled as the PNG path fills them: its coefficients
// read as they are, the MCUs that the text's reach (PlacedTextReach, its outline,
// shadow and box included) touches in the stored frame coded again with the text
// drawn on them exactly where the PNG path draws it, turned into the stored frame
// where EXIF turns the picture, and every other block copied. Its segments are
// kept as OutputSegments says, the caption last. Where libjpeg will not code the
// MCUs or write the coefficients again, the pair goes as PNG with the warning
// PairWarning::kJpegAsPngNotTranscoded. The output replaces its file only
// once complete, as the PNG does. The decode stop (`tools.stop`) reaches the
// coefficients' reading and writing: stopped, nothing is written.
KeptJpeg KeepPairJpeg(const ImageTextPair& pair, const RunTools& tools);
