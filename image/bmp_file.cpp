#include "image/bmp_file.h"

#include "image/image_loader.h"
#include "image/page_backed_image.h"

#include <QRgb>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

namespace {

constexpr int kPixelsOffsetOffset = 10;
constexpr int kInfoSizeOffset = 14;
constexpr int kWidthOffset = 18;
constexpr int kHeightOffset = 22;
constexpr int kBitCountOffset = 28;
constexpr int kCompressionOffset = 30;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kOs2InfoHeaderSize = 64;
constexpr int kResolutionOffset = 38;
constexpr int kMasksOffset = 54;
constexpr int kColourMasksEnd = kMasksOffset + 12;
// From this size on, the info header holds the alpha mask after the colour ones.
constexpr std::uint32_t kInfoSizeWithAlphaMask = 56;
constexpr std::uint32_t kUncompressed = 0;
constexpr std::uint32_t kBitFields = 3;
constexpr std::uint32_t kAlphaBitFields = 6;

// BMP stores its numbers little-endian.
template <typename Number>
std::uint32_t Little(const QByteArray& bytes, int offset)
{
    return qFromLittleEndian<Number>(bytes.constData() + offset);
}

// The alpha mask of a file with bit fields, 0 where it has none.
std::uint32_t AlphaMask(const QByteArray& head)
{
    const bool hasOne = Little<quint32>(head, kCompressionOffset) == kAlphaBitFields
        || Little<quint32>(head, kInfoSizeOffset) >= kInfoSizeWithAlphaMask;
    return hasOne && head.size() >= kMasksOffset + 16 ? Little<quint32>(head, kMasksOffset + 12) : 0;
}

// The red, green, blue and alpha masks a file with bit fields stores, alpha 0
// where it has none.
std::array<std::uint32_t, 4> StoredMasks(const QByteArray& head)
{
    return {Little<quint32>(head, kMasksOffset), Little<quint32>(head, kMasksOffset + 4),
            Little<quint32>(head, kMasksOffset + 8), AlphaMask(head)};
}

// One bit field of a pixel, widened to 8 or 16 bits.
class BitField {
public:
    explicit BitField(std::uint32_t mask)
        : mask_(mask), shift_(mask == 0 ? 0 : std::countr_zero(mask)), largest_(mask >> shift_)
    {
    }

    bool Contiguous() const { return mask_ == 0 || std::has_single_bit(std::uint64_t{largest_} + 1); }
    int Bits() const { return std::popcount(mask_); }

    // Fields of up to 8 bits are rounded down, as Pillow does.
    std::uint8_t To8(std::uint32_t pixel) const
    {
        return largest_ == 0 ? 0 : static_cast<std::uint8_t>(Value(pixel) * 255 / largest_);
    }

    std::uint16_t To16(std::uint32_t pixel) const
    {
        return largest_ == 0 ? 0
                             : static_cast<std::uint16_t>((Value(pixel) * 65535 + largest_ / 2) / largest_);
    }

private:
    std::uint64_t Value(std::uint32_t pixel) const { return (pixel & mask_) >> shift_; }

    std::uint32_t mask_;
    int shift_;
    std::uint32_t largest_;
};

struct BitFieldLayout {
    std::int32_t width = 0;
    std::int32_t height = 0; // negative when rows are stored top to bottom
    std::uint32_t pixelsOffset = 0;
    std::uint16_t bitCount = 0; // 16 or 32
    std::array<std::uint32_t, 4> masks{}; // red, green, blue, alpha

    bool alpha() const { return masks[3] != 0; }
    qint64 rowBytes() const { return (qint64{width} * bitCount + 31) / 32 * 4; }
};

// A 16-bit file without bit fields stores 5-5-5, the format's default.
constexpr std::array<std::uint32_t, 4> kDefault16BitMasks = {0x7C00, 0x03E0, 0x001F, 0};

std::optional<BitFieldLayout> ReadBitFieldLayout(const QByteArray& head)
{
    if (!IsBitFieldBmp(head))
        return std::nullopt;
    BitFieldLayout layout;
    layout.width = static_cast<std::int32_t>(Little<quint32>(head, kWidthOffset));
    layout.height = static_cast<std::int32_t>(Little<quint32>(head, kHeightOffset));
    layout.pixelsOffset = Little<quint32>(head, kPixelsOffsetOffset);
    layout.bitCount = Little<quint16>(head, kBitCountOffset);
    if (Little<quint32>(head, kCompressionOffset) == kUncompressed) {
        layout.masks = kDefault16BitMasks;
    } else {
        // The masks follow the 40-byte header, or are its continuation in larger ones.
        if (head.size() < kColourMasksEnd)
            return std::nullopt;
        layout.masks = StoredMasks(head);
    }
    if (layout.width <= 0 || layout.height == 0 || layout.height == INT32_MIN
        || TooManyPixels(layout.width, layout.height))
        return std::nullopt;
    return layout;
}

QRgba64 Deep(const std::array<BitField, 4>& fields, std::uint32_t pixel, bool alpha)
{
    return QRgba64::fromRgba64(fields[0].To16(pixel), fields[1].To16(pixel), fields[2].To16(pixel),
                               alpha ? fields[3].To16(pixel) : 65535);
}

QRgb Shallow(const std::array<BitField, 4>& fields, std::uint32_t pixel, bool alpha)
{
    return qRgba(fields[0].To8(pixel), fields[1].To8(pixel), fields[2].To8(pixel), alpha ? fields[3].To8(pixel) : 255);
}

// Reads the rows into `image`, bottom row first unless the height says otherwise.
bool ReadBitFieldRows(QIODevice& file, const BitFieldLayout& layout, const std::array<BitField, 4>& fields,
                      QImage& image)
{
    if (!file.seek(layout.pixelsOffset))
        return false;
    const bool deep = image.depth() == 64;
    std::vector<uchar> row(static_cast<std::size_t>(layout.rowBytes()));
    const qint64 rowBytes = layout.rowBytes();
    for (int stored = 0; stored < image.height(); ++stored) {
        if (file.read(reinterpret_cast<char*>(row.data()), rowBytes) != rowBytes)
            return false;
        const int y = layout.height < 0 ? stored : image.height() - 1 - stored;
        uchar* line = image.scanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            const std::uint32_t pixel = layout.bitCount == 16 ? qFromLittleEndian<quint16>(row.data() + 2 * x)
                                                              : qFromLittleEndian<quint32>(row.data() + 4 * x);
            if (deep)
                reinterpret_cast<QRgba64*>(line)[x] = Deep(fields, pixel, layout.alpha());
            else
                reinterpret_cast<QRgb*>(line)[x] = Shallow(fields, pixel, layout.alpha());
        }
    }
    return true;
}

