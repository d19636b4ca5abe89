#pragma once

#include "glyphane/or_refusal.h"

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QSize>

#include <cstdint>
#include <optional>

// One reader per image format, all in one table (image_format.cpp): how a file is
// recognised, how its header is read without decoding its pixels, how it is
// decoded, and how a damaged or cut-short file is refused. Each decoder gives the
// image ready to draw on (see DecodeImagePixels) or refuses it, saying why: a file it
// finds damaged or cut short is refused rather than have its missing part made up
// (the policy is the same for every format, only the way each finds out differs),
// and so is a kind of image it does not decode, and a size over the bound.

// What a file's header says of the image it decodes to, learnt without its pixels.
struct ImageHeader {
    QSize size;                     // the decoded image's, its orientation applied
    bool deep = false;              // 16 bits a channel (RGBX64, RGBA64), else 8
    bool alpha = false;             // with an alpha channel
    // What decoding holds at its peak besides the decoded image: a progressive
    // JPEG's coefficients, the image Qt decodes before it is converted or turned,
    // a reader's rows, tiles and strips as stored, a file held whole; or, after
    // the decode, the pages of the file its metadata is read from.
    std::uint64_t decoderBytes = 0;
    // The resolution the file records, in dots per metre, as the decoded image
    // will have it; empty where the header read does not learn it, and the image
    // is drawn on at 96 dpi.
    QSize dotsPerMeter;
    // What writing a JPEG again as JPEG holds at its peak instead of all that (its
    // file and every coefficient of it); none for a file that is not written so
    // (not a JPEG, or a CMYK one).
    std::optional<std::uint64_t> keptJpegBytes;

    // The decoded image's bytes: 4 a pixel, 8 at 16 bits a channel.
    std::uint64_t DecodedBytes() const
    {
        return static_cast<std::uint64_t>(size.width()) * static_cast<std::uint64_t>(size.height()) * (deep ? 8 : 4);
    }
};

struct ImageFormat {
    const char* name;
    // Whether the file, whose first kFileStartBytes bytes are `fileStart`, is one
    // of this format's.
    bool (*recognises)(QFile& file, const QByteArray& fileStart);
    // Nothing when the header cannot be read or declares no size.
    std::optional<ImageHeader> (*readHeader)(QFile& file, const QByteArray& fileStart);
    // Refused as FailureCause::kDamaged when the file is damaged or cut short,
    // kUnsupportedKind when it is of a kind the reader does not decode, kTooLarge
    // (TooLargeRefusal) when larger than kLargestImagePixels, which is checked
    // before any pixel memory is claimed; and once DecodeStopped() (decode_stop.h),
    // which it looks at between rows where its decoder lets it. Throws
    // std::bad_alloc when the pixels' memory cannot be had.
    OrRefusal<QImage> (*decode)(QFile& file, const QByteArray& fileStart);
};

// How many of a file's first bytes the recognisers and header reads are given.
inline constexpr int kFileStartBytes = 14 + 40 + 16; // a BMP's file header, info header and four masks

// The format of the open file whose first bytes are `fileStart`, or null when no
// reader recognises it. Each format is recognised by its content, whatever the
// file's name (but for those without a signature Qt reads, such as TGA).
const ImageFormat* FindImageFormat(QFile& file, const QByteArray& fileStart);
