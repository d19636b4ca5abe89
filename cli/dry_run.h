#pragma once

#include "cli/batch_options.h"
#include "glyphane/image_text_pair.h"

#include <cstddef>
#include <cstdio>
#include <vector>

// Prints each of the pairs `chosen` (indices in `pairs`, in list order) as one JSON
// object per line, {"path", "text", "output"}, the list's bytes read as UTF-8 with
// U+FFFD for malformed sequences; the output as `output` names it (PairOutputName).
void PrintPairsAsJson(const PairList& pairs, const std::vector<std::size_t>& chosen, const OutputOptions& output,
                      std::FILE* out);

// Prints the settings of the text as one JSON object on one line, each setting a
// member named after its option, in their order: {"x": "10", ..., "box": null}.
void PrintSettingsAsJson(const std::vector<ShownSetting>& settings, std::FILE* out);
