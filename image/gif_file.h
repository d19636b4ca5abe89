#pragma once

#include "image/image_format.h"

#include <QFile>
#include <QImage>

#include <optional>

// GIF files, decoded by Qt (the first frame). Qt's decoder gives a file cut short
// within its first image that image with the missing part made up, so the file's
// blocks are walked first, up to the end of the first image's data.

bool IsGif(QFile& file, const QByteArray& fileStart);

// The logical screen's size, which Qt decodes to; alpha where the first image has
// a transparent colour or does not cover the screen, as Qt decodes it.
std::optional<ImageHeader> ReadGifHeader(QFile& file, const QByteArray& fileStart);

std::optional<QImage> DecodeGif(QFile& file, const QByteArray& fileStart);
