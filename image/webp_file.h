#pragma once

#include "image/image_format.h"

#include <QFile>

#include <optional>

// WebP files, decoded by Qt's plugin (libwebp), which refuses a file cut short.
// Qt declares no pixel format before decoding, so the header read is this file's.

bool IsWebp(QFile& file, const QByteArray& fileStart);

// The canvas's size and whether it has alpha, from the first chunk: an extended
// file's flags and canvas, a lossless bitstream's header, or a lossy frame's
// (which has no alpha); and what decoding holds beside the image: the file, and a
// lossless bitstream's pixels or a lossy one's alpha plane.
std::optional<ImageHeader> ReadWebpHeader(QFile& file, const QByteArray& fileStart);
