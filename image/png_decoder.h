#pragma once

#include "image/image_format.h"

#include <QByteArray>
#include <QFile>
#include <QImage>

#include <optional>

// Whether `fileStart` begins with the PNG signature.
bool IsPng(QFile& file, const QByteArray& fileStart);

// The header and the chunks before the pixels, read with libpng: the size, 16 bits
// a channel for 16-bit files, alpha for an alpha channel or a transparent colour.
// Text chunks are skipped unread, however long they say they are.
std::optional<ImageHeader> ReadPngHeader(QFile& file, const QByteArray& fileStart);

// Decodes the PNG file read from `file` with libpng: every colour type and bit
// depth, tRNS, interlacing. Pixels come as the file stores them (no gamma applied),
// in RGB32 or ARGB32, or RGBX64 or RGBA64 for 16-bit files; the resolution is the
// pHYs chunk's (nothing set where it records none); the colour space is taken from
// iCCP, sRGB, gAMA and cHRM as Qt's own PNG reader takes it.
// Text chunks are skipped unread, as in ReadPngHeader.
// Refuses the file as damaged when libpng reports it broken or truncated, and as
// too large when it declares more than kLargestImagePixels, which is checked before
// any pixel memory is claimed. Throws std::bad_alloc when the pixels' memory cannot
// be reserved.
OrRefusal<QImage> DecodePng(QFile& file, const QByteArray& fileStart);
