#pragma once

#include "image/image_format.h"

#include <QFile>
#include <QImage>

#include <optional>

// BMP files: 16-bit ones and 32-bit ones with bit fields decoded by hand
// (bmp_bit_fields.h), the others (1- to 8-bit palettes, RLE, 24-bit, OS/2) by Qt.
// Qt's decoder gives a file cut short its missing rows in black, so the file's
// length is checked first: uncompressed pixels must all be there, and the
// run-length codes of an RLE file must reach its end-of-bitmap code or its last row.

bool IsBmp(QFile& file, const QByteArray& fileStart);

// The size the info header gives and the pixels it decodes to; a palette image is
// decoded by Qt a byte a pixel, then converted.
std::optional<ImageHeader> ReadBmpHeader(QFile& file, const QByteArray& fileStart);

// Refused as damaged when cut short, as too large over kLargestImagePixels, and as
// a kind not decoded when compressed otherwise than as run lengths or bit fields
// (a JPEG or a PNG held in a BMP, OS/2's Huffman coding).
OrRefusal<QImage> DecodeBmp(QFile& file, const QByteArray& fileStart);
