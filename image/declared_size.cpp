#include "image/declared_size.h"

#include "image/image_format.h"
#include "image/image_loader.h"

#include <QFile>

#include <algorithm>
#include <new>

namespace {

// The PNG stream the writer compresses a photograph into, in hundredths of the
// decoded image, its compression buffer and libdeflate's state included: measured
// with glyphane-batch -j 1 above its peak on a 1×1 image (bench/README.md, "One
// job, one image of each kind"). The same at every compression level: the fast
// level's stream, about a tenth larger, stays within the estimate's margin
// ("Compression levels").
constexpr std::uint64_t kCompressedPercent = 35;

// At its peak a pair holds the decoded image and the largest of what decoding held
// besides it (see ImageHeader::decoderBytes), what drawing the text holds, and what
// the PNG writer holds: the compressed stream, and for an image with alpha its
// filtered rows too, about one more image (an opaque image's rows are filtered over
// its own pixels). Each is given back before the next starts.
std::uint64_t PeakMemory(const ImageHeader& header, std::uint64_t drawing)
{
    const std::uint64_t image = header.DecodedBytes();
    const std::uint64_t filtered = header.alpha ? image + static_cast<std::uint64_t>(header.size.height()) : 0;
    const std::uint64_t writer = filtered + image * kCompressedPercent / 100;
    return image + std::max({header.decoderBytes, drawing, writer});
}

std::uint64_t ExpectedMemoryFromHeader(const QString& path, const DrawingMemory& drawing, bool keepJpeg)
{
    // Opened here, as the loader does, so that Qt tries no other name.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray fileStart = file.peek(kFileStartBytes);
    const ImageFormat* format = FindImageFormat(file, fileStart);
    if (!format)
        return 0;
    const std::optional<ImageHeader> header = format->readHeader(file, fileStart);
    if (!header || header->size.isEmpty() || TooManyPixels(header->size.width(), header->size.height()))
        return 0;
    const std::uint64_t drawingBytes = drawing ? drawing(*header) : 0;
    if (keepJpeg && header->keptJpegBytes)
        return *header->keptJpegBytes + drawingBytes;
    return PeakMemory(*header, drawingBytes);
}

} // namespace

std::uint64_t ExpectedMemoryToCaption(const QString& path, const DrawingMemory& drawing, bool keepJpeg)
{
    // Learnt on a worker thread outside any pair's work, where an exception would
    // end the program: memory short already shows when the pair is decoded.
    try {
        return ExpectedMemoryFromHeader(path, drawing, keepJpeg);
    } catch (const std::bad_alloc&) {
        return 0;
    }
}
