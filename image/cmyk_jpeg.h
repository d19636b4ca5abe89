#pragma once

#include <QFile>
#include <QImage>
#include <QImageIOHandler>

#include <cstdint>
#include <optional>
#include <span>

// Qt 6.4's JPEG decoder turns CMYK into RGB dividing with truncation (k × c / 255),
// one level darker than the value in about one pixel in two. CMYK JPEG files are
// read here with libjpeg and converted rounding, as Pillow and ImageMagick do;
// every other JPEG is left to Qt.

// What a JPEG file's header says, read with libjpeg.
struct JpegFacts {
    int width = 0;
    int height = 0;
    int components = 0;
    bool cmyk = false; // CMYK or YCCK
    // A progressive file, or one whose components come in scans of their own, is
    // decoded through every DCT coefficient of the image, held at once.
    std::uint64_t coefficientBytes = 0;
};

// The facts of the JPEG file `jpeg`, whole; nothing when libjpeg cannot read its
// header.
std::optional<JpegFacts> ReadJpegFacts(std::span<const uchar> jpeg);

// The orientation the JPEG file's EXIF data records, as Qt's reader reads it.
QImageIOHandler::Transformations JpegOrientation(QFile& file);

// Decodes such a file to RGB32: the colours of an Adobe file (whose samples are
// stored inverted, as Photoshop writes them) and of any other; the orientation its
// EXIF data records applied; its JFIF resolution. Returns nothing when libjpeg
// reports the file broken, or when it declares more than kLargestImagePixels.
// Throws std::bad_alloc when the pixels' memory cannot be had. `file` is the open
// file whose bytes `jpeg` are, read again for its EXIF orientation.
std::optional<QImage> DecodeCmykJpeg(QFile& file, std::span<const uchar> jpeg);
