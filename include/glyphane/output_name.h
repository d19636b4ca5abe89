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

// The file a run with `options` writes the pair to, from its image's header: a
// JPEG's MakeJpegOutputName where JPEG sources are kept as JPEG and this one can be
// (not CMYK), else MakeOutputName. (A JPEG whose coefficients turn out damaged is
// refused, and one of a kind not transcoded written as PNG, when the pair runs.)
QString PairOutputName(const ImageTextPair& pair, const OutputOptions& options);
