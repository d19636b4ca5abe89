#pragma once

#include "glyphane/image_text_pair.h"

#include <QString>

#include <string>

// The output file of a pair: the image path exactly as listed, extension included,
// followed by "_txt.png". It lands beside the image, never on it.
QString MakeOutputName(const std::string& imagePath);

// What MakeOutputName adds to the image path.
inline constexpr char kOutputSuffix[] = "_txt.png";

// The output file of `pair`: the one PlaceOutputsIn gave it, else MakeOutputName's.
QString OutputNameOf(const ImageTextPair& pair);

// Gives each pair of `pairs` an output in `folder` instead of beside its image,
// keeping the images' folders below it: each output lies there at its image's
// place relative to the deepest folder that holds every image of the list, named
// as MakeOutputName names it. Two images of one name in two folders thus never
// share an output, and the shares of one list, each placing the whole list, agree.
// Paths are made absolute from the current folder and cleaned, not resolved
// through links; `folder` is, where it exists. A pair with an empty path keeps none.
void PlaceOutputsIn(PairList& pairs, const QString& folder);
