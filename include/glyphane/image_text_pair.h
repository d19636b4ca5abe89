#pragma once

#include <string>
#include <vector>

// One image and its text: a line of a list file, split at its first whitespace
// byte, or an image named on glyphane-batch's command line with the caption given
// there. The fields hold the bytes as given; the run reads them as UTF-8 when it
// uses them.
struct ImageTextPair {
    std::string imagePath;  // from a list file, never holds a whitespace or zero byte; may be empty
    std::string text;       // keeps the line's own LF unless that LF was the separator
    // Where the output goes when it does not go beside the image (PlaceOutputsIn);
    // empty: beside it, as MakeOutputName names it.
    std::string outputPath;

    bool operator==(const ImageTextPair&) const = default;
};

// The pairs of one list file, in the order of its lines.
using PairList = std::vector<ImageTextPair>;
