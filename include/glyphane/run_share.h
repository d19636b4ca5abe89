#pragma once

#include "glyphane/image_text_pair.h"

#include <QString>

#include <cstddef>
#include <vector>

// A share of a list's pairs: the part a run does when several runs, on as many
// machines, do one list together (share `number` of `count`, from 1). The runs of
// the `count` shares, in any order, anywhere the same files are seen, leave the
// files that one run over the whole list leaves, byte for byte.
struct RunShare {
    unsigned number = 1;
    unsigned count = 1;

    bool operator==(const RunShare&) const = default;
};

// The pairs of `share`, as their indices in `pairs` (from 0), in list order.
//
// Pairs that touch a common file, as their image or as their output, belong to one
// group, and so do chains of them: a group holds every pair that one of its pairs
// waits for when pairs run side by side (see the order they keep, in
// docs/architecture.md), so no pair of one share ever waits for a pair of another.
// Files are compared as the run compares them, by canonical folder and name. The
// groups, numbered in the order of their first pairs in the list from 0, are dealt
// in turn: group g goes to share g mod `count` + 1. The choice thus depends only on
// the list's lines and on the files' folders, never on the machine or the time.
// A pair with an empty path touches nothing and is a group of its own.
std::vector<std::size_t> PairsOfShare(const PairList& pairs, RunShare share);

// The count a run shows when it has read its list: « 40 paires image/texte
// trouvées », and for a share of several « …, dont 15625 pour la part 3/64 ».
QString PairCountText(std::size_t pairCount, std::size_t sharePairs, RunShare share);
