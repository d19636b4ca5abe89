#pragma once

#include "glyphane/image_text_pair.h"

#include <QString>

#include <cstddef>
#include <vector>

// Why a pair's work was given up. The run goes on with the next pair either way.
enum class PairFailure {
    kImageNotReadable,   // no image could be decoded from the pair's path
    kOutputNotWritten,   // the PNG could not be saved; any earlier output is untouched
};

struct FailedPair {
    std::size_t pairNumber;  // counts from 1 in list order
    ImageTextPair pair;
    PairFailure failure;

    bool operator==(const FailedPair&) const = default;
};

// What a run did, for the front end to tell the user and to choose an exit status.
struct RunOutcome {
    bool listRead = false;        // false: the list file could not be read, nothing was done
    std::size_t pairCount = 0;    // pairs the list gave
    std::size_t pairsDone = 0;    // pairs whose work is over, written or given up
    std::vector<FailedPair> failedPairs;  // in list order

    bool AllWritten() const { return listRead && pairsDone == pairCount && failedPairs.empty(); }
};

// A failed pair as the user reads it: « image illisible : « <image path> » » or
// « fichier non écrit : « <output name> » ».
QString DescribeFailure(const FailedPair& failed);
