#pragma once

#include "png/png_filter.h"
#include "png/png_metadata.h"

#include <QIODevice>
#include <QImage>

#include <cstddef>
#include <optional>

// Filtered image data up to this size is compressed in one libdeflate call on the
// calling thread; beyond it, in slices spread over the threads given
// (CompressInSlices). Slices cost a walk through each one's codes, about a sixth
// of the compression's processor time, which pays only where threads would be
// idle otherwise: a batch of photographs keeps every core busy with pairs of its
// own. 256 MiB is an RGB image of about 89 megapixels, beyond what cameras give.
inline constexpr std::size_t kSlicedAboveBytes = std::size_t{256} << 20;

// How image data is compressed: the row filter, the libdeflate level (0 to 12) and
// the size beyond which the filtered data is compressed in slices.
struct PngEncoding {
    PngFilter filter;
    int level;
    std::size_t slicedAbove = kSlicedAboveBytes;
    // When set, each image is filtered with whichever of `filter` and this one
    // compresses a sample of its rows smaller (FilterOfSmallestSample).
    std::optional<PngFilter> rival = std::nullopt;
};

// WritePng with a chosen encoding, so that bench/ can compare encodings; the
// application writes through WritePng. Same output layout, same threads, same
// failures.
bool EncodePng(QImage image, QIODevice& out, PngEncoding encoding, unsigned threads = 1,
               const PngMetadata& metadata = {});
