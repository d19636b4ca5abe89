#include "image/jpeg_file.h"

#include "image/cut_short.h"
#include "image/jpeg_decoder.h"
#include "image/mapped_file.h"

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
    ImageHeader header;
    header.size = QSize(facts->width, facts->height);
    if (turn & QImageIOHandler::TransformationRotate90)
        header.size.transpose();
    // The file stays mapped, its pages read, while it is decoded; a CMYK row is
    // converted from a row of its own.
    header.decoderBytes = facts->coefficientBytes + static_cast<std::uint64_t>(file.size())
        + (facts->cmyk ? 4 * static_cast<std::uint64_t>(facts->width) : 0)
        + (turn != QImageIOHandler::TransformationNone ? 4 * pixels : 0);
    return header;
}

// The end marker is looked for first, so that a file cut short is refused before
// any of it is decoded; libjpeg's warnings refuse the rest.
std::optional<QImage> DecodeJpeg(QFile& file, const QByteArray&)
{
    const MappedFile mapped = MapWholeFile(file);
    if (!mapped)
        return std::nullopt;
    const std::span<const uchar> jpeg = Bytes(mapped, file);
    if (JpegEndsEarly(jpeg))
        return std::nullopt;
    return DecodeJpegFile(file, jpeg);
}