QImage::Format BitFieldFormat(const std::array<BitField, 4>& fields, bool alpha)
{
    const bool deep = std::any_of(fields.begin(), fields.end(), [](const BitField& f) { return f.Bits() > 8; });
    if (deep)
        return alpha ? QImage::Format_RGBA64 : QImage::Format_RGBX64;
    return alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32;
}

} // namespace

bool IsBitFieldBmp(const QByteArray& fileStart)
{
    if (fileStart.size() < kMasksOffset || !fileStart.startsWith("BM"))
        return false;
    // OS/2's headers (12 and 64 bytes) give compression 3 another meaning.
    const std::uint32_t infoSize = Little<quint32>(fileStart, kInfoSizeOffset);
    if (infoSize < kInfoHeaderSize || infoSize == kOs2InfoHeaderSize)
        return false;
    const std::uint16_t bitCount = Little<quint16>(fileStart, kBitCountOffset);
    const std::uint32_t compression = Little<quint32>(fileStart, kCompressionOffset);
    const bool bitFields = compression == kBitFields || compression == kAlphaBitFields;
    return (bitCount == 32 && bitFields) || (bitCount == 16 && (bitFields || compression == kUncompressed));
}

std::optional<QImage> DecodeBitFieldBmp(const QByteArray& fileStart, QIODevice& file)
{
    const std::optional<BitFieldLayout> layout = ReadBitFieldLayout(fileStart);
    if (!layout)
        return std::nullopt;
    const std::array<BitField, 4> fields = {BitField(layout->masks[0]), BitField(layout->masks[1]),
                                            BitField(layout->masks[2]), BitField(layout->masks[3])};
    if (!std::all_of(fields.begin(), fields.end(), [](const BitField& f) { return f.Contiguous(); }))
        return std::nullopt;
    QImage image = PageBackedImage(QSize(layout->width, std::abs(layout->height)), BitFieldFormat(fields, layout->alpha()));
    if (image.isNull() || !ReadBitFieldRows(file, *layout, fields, image))
        return std::nullopt;
    const auto x = static_cast<std::int32_t>(Little<quint32>(fileStart, kResolutionOffset));
    const auto y = static_cast<std::int32_t>(Little<quint32>(fileStart, kResolutionOffset + 4));
    // Zero is how a BMP says it records none.
    if (x > 0 && y > 0) {
        image.setDotsPerMeterX(x);
        image.setDotsPerMeterY(y);
    }
    return image;
}

bool BmpPixelsCutShort(const QByteArray& fileStart, qint64 fileSize)
{
    if (fileStart.size() < kMasksOffset || !fileStart.startsWith("BM")
        || Little<quint32>(fileStart, kInfoSizeOffset) < kInfoHeaderSize)
        return false;
    const std::uint32_t compression = Little<quint32>(fileStart, kCompressionOffset);
    if (compression != kUncompressed && compression != kBitFields && compression != kAlphaBitFields)
        return false;
    const std::int64_t width = static_cast<std::int32_t>(Little<quint32>(fileStart, kWidthOffset));
    const std::int64_t height = std::abs(std::int64_t{static_cast<std::int32_t>(Little<quint32>(fileStart, kHeightOffset))});
    // Sizes that no decoder takes are not this check's to judge.
    if (width <= 0 || height == 0 || TooManyPixels(width, height))
        return false;
    const std::int64_t rowBytes = (width * Little<quint16>(fileStart, kBitCountOffset) + 31) / 32 * 4;
    return std::int64_t{Little<quint32>(fileStart, kPixelsOffsetOffset)} + rowBytes * height > fileSize;
}
