#include "image/jpeg_file.h"

#include "image/cmyk_jpeg.h"
#include "image/cut_short.h"
#include "image/mapped_file.h"
#include "image/qt_reader.h"

#include <span>

namespace {

std::span<const uchar> Bytes(const MappedFile& mapped, const QFile& file)
{
    return {mapped.get(), static_cast<std::size_t>(file.size())};
}

} // namespace

bool IsJpeg(QFile&, const QByteArray& fileStart)
{
    return fileStart.startsWith("\xFF\xD8");
}

std::optional<ImageHeader> ReadJpegHeader(QFile& file, const QByteArray&)
{
    std::optional<JpegFacts> facts;
    if (const MappedFile mapped = MapWholeFile(file))
        facts = ReadJpegFacts(Bytes(mapped, file));
    if (!facts || facts->width <= 0 || facts->height <= 0)
        return std::nullopt;
    const QImageIOHandler::Transformations turn = JpegOrientation(file);
    const auto pixels = static_cast<std::uint64_t>(facts->width) * static_cast<std::uint64_t>(facts->height);
    // Qt decodes grey as it is stored, a byte a pixel, and the loader converts it.
    const std::uint64_t asDecoded = !facts->cmyk && facts->components == 1 ? pixels : 4 * pixels;
    ImageHeader header;
    header.size = QSize(facts->width, facts->height);
    if (turn & QImageIOHandler::TransformationRotate90)
        header.size.transpose();
    header.decoderBytes = facts->coefficientBytes + (asDecoded == pixels ? pixels : 0)
        + (turn != QImageIOHandler::TransformationNone ? asDecoded : 0);
    // A CMYK file stays mapped, its pages read, while it is decoded.
    if (facts->cmyk)
        header.decoderBytes += static_cast<std::uint64_t>(file.size());
    return header;
}

// The file is checked, and read when it is CMYK, through one mapping of the whole
// file, dropped before Qt decodes the others.
std::optional<QImage> DecodeJpeg(QFile& file, const QByteArray&)
{
    if (const MappedFile mapped = MapWholeFile(file)) {
        const std::span<const uchar> jpeg = Bytes(mapped, file);
        if (JpegEndsEarly(jpeg))
            return std::nullopt;
        const std::optional<JpegFacts> facts = ReadJpegFacts(jpeg);
        if (facts && facts->cmyk)
            return DecodeCmykJpeg(file, jpeg);
    }
    return DecodeWithQt(file);
}
