#pragma once

#include "glyphane/image_text_pair.h"
#include "glyphane/output_options.h"

#include <QString>

#include <string>

// The output file of a pair: the image path exactly as listed, extension included,
// followed by "_txt.png". It lands beside the image, never on it.
QString MakeOutputName(const std::string& imagePath);

// What MakeOutputName adds to the image path.
inline constexpr char kOutputSuffix[] = "_txt.png";

// The output file of a pair whose JPEG is kept as a JPEG (OutputOptions::keepJpeg):
// the image path followed by "_txt.jpg".
QString MakeJpegOutputName(const std::string& imagePath);

inline constexpr char kJpegOutputSuffix[] = "_txt.jpg";

// The output file of `pair`, a PNG or, with `jpeg`, a kept JPEG: where
// PlaceOutputsIn put it (its "_txt.png" then "_txt.jpg" for a JPEG), else beside
// its image as MakeOutputName or MakeJpegOutputName name it.
QString OutputNameOf(const ImageTextPair& pair, bool jpeg = false);

// The file a run with `options` writes the pair to, from its image's header: a
// JPEG's name (OutputNameOf's with `jpeg`) where JPEG sources are kept as JPEG and
// this one can be (not CMYK), else the PNG's. (A JPEG whose coefficients turn out
// damaged is refused, and one of a kind not transcoded written as PNG, when the
// pair runs.)
QString PairOutputName(const ImageTextPair& pair, const OutputOptions& options);

// Gives each pair of `pairs` an output in `folder` instead of beside its image,
// keeping the images' folders below it: each output lies there at its image's
// place relative to the deepest folder that holds every image of the list, named
// as MakeOutputName names it (a kept JPEG's as MakeJpegOutputName, beside it).
// Two images of one name in two folders thus never share an output, and the
// shares of one list, each placing the whole list, agree. Paths are made absolute
// from the current folder and cleaned, not resolved through links; `folder` is,
// where it exists. A pair with an empty path keeps none.
void PlaceOutputsIn(PairList& pairs, const QString& folder);
