#include "image/jpeg_file.h"

#include "image/jpeg_decoder.h"
#include "image/mapped_file.h"

bool IsJpeg(QFile&, const QByteArray& fileStart)
{
    return fileStart.startsWith("\xFF\xD8");
}

std::optional<ImageHeader> ReadJpegHeader(QFile& file, const QByteArray&)
{
    std::optional<JpegFacts> facts;
    if (const MappedFile mapped = MapWholeFile(file))
        facts = ReadJpegFacts(MappedBytes(mapped, file));
    if (!facts || facts->width <= 0 || facts->height <= 0)
        return std::nullopt;
    const QImageIOHandler::Transformations turn = JpegOrientation(file);
    const auto pixels = static_cast<std::uint64_t>(facts->width) * static_cast<std::uint64_t>(facts->height);
    ImageHeader header;
    header.size = QSize(facts->width, facts->height);
    header.dotsPerMeter = facts->dotsPerMeter;
    if (turn & QImageIOHandler::TransformationRotate90)
        header.size.transpose();
    // The file stays mapped, its pages read, while it is decoded; a CMYK row is
    // converted from a row of its own.
    header.decoderBytes = facts->coefficientBytes + static_cast<std::uint64_t>(file.size())
        + (facts->cmyk ? 4 * static_cast<std::uint64_t>(facts->width) : 0)
        + (turn != QImageIOHandler::TransformationNone ? 4 * pixels : 0);
    // The writer that keeps a JPEG as JPEG holds the file's mapped pages and every
    // coefficient, and the few MCUs under the text decoded.
    if (!facts->cmyk)
        header.keptJpegBytes = facts->allCoefficientBytes + static_cast<std::uint64_t>(file.size());
    return header;
}

OrRefusal<QImage> DecodeJpeg(QFile& file, const QByteArray&)
{
    const MappedFile mapped = MapWholeFile(file);
    if (!mapped)
        return FailureCause::kDamaged;
    return DecodeJpegFile(file, MappedBytes(mapped, file));
}
