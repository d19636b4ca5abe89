#pragma once

#include "glyphane/or_refusal.h"

#include <QImage>

#include <cstdint>
#include <optional>

#include <tiffio.h>

// How the first image of a TIFF file stores its pixels, learnt from its tags alone,
// and what it decodes to.

enum class TiffColours {
    kGrey,     // one sample; MinIsWhite files are inverted when read
    kRgb,      // three samples; also YCbCr compressed as JPEG, which libjpeg gives as RGB, and LogLuv
    kPalette,  // one sample, an index into the colour map
    kCmyk,     // four inks
    kYCbCr,    // YCbCr stored as such, which libtiff's RGBA reader converts
};

// A tile is decoded whole into memory of its own, however little of it the image
// shows: a side may pass the image's only as far as the next multiple of 16, the
// unit tiles come in, or up to this many pixels, the largest tiles writers use
// whatever the image's size. An 8 × 8 image in one 16384 × 16384 tile is refused
// rather than decoded through 800 MB.
inline constexpr std::uint32_t kLargestTileSide = 1024;

enum class TiffNumbers { kUnsigned, kSigned, kFloat };

struct TiffLayout {
    std::uint32_t width = 0;   // as stored, before orientation
    std::uint32_t height = 0;
    TiffColours colours = TiffColours::kGrey;
    TiffNumbers numbers = TiffNumbers::kUnsigned;
    std::uint16_t bits = 8;                 // per sample, as libtiff gives them
    std::uint16_t samplesPerPixel = 1;      // colours, then extra samples
    std::uint16_t colourSamples = 1;        // 1, 3 or 4; they come first
    std::optional<std::uint16_t> alphaSample; // the first extra sample marked as alpha
    bool associatedAlpha = false;           // colours stored multiplied by alpha
    bool whiteIsZero = false;
    bool planes = false;                    // each sample in a plane of its own
    bool tiled = false;
    std::uint32_t tileWidth = 0;            // where tiled
    std::uint32_t tileHeight = 0;
    std::uint16_t orientation = ORIENTATION_TOPLEFT;

    bool alpha() const { return alphaSample.has_value(); }
    // Samples of more than 8 bits, and every float, decode to 16 bits a channel.
    bool deep() const { return bits > 8 || numbers == TiffNumbers::kFloat; }
    // Orientations 5 to 8 store the picture's columns as rows.
    bool transposed() const { return orientation >= ORIENTATION_LEFTTOP && orientation <= ORIENTATION_LEFTBOT; }
    // The decoded image's size, orientation applied.
    QSize seenSize() const;
    // RGB32, ARGB32, RGBX64 or RGBA64.
    QImage::Format format() const;
};

// Reads the first image's layout and readies libtiff to decode it as described
// (JPEG-compressed YCbCr converted to RGB by libjpeg, LogLuv and LogL to 8-bit
// values). Refused as FailureCause::kUnsupportedKind for a kind this reader does
// not decode: a compression this libtiff has no codec for, other colour models
// (CIE L*a*b*, masks, colour filter arrays), inks other than CMYK, complex
// numbers, floats other than 16, 32 and 64 bits, integers over 32 bits, more
// samples a pixel than a picture needs, or tiles far larger than the image (see
// kLargestTileSide); as kDamaged where the tags contradict a picture: no size, an
// empty image, samples of no bits, fewer samples than its colours take.
OrRefusal<TiffLayout> ReadTiffLayout(TIFF* tiff);
