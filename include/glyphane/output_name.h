#pragma once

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
