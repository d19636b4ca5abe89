#pragma once

#include "image/image_format.h"

#include <QFile>
#include <QImage>

#include <optional>

// GIF files, decoded by Qt (the first frame). Qt's decoder gives a file cut short
// within its first image that image with the missing part made up, so the file's
// blocks are walked first, up to the end of the first image's data.

bool IsGif(QFile& file, const QByteArray& fileStart);

// The size Qt decodes to: the logical screen's, a side the screen declares as 0
// taken from the first image's extent; alpha where the first image has a
// transparent colour or does not cover the screen, as Qt decodes it. Nothing
// without a first image.
std::optional<ImageHeader> ReadGifHeader(QFile& file, const QByteArray& fileStart);

OrRefusal<QImage> DecodeGif(QFile& file, const QByteArray& fileStart);
