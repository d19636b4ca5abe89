#pragma once

#include <QSize>

#include <cstdint>
#include <optional>
#include <vector>

// An EXIF block (a TIFF structure) made true for an output of `size`: where the
// readers turned the pixels upright (`upright`), Orientation becomes 1 and a
// thumbnail, turned still, is left out; the recorded pixel dimensions become
// `size`. The entries are edited in place (EditExifInPlace), so a block with
// nothing to change keeps its bytes and everything else keeps its place; where
// the directories holding them are damaged, exiv2 writes the block anew. Nothing
// where exiv2 cannot read such a block whole, or the block written whole again.
std::optional<std::vector<std::uint8_t>> ExifForOutput(std::vector<std::uint8_t> exif, QSize size, bool upright);
