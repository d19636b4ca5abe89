#pragma once

// What Qt 6.4's BMP decoder gets wrong, done right.

#include <QByteArray>
#include <QIODevice>
#include <QImage>

#include <optional>

// Qt 6.4's BMP decoder gets pixels stored as bit fields wrong in three ways: it
// shifts a 16-bit pixel's channels into place instead of scaling them (a 5-bit
// channel at its top, 31, comes out as 248, not 255), decodes a 32-bit file's
// fields of more than 8 bits as zeros (an 11-11-10 file comes out black), and
// refuses the alpha bit fields that follow a 40-byte header and the 16-bit files of
// a 56-byte header. Whether the file whose first bytes are `fileStart` is a 16- or
// 32-bit BMP whose pixels are bit fields (a 16-bit file without them stores 5-5-5),
// after one of Windows' info headers, which DecodeBitFieldBmp reads instead.
bool IsBitFieldBmp(const QByteArray& fileStart);

// Decodes such a file: RGB32 or ARGB32 (with an alpha field) when every field has
// at most 8 bits, each spread over 0-255 rounding down as Pillow does; RGBX64 or
// RGBA64 when one has more, each field widened to the full range; the resolution
// the file records. Returns nothing when the fields are not contiguous runs of
// bits, the pixels are cut short, or the file declares more than
// kLargestImagePixels. Throws std::bad_alloc when the pixels' memory cannot be had.
std::optional<QImage> DecodeBitFieldBmp(const QByteArray& fileStart, QIODevice& file);

// Whether the file of `fileSize` bytes, whose first bytes are `fileStart`, is an
// uncompressed BMP file shorter than its headers say its pixels are; Qt's decoder
// gives the missing rows black.
bool BmpPixelsCutShort(const QByteArray& fileStart, qint64 fileSize);

// How many of the file's first bytes these functions look at: the file header,
// a 40-byte info header and four masks.
inline constexpr int kBmpHeaderBytes = 14 + 40 + 16;
