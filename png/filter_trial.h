#pragma once

#include "png/png_filter.h"
#include "png/png_rows.h"

#include <QImage>

#include <libdeflate.h>

#include <span>

// Of `filters`, the one whose filtered rows `compressor` makes smallest, judged on
// a sample of the image: kTrialBands bands of kTrialBandRows rows spread evenly
// down it (the whole image when it has no more rows than that). Which filter
// compresses a photograph better differs from one photograph to the next, by up to
// 8 %; the sample, an eighth of a photograph's rows, costs an eighth of a
// compression for each filter and chose as the whole images would on five of the
// six photographs of bench/README.md. The first of `filters` on a tie, or when
// the sample cannot be compressed. `image` is in layout.readFormat.
inline constexpr int kTrialBands = 8;
inline constexpr int kTrialBandRows = 32;

PngFilter FilterOfSmallestSample(const QImage& image, const PngPixelLayout& layout,
                                 std::span<const PngFilter> filters, libdeflate_compressor* compressor);
