#pragma once

#include <QImage>
#include <QPainterPath>

#include <cstdint>
#include <optional>

// The coverage of an outline `width` pixels out from a shape, from the shape's own
// anti-aliased coverage `shape` (Alpha8): 255 where a pixel lies within `width` of
// the shape, inside it included, falling to 0 over the pixel that the outline's edge
// crosses, as a round-joined pen 2 × `width` wide along the shape's edges, with the
// shape filled, covers it. Worked out from the distance of each pixel to the shape
// (a separable Euclidean distance transform, Felzenszwalb and Huttenlocher's), the
// shape's edge placed within its pixels from their coverage, so that the time it
// takes follows the pixels of `shape` and not `width` × the length of the shape's
// edges, as a stroked path's does. Pixels beyond the edges of `shape` count as
// outside the shape: it should hold the outline's room.
//
// Nothing once DecodeStopped() (decode_stop.h), which it looks at between columns.
std::optional<QImage> OutlineCoverage(const QImage& shape, const QPainterPath& edges, double width);

// The bytes OutlineCoverage holds besides `shape` for a shape of `pixels` pixels:
// the result, each pixel's nearest pixel of the shape, and the grid of cells of 4 × 4
// pixels that files the shape's edges (the edges themselves, about a hundred short
// segments a letter, 32 bytes each, are left out: 4 MB for 900 letters).
inline std::uint64_t OutlineCoverageBytes(std::uint64_t pixels)
{
    return pixels * (1 + sizeof(std::int32_t)) + pixels / 16 * sizeof(std::uint32_t);
}
