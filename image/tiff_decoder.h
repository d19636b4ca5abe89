#pragma once

#include "image/image_format.h"

#include <QByteArray>
#include <QFile>
#include <QImage>

#include <optional>

// Every TIFF file is read with libtiff (Qt's plugin drops or premultiplies alpha,
// reads planes of 16-bit samples as if interleaved, refuses most sample sizes and
// formats, and takes unspecified extra samples for alpha).

// Whether `fileStart` begins as a TIFF file (classic or BigTIFF) does.
bool IsTiff(QFile& file, const QByteArray& fileStart);

// The first image's tags, read with libtiff: its size turned as its orientation
// says, 16 bits a channel for samples of more than 8 bits and for floats, alpha
// for an extra sample marked as alpha; what decoding holds beside the image: the
// row or tile decoded and the largest strip or tile as stored (no larger than the
// file), libtiff's RGBA reader's image of YCbCr turned into a copy. Nothing for a
// kind DecodeTiff does not read, tiles far larger than the image included.
std::optional<ImageHeader> ReadTiffHeader(QFile& file, const QByteArray& fileStart);

// Decodes the first image of the TIFF file read from `file` (see tiff_layout.h for
// the kinds read, tiff_samples.h and tiff_pixels.h for how samples become pixels):
// RGB32 or ARGB32 for samples of up to 8 bits, RGBX64 or RGBA64 above and for
// floating-point samples; straight alpha; the orientation the file records
// applied; the resolution and colour profile it records. Strips and tiles, samples
// stored together or in planes. Refused as damaged when libtiff reports the file
// broken (a strip or tile it cannot read or decode), as of a kind not decoded for
// the kinds ReadTiffLayout refuses so, as too large when the file declares more
// than kLargestImagePixels. Throws std::bad_alloc when the pixels' memory cannot
// be had.
OrRefusal<QImage> DecodeTiff(QFile& file, const QByteArray& fileStart);
