#include "image/declared_size.h"

#include "image/image_loader.h"

#include <QFile>
#include <QImageReader>

#include <new>

namespace {

// The peak over the decoded image, in halves, measured with glyphane-batch -j 1
// above its peak on a 1×1 image (bench/README.md, "One job, one photograph"):
// 1.32 on a baseline JPEG (the image and its compressed PNG stream), up to 1.91 on
// progressive ones, whose decoder holds every DCT coefficient, about one more
// image, while it writes the pixels; 2.0 for a 200-megapixel JPEG; 1.25 for
// Dragonfly as an opaque PNG. Twice the image covers them all. With alpha, the
// filtered rows are longer than the pixels and need a buffer of their own, about
// one more image: 2.31 for Dragonfly as a PNG with alpha; two and a half.
constexpr std::uint64_t kOpaquePeakInHalves = 4;
constexpr std::uint64_t kAlphaPeakInHalves = 5;

// The loader draws on 64-bit pixels for 16-bit sources, on 32-bit ones otherwise.
std::uint64_t BytesPerDecodedPixel(QImage::Format declared)
{
    switch (declared) {
    case QImage::Format_Grayscale16:
    case QImage::Format_RGBX64:
    case QImage::Format_RGBA64:
    case QImage::Format_RGBA64_Premultiplied:
        return 8;
    default:
        return 4;
    }
}

std::uint64_t ExpectedMemoryFromHeader(const QString& path)
{
    // Opened here, as the loader does, so that Qt tries no other name.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    QImageReader reader(&file);
    const QSize declared = reader.size();
    if (declared.isEmpty() || TooManyPixels(declared.width(), declared.height()))
        return 0;
    const auto pixels = static_cast<std::uint64_t>(declared.width()) * static_cast<std::uint64_t>(declared.height());
    // Only the format the file declares tells alpha before decoding: an indexed
    // image with a transparent colour counts as opaque.
    const QImage::Format format = reader.imageFormat();
    const bool alpha = QImage::toPixelFormat(format).alphaUsage() == QPixelFormat::UsesAlpha;
    return pixels * BytesPerDecodedPixel(format) * (alpha ? kAlphaPeakInHalves : kOpaquePeakInHalves) / 2;
}

} // namespace

std::uint64_t ExpectedMemoryToCaption(const QString& path)
{
    // Learnt on a worker thread outside any pair's work, where an exception would
    // end the program: memory short already shows when the pair is decoded.
    try {
        return ExpectedMemoryFromHeader(path);
    } catch (const std::bad_alloc&) {
        return 0;
    }
}
