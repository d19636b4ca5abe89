#pragma once

#include "png/png_filter.h"

#include <QImage>

#include <cstddef>
#include <cstdint>

// How an image's pixels go into a PNG: the QImage format its rows are read in, and
// the PNG colour type and bit depth they become.
struct PngPixelLayout {
    // RGB32, ARGB32, RGBX64 or RGBA64: the formats PackPngRow reads. An image in
    // any other format is converted to this one before its rows are read.
    QImage::Format readFormat;
    std::uint8_t colourType; // 2: RGB, 6: RGBA
    std::uint8_t bitDepth;   // 8 or 16
    std::size_t bytesPerPixel;
};

PngPixelLayout PngLayoutFor(const QImage& image);

// Writes row `y` of `image`, whose format is a PngLayoutFor readFormat, to `samples`
// as PNG samples: R, G, B[, A], big-endian, alpha not premultiplied.
void PackPngRow(const QImage& image, int y, std::uint8_t* samples);

// Rows `first` to `first + count - 1` of `image`, packed and filtered with `filter`
// each against the image's row above it (zeros above the first row), written to
// `filtered` one after the other: a filter-type byte, then the row's samples.
void FilterPngRows(const QImage& image, const PngPixelLayout& layout, PngFilter filter, int first, int count,
                   std::uint8_t* filtered);
