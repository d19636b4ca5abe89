#pragma once

#include <QString>

#include <cstdint>

// The memory, in bytes, that captioning the image file at `path` is expected to
// hold at its peak, from what its format's reader learns of it without decoding
// it (image_format.h): the image as decoded to draw on (4 bytes a pixel, 8 for
// sources of more than 8 bits a sample), and the larger of what decoding holds
// besides it and what writing the PNG holds: the compressed stream, about a third
// of a photograph's image, and for an image with alpha one more image.
// 0 for a file that declares no size, cannot be read or is larger than
// kLargestImagePixels (such a file is refused before its pixels are decoded), and
// when memory runs short while the header is read (the pair's decoding meets the
// shortage as a run expects it).
// With `keepJpeg` (OutputOptions::keepJpeg), a JPEG that is kept as JPEG is
// expected to hold its file and its coefficients instead (ImageHeader::keptJpegBytes).
std::uint64_t ExpectedMemoryToCaption(const QString& path, bool keepJpeg = false);
