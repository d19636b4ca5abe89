#pragma once

#include <QString>

// How hard the PNG writer compresses an output. Every level writes the same pixels;
// they trade processor time for bytes (bench/README.md has the figures).
enum class Compression {
    kFast,     // the least processor time, for a cluster that pays by it
    kDefault,  // what an output has always been, byte for byte
    kSmall,    // the fewest bytes, for an archive
};

// What an output carries besides its captioned picture, the same for every pair of
// a run.
struct OutputOptions {
    // The source's metadata (EXIF, XMP, IPTC, text chunks, comments) carried over,
    // made true for the output. False: only what the picture needs, its ICC profile
    // and its resolution, for photographs shared without their place and camera.
    // The caption, which the picture shows anyway, is recorded either way.
    bool keepMetadata = true;
    Compression compression = Compression::kDefault;
    // A JPEG source written as a JPEG ("<image>_txt.jpg"): its blocks copied as they
    // are but for the MCUs under the text, which are coded again, and its segments
    // copied. False: every output a PNG, as always.
    bool keepJpeg = false;
    // The folder the outputs go to, the images' folders kept below it
    // (PlaceOutputsIn); empty: beside each image.
    QString outputFolder;

    friend bool operator==(const OutputOptions&, const OutputOptions&) = default;
};
