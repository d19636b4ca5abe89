#pragma once

#include "image/image_format.h"

#include <QString>

#include <cstdint>
#include <functional>

// The memory, in bytes, that captioning the image file at `path` is expected to
// hold at its peak, from what its format's reader learns of it without decoding
// it (image_format.h): the image as decoded to draw on (4 bytes a pixel, 8 for
// sources of more than 8 bits a sample), and the larger of what decoding holds
// besides it and what writing the PNG holds: the compressed stream, about a third
// of a photograph's image, and for an image with alpha one more image, and what
// drawing the text holds besides the image (`drawing`, from the same header; none:
// nothing), which is given back before the PNG is written.
// 0 for a file that declares no size, cannot be read or is larger than
// kLargestImagePixels (such a file is refused before its pixels are decoded), and
// when memory runs short while the header is read (the pair's decoding meets the
// shortage as a run expects it).
using DrawingMemory = std::function<std::uint64_t(const ImageHeader& header)>;
// With `keepJpeg` (OutputOptions::keepJpeg), a JPEG that is kept as JPEG is
// expected to hold its file and its coefficients instead of its pixels
// (ImageHeader::keptJpegBytes), besides its text's drawing.
std::uint64_t ExpectedMemoryToCaption(const QString& path, const DrawingMemory& drawing = {}, bool keepJpeg = false);
