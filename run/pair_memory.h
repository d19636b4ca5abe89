#pragma once

#include "image/declared_size.h"

#include <QString>

#include <cstdint>

// The memory, in bytes, that captioning the image file at `path` is expected to
// hold at its peak, learnt before it is decoded: its pixels' and its text's drawing's
// (ExpectedMemoryToCaption, image/declared_size.h, a JPEG kept as JPEG its file and
// coefficients instead of its pixels) and its metadata's (ExpectedMetadataMemory,
// metadata/metadata_memory.h), read after the pixels and held while they are
// written. 0 where the pixels' is: such a file is refused before its metadata is
// read.
std::uint64_t ExpectedMemoryOfPair(const QString& path, const DrawingMemory& drawing = {}, bool keepJpeg = false);
