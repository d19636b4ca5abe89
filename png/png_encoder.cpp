#include "png/png_encoder.h"

#include "platform/pages.h"
#include "png/filter_trial.h"
#include "png/libdeflate_compressor.h"
#include "png/png_chunks.h"
#include "png/png_metadata_chunks.h"
#include "png/png_rows.h"
#include "png/sliced_deflate.h"

#include <QColorSpace>
#include <QtNumeric>

#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace {

constexpr std::array<std::uint8_t, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// Image data is cut into IDAT chunks of at most this size: far below PNG's chunk
// limit, and small enough that the tests' images cover the cut. A slice's piece,
// a little over the slice only where its data would not compress, takes one.
constexpr std::size_t kIdatChunkBytes = std::size_t{1} << 20;
static_assert(kIdatChunkBytes <= kPngMaxChunkData);
static_assert(kZlibSliceBytes <= kIdatChunkBytes);

constexpr char kIccProfileName[] = "ICC profile";

// The filtered image data: one filter-type byte per row, then the row's samples.
struct FilteredSize {
    std::size_t rowBytes; // samples only
    std::size_t total;
};

// Nothing if the sizes do not fit in a size_t.
std::optional<FilteredSize> FilteredSizeOf(const QImage& image, std::size_t bytesPerPixel)
{
    const auto width = static_cast<std::size_t>(image.width());
    const auto height = static_cast<std::size_t>(image.height());
    FilteredSize size{};
    if (qMulOverflow(width, bytesPerPixel, &size.rowBytes)
        || qMulOverflow(size.rowBytes + 1, height, &size.total))
        return std::nullopt;
    return size;
}

// Where the filtered rows go. An opaque image's filtered row (3 bytes a pixel, or 6
// at 16 bits, and the filter byte) is shorter than its row in the image (4 or 8
// bytes a pixel), so the rows are written over the image's own pixels when nothing
// else holds them: each row is read before it is written over, and its filtered
// form ends before the next row begins. Any other image gets a buffer of its own,
// height × (1 + rowBytes) bytes. libdeflate compresses whole buffers only, and
// slices are cut from one buffer, so one of the two must hold the whole filtered
// image.
class FilteredImage {
public:
    FilteredImage(QImage& image, FilteredSize size)
    {
        if (image.isDetached() && size.rowBytes < static_cast<std::size_t>(image.bytesPerLine())) {
            rows_ = image.bits();
        } else {
            own_.emplace(size.total);
            rows_ = own_->data();
        }
    }

    std::uint8_t* rows() const { return rows_; }

private:
    std::optional<PageBuffer> own_;
    std::uint8_t* rows_;
};

bool WriteHeader(QIODevice& out, const QImage& image, const PngPixelLayout& layout)
{
    std::array<std::uint8_t, 13> header{};
    std::uint8_t* at = PutBigEndian32(static_cast<std::uint32_t>(image.width()), header.data());
    at = PutBigEndian32(static_cast<std::uint32_t>(image.height()), at);
    at[0] = layout.bitDepth;
    at[1] = layout.colourType;
    // Compression, filter method and interlace stay 0: deflate, adaptive, none.
    return out.write(reinterpret_cast<const char*>(kSignature.data()), kSignature.size())
            == static_cast<qint64>(kSignature.size())
        && WritePngChunk(out, "IHDR", header);
}

bool WriteResolution(QIODevice& out, const QImage& image, bool recorded)
{
    // pHYs has no way to say "unknown": an image without a resolution gets none.
    if (!recorded || image.dotsPerMeterX() <= 0 || image.dotsPerMeterY() <= 0)
        return true;
    constexpr std::uint8_t kUnitMetre = 1;
    std::array<std::uint8_t, 9> resolution;
    std::uint8_t* at =
        PutBigEndian32(static_cast<std::uint32_t>(image.dotsPerMeterX()), resolution.data());
    at = PutBigEndian32(static_cast<std::uint32_t>(image.dotsPerMeterY()), at);
    *at = kUnitMetre;
    return WritePngChunk(out, "pHYs", resolution);
}

