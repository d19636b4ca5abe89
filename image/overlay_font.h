#pragma once

#include <QFont>

#include <optional>

// The run's font: "Arial" as the system resolves it (Liberation Sans, its metric
// twin, on Debian), else the generic sans-serif family; regular, `textSize` points.
// Points turn into pixels at each image's own resolution when the text is drawn.
// No font for a size that is not a positive finite number or that exceeds
// kLargestTextSize: such a run saves every image without text.
std::optional<QFont> CreateOverlayFont(float textSize);

// 20000 points is an em of 83000 pixels at 300 dpi, larger than any image that
// loads; sizes above it can only overflow the rasteriser's coordinates.
inline constexpr float kLargestTextSize = 20000;
