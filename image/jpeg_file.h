#pragma once

#include "image/image_format.h"

#include <QFile>
#include <QImage>

#include <optional>

// JPEG files, decoded with libjpeg (jpeg_decoder.h); a file without its end
// marker is refused first (cut_short.h).

bool IsJpeg(QFile& file, const QByteArray& fileStart);

// libjpeg's reading of the header: the size (turned as its EXIF orientation
// says), and what decoding holds besides the image: the file's mapped pages, a
// progressive file's coefficients, a CMYK row, the copy an orientation is
// applied to.
std::optional<ImageHeader> ReadJpegHeader(QFile& file, const QByteArray& fileStart);

OrRefusal<QImage> DecodeJpeg(QFile& file, const QByteArray& fileStart);
