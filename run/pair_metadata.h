#pragma once

#include "glyphane/image_text_pair.h"
#include "glyphane/output_options.h"
#include "metadata/photo_metadata.h"
#include "png/png_metadata.h"

#include <QSize>

// What a pair's output carries besides its pixels: with `options.keepMetadata`, the
// image file's metadata made true for an output of `outputSize`
// (MetadataForOutput); in every case a pHYs only where the file recorded a
// resolution, and the pair's text, as drawn, as the last iTXt « Comment », so that
// the words on the picture can be searched and read aloud.
struct PairMetadata {
    PngMetadata chunks;
    bool damagedLeftOut = false;  // a damaged block was left out
};

// The metadata blocks of the image file at `imagePath` as they stand; none where
// it cannot be read.
PhotoMetadata ReadImageFileMetadata(const std::string& imagePath);

PairMetadata MetadataOfPair(const ImageTextPair& pair, QSize outputSize, bool resolutionRecorded,
                            const OutputOptions& options);
