#pragma once

#include <string>
#include <vector>

// One line of a list file, split at its first whitespace byte. Both fields hold the
// list file's bytes unchanged; the run reads them as UTF-8 when it uses them.
struct ImageTextPair {
    std::string imagePath;  // never holds a whitespace or zero byte; may be empty
    std::string text;       // keeps the line's own LF unless that LF was the separator

    bool operator==(const ImageTextPair&) const = default;
};

// The pairs of one list file, in the order of its lines.
using PairList = std::vector<ImageTextPair>;
