#pragma once

#include "glyphane/image_text_pair.h"

#include <cstddef>
#include <cstdio>
#include <vector>

// Prints each of the pairs `chosen` (indices in `pairs`, in list order) as one JSON
// object per line, {"path", "text", "output"}, the list's bytes read as UTF-8 with
// U+FFFD for malformed sequences.
void PrintPairsAsJson(const PairList& pairs, const std::vector<std::size_t>& chosen, std::FILE* out);
