#include "png/png_writer.h"

#include <utility>

PngEncoding EncodingOf(Compression compression)
{
    // Chosen by measuring filters and levels on photographs (and drawn images, for
    // the default); the tables and the reasoning are in bench/README.md.
    switch (compression) {
    case Compression::kFast: return {PngFilter::Up, 1};
    case Compression::kSmall: return {PngFilter::Up, 7, kSlicedAboveBytes, PngFilter::Adaptive};
    case Compression::kDefault: break;
    }
    return {PngFilter::Up, 5};
}

bool WritePng(QImage image, QIODevice& out, unsigned threads, const PngMetadata& metadata, Compression compression)
{
    return EncodePng(std::move(image), out, EncodingOf(compression), threads, metadata);
}
