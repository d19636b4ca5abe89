#pragma once

#include "image/image_format.h"

#include <QFile>
#include <QImage>

#include <optional>

// Qt's image plugins, behind the entries of the table that use them: JPEG (but
// CMYK), BMP (but bit fields), GIF, WebP, and every other format a plugin reads
// (TGA, ICO, PNM, XPM...), whose plugins refuse a file cut short.

// Whether one of Qt's plugins reads the file, judged from its content (and, for
// formats without a signature, such as TGA, from its name).
bool QtReads(QFile& file, const QByteArray& fileStart);

// The size and pixel format Qt's plugin declares, its EXIF orientation applied,
// and the image Qt decodes before the loader converts or turns it.
std::optional<ImageHeader> ReadQtHeader(QFile& file, const QByteArray& fileStart);

// Decodes `file` with Qt's plugins, its EXIF orientation applied, in the format
// the loader draws on: RGB32, ARGB32 (images with alpha), RGBX64 or RGBA64
// (16-bit sources). Refused as too large when it declares more than
// kLargestImagePixels, else as damaged when Qt cannot decode it: Qt's plugins say
// no more (and report memory they could not have that way too). Throws
// std::bad_alloc when the conversion to that format cannot have its memory.
OrRefusal<QImage> DecodeWithQt(QFile& file);

// The same, for the table's last entry.
OrRefusal<QImage> DecodeWithQt(QFile& file, const QByteArray& fileStart);
