#pragma once

#include <QString>

#include <string>

// The output file of a pair: the image path exactly as listed, extension included,
// followed by "_txt.png". It lands beside the image, never on it.
QString MakeOutputName(const std::string& imagePath);

// What MakeOutputName adds to the image path.
inline constexpr char kOutputSuffix[] = "_txt.png";
