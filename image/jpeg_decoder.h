#pragma once

#include "glyphane/or_refusal.h"

#include <QFile>
#include <QImage>
#include <QImageIOHandler>

#include <cstdint>
#include <optional>
#include <span>

// Every JPEG file is decoded here with libjpeg, for two reasons Qt's reader cannot
// meet. Qt's decoder gives a file cut short or corrupt in its scan data with the
// missing part made up and reports success, passing libjpeg's warning on only as a
// message; here those warnings refuse the file. And Qt 6.4 turns CMYK into RGB
// dividing with truncation (k × c / 255), one level darker than the value in about
// one pixel in two; here CMYK is converted rounding, as Pillow and ImageMagick do.
// Every other pixel is the one Qt's reader gives: the same libjpeg, with the same
// settings (its accurate inverse DCT and smooth upsampling).

// What a JPEG file's header says, read with libjpeg.
struct JpegFacts {
    int width = 0;
    int height = 0;
    int components = 0;
    bool cmyk = false; // CMYK or YCCK
    // A progressive file, or one whose components come in scans of their own, is
    // decoded through every DCT coefficient of the image, held at once.
    std::uint64_t coefficientBytes = 0;
    QSize dotsPerMeter;  // the JFIF density; empty where the file records none
    // Every DCT coefficient of the image, whatever the file's kind: what a JPEG
    // kept as JPEG holds (OutputOptions::keepJpeg).
    std::uint64_t allCoefficientBytes = 0;
};

// The facts of the JPEG file `jpeg`, whole; nothing when libjpeg cannot read its
// header.
std::optional<JpegFacts> ReadJpegFacts(std::span<const uchar> jpeg);

// The orientation the JPEG file's EXIF data records, as Qt's reader reads it.
QImageIOHandler::Transformations JpegOrientation(QFile& file);

// Decodes the JPEG file `jpeg`, whole, to RGB32: grey, YCbCr and RGB as libjpeg
// gives them, CMYK converted (the samples of an Adobe file are stored inverted, as
// Photoshop writes them); the orientation its EXIF data records applied; its JFIF
// resolution and its ICC profile. Refused as damaged when the file has no end
// marker, when libjpeg reports it broken, or warns that its data ends early or is
// corrupt (a part of the picture made up); as of a kind not decoded when libjpeg
// reads it but does not decode its process, precision or colours (a lossless or a
// 12-bit JPEG); as too large when it declares more than kLargestImagePixels.
// Throws std::bad_alloc when the pixels' memory cannot be had.
// `file` is the open file whose bytes `jpeg` are, read again for its EXIF
// orientation.
//
// With a `reduction` of 2, 4 or 8, libjpeg itself decodes the image at that
// fraction of its size (a side's part block giving a pixel of its own), with its
// fast inverse DCT and plain upsampling: a sketch, refused as the whole is.
OrRefusal<QImage> DecodeJpegFile(QFile& file, std::span<const uchar> jpeg, unsigned reduction = 1);
