#pragma once

#include "png/png_filter.h"
#include "png/png_rows.h"

#include <QImage>

#include <libdeflate.h>

#include <span>

// Of `filters`, the one whose filtered rows `compressor` makes smallest, judged on
// a sample of the image: bands of kTrialBandRows rows spread evenly down it (the
// whole image when it has few rows). A photograph's best filter is the same from
// its top to its bottom far more often than from one photograph to the next, so
// the sample, an eighth of the rows, chooses as the whole image would while
// costing an eighth of a compression for each filter. The first of `filters` on
// a tie, or when the sample cannot be compressed. `image` is in layout.readFormat.
PngFilter FilterOfSmallestSample(const QImage& image, const PngPixelLayout& layout,
                                 std::span<const PngFilter> filters, libdeflate_compressor* compressor);

inline constexpr int kTrialBands = 8;
inline constexpr int kTrialBandRows = 32;
