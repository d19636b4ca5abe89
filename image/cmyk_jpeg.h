#pragma once

#include <QByteArray>
#include <QFile>
#include <QImage>

#include <optional>

// Qt 6.4's JPEG decoder turns CMYK into RGB dividing with truncation (k × c / 255),
// one level darker than the value in about one pixel in two. CMYK JPEG files are
// read here with libjpeg and converted rounding, as Pillow and ImageMagick do;
// every other JPEG is left to Qt.

// Whether the JPEG file whose first bytes are `fileStart` stores CMYK (or YCCK).
bool IsCmykJpeg(QFile& file, const QByteArray& fileStart);

// Decodes such a file to RGB32: the colours of an Adobe file (whose samples are
// stored inverted, as Photoshop writes them) and of any other; the orientation its
// EXIF data records applied; its JFIF resolution. Returns nothing when libjpeg
// reports the file broken, or when it declares more than kLargestImagePixels.
// Throws std::bad_alloc when the pixels' memory cannot be had.
std::optional<QImage> DecodeCmykJpeg(QFile& file);
