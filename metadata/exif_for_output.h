#pragma once

#include <QSize>

#include <cstdint>
#include <optional>
#include <vector>

// An EXIF block (a TIFF structure) made true for an output of `size`: where the
// readers turned the pixels upright (`upright`), Orientation becomes 1 and a
// thumbnail, turned still, is left out; the recorded pixel dimensions become
// `size`. A block with nothing to change keeps its bytes. Nothing where exiv2
// cannot read the block whole, or the block written whole again.
std::optional<std::vector<std::uint8_t>> ExifForOutput(std::vector<std::uint8_t> exif, QSize size, bool upright);
