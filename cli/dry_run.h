#pragma once

#include "glyphane/image_text_pair.h"

#include <cstdio>

// Prints each pair as one JSON object per line, {"path", "text", "output"}, the
// list's bytes read as UTF-8 with U+FFFD for malformed sequences.
void PrintPairsAsJson(const PairList& pairs, std::FILE* out);
