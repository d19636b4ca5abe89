#pragma once

#include <QColor>
#include <QImage>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Small real images for the run's tests, written with Qt's own encoders.

constexpr int DotsPerMeter(int dpi) { return static_cast<int>(dpi / 0.0254 + 0.5); }

// A dark image with a few gradients, so that unchanged pixels can be told apart.
QImage MakePicture(int width, int height, int dpi, QImage::Format format = QImage::Format_RGB32);

// What a camera's photograph holds as far as a compressor sees it: smooth shapes
// of light (a few broad waves, the channels following one another) under a
// sensor's fine noise of a sample or two. Its PNG takes about 40 % of its RGB
// samples, as a photograph's does; MakePicture's regular pattern compresses to
// almost nothing.
QImage MakePhotograph(int width, int height, QImage::Format format = QImage::Format_RGB32);

// Writes `image` in the format named by `suffix` ("jpg", "png", "bmp", "tif", "gif").
bool WriteImage(const QImage& image, const QString& path, const char* format, int quality = 95);

// Writes a list file with the given bytes.
bool WriteList(const QString& path, const std::string& bytes);

// Decodes a file with Qt into RGB32, RGBX64 or the like for comparisons.
QImage ReadBack(const QString& path);

// The bounding box of the pixels that differ from `reference`, empty if none.
QRect ChangedPixels(const QImage& reference, const QImage& changed);

// For each pixel, row by row, whether `changed` differs from `reference` there,
// both compared as 8-bit ARGB whatever their formats.
std::vector<bool> ChangedPixelMask(const QImage& reference, const QImage& changed);

// Writes `image` as a GIF, which Qt can read but not write: 8-bit palette of the
// image's first 256 colours, LZW codes kept at 9 bits by a clear code every 254 pixels.
bool WriteGif(const QImage& image, const QString& path);

// Writes `image` as an 8-bit palette BMP compressed with RLE8 (which Qt reads but
// does not write), bottom row first, its colours reduced as for WriteGif: runs of
// equal pixels, each row ended by an end-of-line code, the last by the
// end-of-bitmap code when `endOfBitmap` (some writers leave it out).
bool WriteRle8Bmp(const QImage& image, const QString& path, bool endOfBitmap = true);

// Writes `image` as a 24-bit BMP after OS/2 1.x's 12-byte header.
bool WriteOs2Bmp(const QImage& image, const QString& path);

// The samples of one PNG row as they are stored: big-endian at 16 bits.
struct PngSamples {
    int width = 0;
    int height = 0;
    int colourType = 0; // PNG_COLOR_TYPE_*
    int bitDepth = 0;
    std::vector<std::uint8_t> bytes; // rows one after the other, unfiltered
    std::optional<std::array<std::uint16_t, 3>> transparentColour; // tRNS of RGB or grey
};

// Writes `samples` with libpng, for the colour types and depths Qt cannot write.
bool WritePngSamples(const PngSamples& samples, const QString& path);

// Writes a top-down 16-bit BMP of `pixels`, which Qt can read but not write: 5-5-5
// without bit fields when `masks` (red, green, blue, alpha) are those, bit fields
// otherwise. The info header is `infoSize` bytes (40, 56 or 108; the masks follow a
// 40-byte one), or when 0 the usual one: 108 bytes with an alpha mask, else 40.
bool WriteBmp16(const std::vector<std::uint16_t>& pixels, int width, int height,
                const std::array<std::uint32_t, 4>& masks, const QString& path, int infoSize = 0);

inline constexpr std::array<std::uint32_t, 4> kBmp555 = {0x7C00, 0x03E0, 0x001F, 0};

// The samples of a TIFF image, pixel by pixel, each pixel's samples in order.
struct TiffSamples {
    int width = 0;
    int height = 0;
    int bits = 8;                        // per sample, 1 to 32 (and 64 for floats)
    int photometric = 1;                 // PHOTOMETRIC_*
    std::optional<int> extraSample;      // EXTRASAMPLE_* of one sample after the colours
    bool planes = false;                 // each sample in a plane of its own
    int orientation = 1;                 // ORIENTATION_*
    // Each sample's value: an integer as it is (negative ones for signed samples),
    // a float as it is. YCbCr: Y, Cb, Cr, not subsampled; JPEG-compressed YCbCr
    // and LogLuv take RGB and CIE XYZ samples, which libtiff's codecs convert.
    std::vector<double> samples;
    int compression = 1;                 // COMPRESSION_*
    int sampleFormat = 1;                // SAMPLEFORMAT_*
    std::vector<std::uint16_t> colourMap; // a palette's red entries, then green, then blue
    int tileSize = 0;                    // square tiles of this side (a multiple of 16), strips when 0
    int rowsPerStrip = 5;                // of strips
    bool bigEndian = false;              // "MM" byte order
    std::array<float, 3> yCbCrCoefficients = {0.299f, 0.587f, 0.114f};
};

// Writes `samples` with libtiff, which writes every kind of TIFF Glyphane reads,
// and some it does not (CIE L*a*b*, three samples a pixel).
bool WriteTiffSamples(const TiffSamples& samples, const QString& path);

// Writes a valid 8-bit CIE L*a*b* TIFF of `width` × `height` pixels, of a mid
// grey: a kind libtiff reads whole and Glyphane does not decode.
bool WriteCieLabTiff(int width, int height, const QString& path);

// Writes a blank page of `width` × `height` 1-bit pixels as CCITT G4, a strip of
// it: a page of 16000 × 15000 takes 2 KB, and seconds to decode.
bool WriteBlankFaxPage(int width, int height, const QString& path);

// Writes a top-down 32-bit BMP of `pixels` whose channels are the bit fields
// `masks` (red, green, blue, alpha); with an alpha mask, as BI_ALPHABITFIELDS
// after a 40-byte header, which Qt cannot read.
bool WriteBmp32(const std::vector<std::uint32_t>& pixels, int width, int height,
                const std::array<std::uint32_t, 4>& masks, const QString& path);

// A CMYK JPEG's settings: with an Adobe marker its samples are read inverted, as
// Photoshop writes them; an EXIF orientation (1 for none) and a JFIF resolution (0
// for none); progressive or baseline.
struct CmykJpeg {
    int width = 0;
    int height = 0;
    bool adobe = true;
    int orientation = 1;
    int dpi = 0;
    std::vector<std::uint8_t> samples; // C, M, Y, K a pixel, as stored
    bool progressive = false;
};

// Writes `jpeg` with libjpeg, which Qt cannot.
bool WriteCmykJpeg(const CmykJpeg& jpeg, const QString& path);

// Writes `image` as a JPEG with Qt, progressive or baseline, with an EXIF block
// that records `orientation` (none for 1). Qt's own writer turns the pixels
// instead of recording a transformation asked of it.
bool WriteJpegWithOrientation(const QImage& image, const QString& path, int orientation, bool progressive = false);

// The CMYK samples of a JPEG file, decoded by libjpeg, 4 bytes a pixel; empty if
// it cannot be read.
std::vector<std::uint8_t> ReadCmykSamples(const QString& path);
