#pragma once

#include "glyphane/failure_reason.h"
#include "glyphane/run_stop.h"

#include <QFile>
#include <QImage>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <optional>

// Images larger than this are skipped before they are decoded. 250 million pixels
// hold a 200-megapixel photograph; at 8 bytes a pixel (16-bit sources) they take 2 GB,
// which is as much as one image may claim on the machines Glyphane runs on.
inline constexpr std::int64_t kLargestImagePixels = 250'000'000;
// The megapixels a failure's reason counts in, the bound's and an image's alike.
inline constexpr std::int64_t kPixelsPerMegapixel = 1'000'000;

// The resolution an image that records none is drawn at: 96 dpi.
inline constexpr int kDotsPerMeterAt96Dpi = 3780;

// Whether an image declaring this size is over kLargestImagePixels. A BMP stored
// top-down declares a negative height; its pixels count all the same. Sizes of up
// to 32 bits each are judged without multiplying them, which could overflow.
inline bool TooManyPixels(std::int64_t width, std::int64_t height)
{
    const std::int64_t columns = std::abs(width);
    const std::int64_t rows = std::abs(height);
    return rows != 0 && columns > kLargestImagePixels / rows;
}

// The refusal of an image that declares `width` × `height` pixels, over
// kLargestImagePixels: its megapixels, rounded up so that none reads as the bound
// itself.
FailureReason TooLargeRefusal(std::int64_t width, std::int64_t height);

// Decodes the image file at `path`, its format recognised from its content, ready to
// draw on: its EXIF orientation applied, its resolution the one the file records
// (96 dpi where it records none), its colour space kept. Pixels come in one of
// RGB32, ARGB32 (images with alpha), RGBX64 or RGBA64 (16-bit sources). Each
// format is decoded by its reader (image_format.h): libpng, libtiff, libjpeg for
// CMYK, Glyphane's own BMP bit fields, Qt's plugins for the rest.
// Returns nothing when the file cannot be decoded or is larger than kLargestImagePixels;
// Qt's decoders and conversions report memory they could not have that way too.
// Throws std::bad_alloc when the memory this program reserves for the pixels cannot
// be had.
std::optional<QImage> DecodeImagePixels(const QString& path);

// DecodeImagePixels's image, and whether its file records a resolution: an output
// says nothing of one its source did not record, though its text is drawn at 96 dpi.
// A file that records the very resolution Qt gives an unrecorded one (the screen's,
// 96 dpi where there is none) is taken for one that records none.
struct DecodedImage {
    QImage pixels;
    bool resolutionRecorded = false;
    // The reader that recognised and decoded the file (ImageFormat::name), so that
    // its metadata is read as the same format.
    const char* format = "";
};

// What DecodeImageFile came to: the image, or why there is none.
struct ImageDecoding {
    std::optional<DecodedImage> image;
    bool stopped = false;   // the decode gave up on `stop`: no image, and no refusal
    FailureReason refusal;  // with neither an image nor a stop: not found, damaged...
};

// Memory that cannot be had for the pixels, whether this program's or Qt's, is
// the image's refusal (FailureCause::kOutOfMemory) rather than an exception. Once
// `stop` is requested, the decode under way gives up between its rows where its
// decoder lets it (DecodeStopScope).
ImageDecoding DecodeImageFile(const QString& path, const RunStop* stop = nullptr);
// As above, from `file`, named and not yet opened: it is opened here and stays open,
// so that what else the run reads of the image (its metadata) is read from the very
// file decoded.
ImageDecoding DecodeImageFile(QFile& file, const RunStop* stop = nullptr);
