#pragma once

#include "glyphane/image_text_pair.h"
#include "glyphane/metadata_block.h"
#include "glyphane/output_options.h"
#include "metadata/photo_metadata.h"
#include "png/png_metadata.h"

#include <QFile>
#include <QSize>

#include <string_view>

// What a pair's output carries besides its pixels: with `options.keepMetadata`, the
// image file's metadata, read as the `format` its decoder found (ImageFormat::name),
// made true for an output of `outputSize` (MetadataForOutput); in every case how
// its colours are described (ColourForOutput), a pHYs only where the file recorded a
// resolution, and the pair's text, as drawn, as the last iTXt « Comment », so that
// the words on the picture can be searched and read aloud.
struct PairMetadata {
    PngMetadata chunks;
    MetadataBlocks damagedLeftOut = 0;  // the damaged blocks left out
};

// The metadata blocks of the image file at `imagePath` as they stand, read as the
// `format` its decoder found (ImageFormat::name); none where it cannot be read.
PhotoMetadata ReadImageFileMetadata(const std::string& imagePath, std::string_view format);
// As above, from the image's `file`, open for reading.
PhotoMetadata ReadImageFileMetadata(QFile& file, std::string_view format);

PairMetadata MetadataOfPair(const ImageTextPair& pair, QSize outputSize, bool resolutionRecorded,
                            std::string_view format, const OutputOptions& options);
// As above, from the file's metadata already read (ReadImageFileMetadata), so that
// a pair whose caption's fields were filled from it does not read it again.
PairMetadata MetadataOfPair(const ImageTextPair& pair, const PhotoMetadata& source, QSize outputSize,
                            bool resolutionRecorded, const OutputOptions& options);

// The pair's text as drawn, which the output records: the list line's break is no
// part of it.
QString PairCaption(const std::string& text);