bool WriteProfile(QIODevice& out, std::span<const std::uint8_t> profile, libdeflate_compressor* compressor)
{
    return profile.empty() || WriteCompressedChunk(out, "iCCP", kIccProfileName, profile, compressor);
}

bool WriteColourProfile(QIODevice& out, const QImage& image, const PngColour& colour,
                        libdeflate_compressor* compressor)
{
    if (colour.fromSource) {
        for (const PngChunkCopy& chunk : colour.chunks) {
            const char type[5] = {chunk.type[0], chunk.type[1], chunk.type[2], chunk.type[3], 0};
            if (!WritePngChunk(out, type, chunk.data))
                return false;
        }
        return WriteProfile(out, colour.iccProfile, compressor);
    }
    if (!image.colorSpace().isValid())
        return true;
    const QByteArray profile = image.colorSpace().iccProfile();
    return WriteProfile(out,
                        {reinterpret_cast<const std::uint8_t*>(profile.constData()),
                         static_cast<std::size_t>(profile.size())},
                        compressor);
}

bool WriteImageData(QIODevice& out, const std::vector<ZlibPiece>& data)
{
    for (const ZlibPiece& piece : data) {
        const std::span<const std::uint8_t> bytes = piece.view();
        for (std::size_t at = 0; at < bytes.size(); at += kIdatChunkBytes) {
            if (!WritePngChunk(out, "IDAT", bytes.subspan(at, std::min(kIdatChunkBytes, bytes.size() - at))))
                return false;
        }
    }
    return true;
}

// The zlib stream of the filtered rows, as the encoding's size bound says;
// `compressor` is at the encoding's level.
std::optional<std::vector<ZlibPiece>> CompressImageData(libdeflate_compressor* compressor,
                                                        std::span<const std::uint8_t> rows,
                                                        PngEncoding encoding, unsigned threads)
{
    if (rows.size() <= encoding.slicedAbove)
        return CompressWhole(compressor, rows);
    return CompressInSlices(rows, encoding.level, threads);
}

bool Encode(QImage image, QIODevice& out, PngEncoding encoding, unsigned threads, const PngMetadata& metadata)
{
    const PngPixelLayout layout = PngLayoutFor(image);
    // Nothing to do when the image is already in the format rows are read in.
    image.convertTo(layout.readFormat);
    if (image.isNull())
        return false;
    const std::optional<FilteredSize> size = FilteredSizeOf(image, layout.bytesPerPixel);
    if (!size)
        return false;
    const Compressor compressor(libdeflate_alloc_compressor(encoding.level));
    if (!compressor)
        return false;

    const PngFilter filter = encoding.rival
        ? FilterOfSmallestSample(image, layout, std::array{encoding.filter, *encoding.rival}, compressor.get())
        : encoding.filter;

    // Peak memory is here: the image, or the filtered rows written over it, and the
    // compressed stream.
    std::optional<std::vector<ZlibPiece>> compressed;
    {
        const FilteredImage filtered(image, *size);
        FilterPngRows(image, layout, filter, 0, image.height(), filtered.rows());
        compressed = CompressImageData(compressor.get(), {filtered.rows(), size->total}, encoding, threads);
    }
    if (!compressed)
        return false;

    // Only the image's size, resolution and colour space are read from here on.
    return WriteHeader(out, image, layout) && WriteResolution(out, image, metadata.resolution)
        && WriteColourProfile(out, image, metadata.colour, compressor.get())
        && WriteMetadataChunks(out, metadata, compressor.get())
        && WriteImageData(out, *compressed)
        && WritePngChunk(out, "IEND", {});
}

} // namespace

bool EncodePng(QImage image, QIODevice& out, PngEncoding encoding, unsigned threads, const PngMetadata& metadata)
{
    if (image.isNull())
        return false;
    return Encode(std::move(image), out, encoding, threads, metadata);
}
