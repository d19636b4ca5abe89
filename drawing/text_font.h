#pragma once

#include "glyphane/overlay_settings.h"

#include <QFont>
#include <QImage>
#include <QSize>

#include <optional>

// The one place the text's font is made: "Arial" as the system resolves it
// (Liberation Sans, its metric twin, on Debian), else the generic sans-serif family,
// regular, at the settings' size on an image of `imageSize` pixels whose resolution is
// `resolution`'s (the image itself, a part of it, or a pixel standing for it). A size
// in points is that many points, which Qt turns into pixels at the image's own
// resolution as it draws; a size in percent makes the em that share of the image's
// shorter side. No font for a size that is not a positive finite number, that
// exceeds kLargestTextSize points, or in percent on an image of no resolution: the
// text is then not drawn.
//
// A new font at every call, never one kept for a run: copies of a QFont share a
// glyph cache that Qt fills without a lock when the font is first drawn with, so a
// font is made on the thread that draws with it and stays there (a run's workers,
// the preview's tasks off the UI thread).
std::optional<QFont> TextFont(const OverlaySettings& settings, const QImage& resolution, QSize imageSize);

// The em of `font` in pixels as Qt draws it on an image of `image`'s resolution:
// a size in points at the image's whole dots per inch, a size in pixels as it is.
qreal EmPixels(const QImage& image, const QFont& font);

// 20000 points is an em of 83000 pixels at 300 dpi, larger than any image that
// loads; sizes above it can only overflow the rasteriser's coordinates.
inline constexpr float kLargestTextSize = 20000;
