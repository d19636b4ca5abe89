#pragma once

#include "glyphane/image_text_pair.h"
#include "glyphane/run_share.h"

#include <QByteArrayView>

#include <cstddef>
#include <cstdint>
#include <vector>

// How files are told apart: the XXH3 64-bit hash (xxHash 0.8, seed 0) of the UTF-8
// bytes of the file's canonical path (its folder's canonical path, a slash, its
// name). XXH3's output is frozen since xxHash 0.8, so every machine, whatever
// its Qt, processor or byte order, finds the same keys and deals the same shares.
// Two different files whose keys are equal are still told apart, by their paths.
std::uint64_t FileKey(QByteArrayView canonicalPath);

// How the functions below key files: FileKey, save in tests that make keys collide.
using FileKeyFunction = std::uint64_t (*)(QByteArrayView canonicalPath);

// For each pair, the earlier pairs that must be finished before it starts when pairs
// run side by side, so that the list order still decides every conflict: a pair
// that reads a file an earlier pair writes reads the written file; of two pairs
// that write the same output, the later one's file is the one left; a pair never
// replaces a file that an earlier pair has yet to read. Files are compared by
// their canonical folder and name (FileKey), so "./a.jpg" and "a.jpg" are one file.
std::vector<std::vector<std::size_t>> PairDependencies(const PairList& pairs, FileKeyFunction key = FileKey);

// For each pair, the number of its group: the pairs that touch a common file, as
// their image or as their output, directly or through a chain of such pairs. These
// are the pairs linked by PairDependencies, which orders every pair touching a file
// after an earlier one touching it. Groups are numbered from 0 in the order of their
// first pairs. A pair with an empty path touches nothing and is a group of its own.
std::vector<std::size_t> PairGroups(const PairList& pairs, FileKeyFunction key = FileKey);

// The pairs of `share`, in list order, from their groups (PairGroups): group g goes
// to share g mod count + 1. PairsOfShare deals the groups of a list this way.
std::vector<std::size_t> DealGroups(const std::vector<std::size_t>& groups, RunShare share);
