#pragma once

#include "glyphane/output_options.h"
#include "png/png_encoder.h"
#include "png/png_metadata.h"

#include <QIODevice>
#include <QImage>

// Writes `image` to `out` as a PNG file: signature, IHDR, pHYs with the image's
// resolution (dotsPerMeterX/Y) unless `metadata` says its source recorded none, the
// source's colour chunks where `metadata` carries them (PngColour) or else iCCP when
// the image has a valid colour space, the other chunks of `metadata`, IDAT, IEND. Opaque images become 8-bit RGB, images with an alpha channel 8-bit RGBA
// (not premultiplied), 64-bit images (RGBX64, RGBA64, RGBA64_Premultiplied) 16 bits
// per channel. Any other format is converted to one of these first.
//
// An image handed over with nothing else sharing its pixels (moved in, not copied)
// has them overwritten while it is encoded, which saves a copy of the image; a
// copy shared with the caller is left as it was.
//
// The compression, most of the time taken, runs on the calling thread; for an
// image beyond kSlicedAboveBytes of filtered data (png_encoder.h), on up to
// `threads` - 1 more too, which WritePng starts and joins before it returns. The
// file is the same byte for byte whatever `threads`: a thread count only changes
// how soon it is written.
//
// `compression` chooses the filter and the deflate level (EncodingOf); every level
// writes the same pixels.
//
// Returns false if the image is null, Qt cannot convert it (it gives a null image
// when its own memory runs short) or `out` refuses a write; what was written to
// `out` by then is incomplete and must be discarded. Throws std::bad_alloc when the
// buffers of the filtered or compressed data cannot be had.
bool WritePng(QImage image, QIODevice& out, unsigned threads = 1, const PngMetadata& metadata = {},
              Compression compression = Compression::kDefault);

// The encoding WritePng uses at `compression`.
PngEncoding EncodingOf(Compression compression);
