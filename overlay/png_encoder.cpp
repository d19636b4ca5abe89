#include "overlay/png_encoder.h"

#include "overlay/huge_page_buffer.h"
#include "overlay/png_chunks.h"
#include "overlay/png_rows.h"

#include <QColorSpace>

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

using Bytes = std::span<const std::uint8_t>;

constexpr std::array<std::uint8_t, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// Image data is cut into IDAT chunks of this size: far below PNG's chunk limit,
// and small enough that the tests' images cover the cut.
constexpr std::size_t kIdatChunkBytes = std::size_t{1} << 20;
static_assert(kIdatChunkBytes <= kPngMaxChunkData);

constexpr char kIccProfileName[] = "ICC profile";

struct CompressorFree {
    void operator()(libdeflate_compressor* compressor) const
    {
        libdeflate_free_compressor(compressor);
    }
};
using Compressor = std::unique_ptr<libdeflate_compressor, CompressorFree>;

struct Compressed {
    HugePageBuffer buffer;
    std::size_t size;

    Bytes bytes() const { return {buffer.data(), size}; }
};

// The zlib stream of the image data, or nothing if libdeflate fails. The buffer is
// sized for the worst case, a little over the input, but only the pages libdeflate
// writes are committed: it costs what the compressed data takes.
std::optional<Compressed> CompressImageData(libdeflate_compressor* compressor, Bytes input)
{
    HugePageBuffer buffer(libdeflate_zlib_compress_bound(compressor, input.size()));
    const std::size_t size = libdeflate_zlib_compress(compressor, input.data(), input.size(),
                                                      buffer.data(), buffer.size());
    if (size == 0)
        return std::nullopt;
    return Compressed{std::move(buffer), size};
}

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
    if (__builtin_mul_overflow(width, bytesPerPixel, &size.rowBytes)
        || __builtin_mul_overflow(size.rowBytes + 1, height, &size.total))
        return std::nullopt;
    return size;
}

// The whole image, filtered row by row: the one copy of the pixels the encoder
// makes, height × (1 + width × bytesPerPixel) bytes (3 bytes a pixel for an opaque
// photograph). libdeflate compresses whole buffers only, so it must all be there.
HugePageBuffer FilterImage(const QImage& image, const PngPixelLayout& layout, PngFilter filter,
                           FilteredSize size)
{
    const std::size_t rowBytes = size.rowBytes;
    HugePageBuffer filtered(size.total);
    // The current row and the one above, unfiltered; zeros above the first row.
    auto rows = std::make_unique<std::uint8_t[]>(2 * rowBytes);
    std::uint8_t* row = rows.get();
    std::uint8_t* above = rows.get() + rowBytes;
    PngRowFilter rowFilter(filter, rowBytes, layout.bytesPerPixel);
    std::uint8_t* out = filtered.data();
    for (int y = 0; y < image.height(); ++y) {
        PackPngRow(image, y, row);
        rowFilter.Filter(row, above, out);
        out += 1 + rowBytes;
        std::swap(row, above);
    }
    return filtered;
}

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

bool WriteResolution(QIODevice& out, const QImage& image)
{
    // pHYs has no way to say "unknown": an image without a resolution gets none.
    if (image.dotsPerMeterX() <= 0 || image.dotsPerMeterY() <= 0)
        return true;
    constexpr std::uint8_t kUnitMetre = 1;
    std::array<std::uint8_t, 9> resolution;
    std::uint8_t* at =
        PutBigEndian32(static_cast<std::uint32_t>(image.dotsPerMeterX()), resolution.data());
    at = PutBigEndian32(static_cast<std::uint32_t>(image.dotsPerMeterY()), at);
    *at = kUnitMetre;
    return WritePngChunk(out, "pHYs", resolution);
}

bool WriteColourProfile(QIODevice& out, const QImage& image, libdeflate_compressor* compressor)
{
    if (!image.colorSpace().isValid())
        return true;
    const QByteArray profile = image.colorSpace().iccProfile();
    if (profile.isEmpty())
        return true;
    // Name, its terminating zero, compression method 0 (zlib), the zlib stream.
    std::vector<std::uint8_t> chunk(std::begin(kIccProfileName), std::end(kIccProfileName));
    chunk.push_back(0);
    const std::size_t head = chunk.size();
    const auto profileSize = static_cast<std::size_t>(profile.size());
    chunk.resize(head + libdeflate_zlib_compress_bound(compressor, profileSize));
    const std::size_t size = libdeflate_zlib_compress(compressor, profile.constData(), profileSize,
                                                      chunk.data() + head, chunk.size() - head);
    if (size == 0)
        return false;
    chunk.resize(head + size);
    return WritePngChunk(out, "iCCP", chunk);
}

bool WriteImageData(QIODevice& out, Bytes data)
{
    for (std::size_t at = 0; at < data.size(); at += kIdatChunkBytes) {
        if (!WritePngChunk(out, "IDAT", data.subspan(at, std::min(kIdatChunkBytes, data.size() - at))))
            return false;
    }
    return true;
}

bool Encode(const QImage& image, QIODevice& out, PngEncoding encoding)
{
    const PngPixelLayout layout = PngLayoutFor(image);
    // A shallow copy when the image is already in the format rows are read in.
    const QImage source = image.convertToFormat(layout.readFormat);
    if (source.isNull())
        return false;
    const std::optional<FilteredSize> size = FilteredSizeOf(source, layout.bytesPerPixel);
    if (!size)
        return false;
    const Compressor compressor(libdeflate_alloc_compressor(encoding.level));
    if (!compressor)
        return false;

    // Peak memory is here: the filtered image and its compressed form together,
    // besides the caller's image (and `source` if it had to be converted).
    std::optional<Compressed> compressed;
    {
        const HugePageBuffer filtered = FilterImage(source, layout, encoding.filter, *size);
        compressed = CompressImageData(compressor.get(), {filtered.data(), filtered.size()});
    }
    if (!compressed)
        return false;

    return WriteHeader(out, source, layout) && WriteResolution(out, source)
        && WriteColourProfile(out, source, compressor.get())
        && WriteImageData(out, compressed->bytes())
        && WritePngChunk(out, "IEND", {});
}

} // namespace

bool EncodePng(const QImage& image, QIODevice& out, PngEncoding encoding)
{
    if (image.isNull())
        return false;
    try {
        return Encode(image, out, encoding);
    } catch (const std::bad_alloc&) {
        return false;
    }
}
