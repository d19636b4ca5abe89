#pragma once

#include "image/tiff_layout.h"

#include <QImage>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include <tiffio.h>

// Puts the levels of a TIFF image's samples (see tiff_samples.h) together as the
// pixels of the decoded image, in place: each stored pixel goes straight to where
// the file's orientation shows it, so that a turned image needs no second copy.
// Colours become RGB: grey repeated, a palette index looked up in the colour map,
// CMYK inks as what each leaves of the light the black ink lets through (rounded,
// as for CMYK JPEG files); associated alpha is divided out of the colours first;
// opaque images get full alpha.
class TiffPixels {
public:
    // Nothing when a palette image has no colour map. `image` is the decoded image,
    // of layout.seenSize() and layout.format(); it must outlive this object.
    static std::optional<TiffPixels> For(TIFF* tiff, const TiffLayout& layout, QImage& image);

    // Stored pixels x to x + count - 1 of row y, each given as all its samples'
    // levels in order (a contiguous image).
    void PutPixels(const std::uint16_t* levels, std::uint32_t x, std::uint32_t y, std::size_t count);

    // The same pixels' sample `sample` only (an image stored in planes). Planes
    // are to be put in the order PlaneOrder gives; `first` for the first of them,
    // which sets the pixels' other channels.
    void PutSamples(std::uint16_t sample, bool first, const std::uint16_t* levels, std::uint32_t x,
                    std::uint32_t y, std::size_t count);

    // The samples of a planar image that make its picture, in the order to put
    // them: alpha first, so that colours can be divided by it; for CMYK, black
    // before the inks it darkens.
    static std::vector<std::uint16_t> PlaneOrder(const TiffLayout& layout);

private:
    TiffPixels(const TiffLayout& layout, QImage& image);

    uchar* At(std::uint32_t x, std::uint32_t y) const;

    template <typename Pixel>
    void PutPixelsAs(const std::uint16_t* levels, uchar* at, std::size_t count) const;
    template <typename Pixel>
    void PutSamplesAs(std::uint16_t sample, bool first, const std::uint16_t* levels, uchar* at,
                      std::size_t count) const;

    TiffLayout layout_;
    std::uint32_t max_;
    uchar* origin_;        // where stored pixel (0, 0) goes
    std::ptrdiff_t alongRow_;    // bytes from one stored pixel to the next of its row
    std::ptrdiff_t acrossRows_;  // bytes from one stored row to the next
    std::vector<std::uint16_t> map_; // palette: red, green and blue levels of each index
};
