#include "png/png_writer.h"

#include "png/png_encoder.h"

#include <utility>

namespace {

// Chosen by measuring filters and levels on photographs and drawn images; the
// table and the reasoning are in bench/README.md.
constexpr PngEncoding kEncoding{PngFilter::Up, 5};

} // namespace

bool WritePng(QImage image, QIODevice& out, unsigned threads, const PngMetadata& metadata)
{
    return EncodePng(std::move(image), out, kEncoding, threads, metadata);
}
