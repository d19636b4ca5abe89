#pragma once

#include <QSize>

#include <cstdint>
#include <optional>
#include <vector>

// An EXIF block (a TIFF structure) made true for an output of `size` by editing
// the entries that must change where they stand: where the readers turned the
// pixels upright (`upright`), Orientation becomes 1 and the link to the thumbnail
// directory, whose picture is turned still, is cut; PixelXDimension,
// PixelYDimension, ImageWidth and ImageLength become `size`, each as a SHORT where
// the file stored a SHORT and the value fits, else a LONG (the types EXIF allows
// them), held in the entry itself. Nothing else moves: offsets, maker notes and
// every other value keep their bytes, and a block with nothing to change is
// returned as it was.
//
// The directories walked (the first one, EXIF's, GPS's and interoperability's)
// must lie within the block, each entry's value too, and none may be reached
// twice; nothing where they do not. What lies past them (a maker note's own
// directories, the thumbnail directory) is not looked at.
std::optional<std::vector<std::uint8_t>> EditExifInPlace(std::vector<std::uint8_t> exif, QSize size, bool upright);
