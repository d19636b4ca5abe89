#pragma once

#include "metadata/photo_metadata.h"
#include "png/png_metadata.h"

#include <QSize>

// The metadata of a captioned output: the source's blocks, each kept as it was but
// for what the output makes untrue. Where the readers turned its pixels upright
// (PhotoMetadata::orientationApplied), EXIF's Orientation and XMP's tiff:Orientation
// become 1, and where that turned them an EXIF thumbnail, turned still, is left out; the pixel dimensions recorded in EXIF and
// XMP become `outputSize`. Dates, camera, place, author and copyright are never
// touched: a block with nothing to change keeps its bytes. A block exiv2 cannot
// read whole (a length past its end, a directory loop, malformed XML) is left out
// and `damagedLeftOut` says so; the others are kept. The colours' description is
// the source's (ColourForOutput).
struct OutputMetadata {
    PngMetadata chunks;  // with its resolution left for the caller to say
    MetadataBlocks damagedLeftOut = 0;
};

OutputMetadata MetadataForOutput(const PhotoMetadata& source, QSize outputSize);
