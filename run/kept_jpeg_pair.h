#pragma once

#include "run/overlay_pair.h"

#include <optional>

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

// Writes a JPEG source as "<image>_txt.jpg" (OutputNameOf, beside its image or in
// the output folder), its text's fields filled as the PNG path fills them: its coefficients
// read as they are, the MCUs that the text's reach (PairTextReach, its outline,
// shadow and box included) touches in the stored frame coded again with the text
// drawn on them exactly where the PNG path draws it, turned into the stored frame
// where EXIF turns the picture, and every other block copied. Its segments are
// kept as OutputSegments says, the caption last. Where libjpeg will not code the
// MCUs or write the coefficients again, the pair goes as PNG with the warning
// PairWarning::kJpegAsPngNotTranscoded. The output replaces its file only
// once complete, as the PNG does. The decode stop (`tools.stop`) reaches the
// coefficients' reading and writing: stopped, nothing is written.
KeptJpeg KeepPairJpeg(const ImageTextPair& pair, const OverlayTools& tools);
