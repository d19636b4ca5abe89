#pragma once

#include "glyphane/or_refusal.h"
#include "image/bmp_header.h"

#include <QIODevice>
#include <QImage>

// Qt 6.4's BMP decoder gets pixels stored as bit fields wrong in three ways: it
// shifts a 16-bit pixel's channels into place instead of scaling them (a 5-bit
// channel at its top, 31, comes out as 248, not 255), decodes a 32-bit file's
// fields of more than 8 bits as zeros (an 11-11-10 file comes out black), and
// refuses the alpha bit fields that follow a 40-byte header and the 16-bit files of
// a 56-byte header. Every 16-bit file, and every 32-bit one with bit fields, is
// decoded here instead (those whose header has `masks`).

// What such a file decodes to: RGB32 or ARGB32 (with an alpha field) when every
// field has at most 8 bits, RGBX64 or RGBA64 when one has more.
QImage::Format BitFieldFormat(const BmpHeader& header);

// Decodes such a file: each field of up to 8 bits spread over 0-255 rounding down,
// as Pillow does, wider ones widened to the full 16-bit range; the resolution the
// file records. Refused as damaged when the fields are not contiguous runs of
// bits or the pixels are cut short, as too large when the file declares more than
// kLargestImagePixels. Throws std::bad_alloc when the pixels' memory cannot be had.
OrRefusal<QImage> DecodeBitFieldBmp(const BmpHeader& header, QIODevice& file);
