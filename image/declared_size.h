#pragma once

#include <QString>

#include <cstdint>

// The memory, in bytes, that captioning the image file at `path` is expected to
// hold at its peak, from the size the file declares, learnt without decoding it:
// twice the image as decoded to draw on (4 bytes a pixel, 8 for 16-bit sources),
// two and a half times for an image with alpha.
// 0 for a file that declares no size, cannot be read or is larger than
// kLargestImagePixels (such a file is refused before its pixels are decoded), and
// when memory runs short while the header is read (the pair's decoding meets the
// shortage as a run expects it).
std::uint64_t ExpectedMemoryToCaption(const QString& path);
