#pragma once

// What Qt 6.4's BMP decoder gets wrong, done right.

#include <QByteArray>
#include <QIODevice>
#include <QImage>

#include <optional>

// Qt 6.4's BMP decoder shifts the channels of 16-bit pixels into place instead of
// scaling them: a 5-bit channel at its top, 31, comes out as 248, not 255. Given the
// first bytes of the file (its headers) and the image Qt decoded from it, spreads
// each such channel, alpha included, over the full 0-255 range. Does nothing for
// any other file.
void ExpandShortBmpChannels(const QByteArray& fileStart, QImage& image);

// Qt 6.4 decodes a 32-bit BMP's bit fields of more than 8 bits as zeros (an
// 11-11-10 file comes out black) and refuses the alpha bit fields that follow a
// 40-byte header. Whether the file whose first bytes are `fileStart` is a 32-bit
// BMP whose pixels are bit fields, which DecodeBitFieldBmp32 reads instead.
bool IsBitFieldBmp32(const QByteArray& fileStart);

// Decodes such a file: RGB32 or ARGB32 (with an alpha field) when every field has
// at most 8 bits, RGBX64 or RGBA64 when one has more, each field widened to the
// full range; the resolution the file records. Returns nothing when the fields are
// not contiguous runs of bits, the pixels are cut short, or the file declares
// more than kLargestImagePixels. Throws std::bad_alloc when the pixels' memory
// cannot be had.
std::optional<QImage> DecodeBitFieldBmp32(const QByteArray& fileStart, QIODevice& file);

// Whether the file of `fileSize` bytes, whose first bytes are `fileStart`, is an
// uncompressed BMP file shorter than its headers say its pixels are; Qt's decoder
// gives the missing rows black.
bool BmpPixelsCutShort(const QByteArray& fileStart, qint64 fileSize);

// How many of the file's first bytes these functions look at: the file header,
// a 40-byte info header and four masks.
inline constexpr int kBmpHeaderBytes = 14 + 40 + 16;
