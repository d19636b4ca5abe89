#include "image/bmp_header.h"

#include <QtEndian>

#include <algorithm>

namespace {

constexpr int kPixelsOffsetOffset = 10;
constexpr int kInfoSizeOffset = 14;
constexpr int kInfoOffset = 18;
constexpr int kCoreInfoEnd = 14 + 12;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr int kMasksOffset = 54;
// From this size on, the info header holds the alpha mask after the colour ones.
constexpr std::uint32_t kInfoSizeWithAlphaMask = 56;
constexpr std::uint32_t kBitFields = 3;
constexpr std::uint32_t kAlphaBitFields = 6;

// BMP stores its numbers little-endian.
template <typename Number>
Number Little(const QByteArray& bytes, int offset)
{
    return qFromLittleEndian<Number>(bytes.constData() + offset);
}

// OS/2 1.x's header: 16-bit sizes, pixels never compressed.
BmpHeader CoreHeader(const QByteArray& head, BmpHeader header)
{
    header.width = Little<quint16>(head, kInfoOffset);
    header.height = Little<quint16>(head, kInfoOffset + 2);
    header.bitCount = Little<quint16>(head, kInfoOffset + 6);
    return header;
}

// The masks of a file whose pixels are bit fields: they follow a 40-byte header,
// or continue a larger one. OS/2's 64-byte header gives compression 3 another
// meaning (Huffman coding).
bool ReadMasks(const QByteArray& head, BmpHeader& header)
{
    const bool sixteen = header.bitCount == 16;
    const bool bitFields = header.compression == kBitFields || header.compression == kAlphaBitFields;
    if (header.Os2() || !(sixteen || header.bitCount == 32))
        return true;
    if (sixteen && header.compression == BmpHeader::kUncompressed) {
        header.masks = std::array<std::uint32_t, 4>{0x7C00, 0x03E0, 0x001F, 0};
        return true;
    }
    if (!bitFields)
        return true;
    const bool alpha = header.compression == kAlphaBitFields || header.infoSize >= kInfoSizeWithAlphaMask;
    if (head.size() < kMasksOffset + (alpha ? 16 : 12))
        return false;
    header.masks = std::array<std::uint32_t, 4>{Little<quint32>(head, kMasksOffset), Little<quint32>(head, kMasksOffset + 4),
                                                Little<quint32>(head, kMasksOffset + 8),
                                                alpha ? Little<quint32>(head, kMasksOffset + 12) : 0};
    return true;
}

} // namespace

std::optional<BmpHeader> ParseBmpHeader(const QByteArray& fileStart)
{
    if (fileStart.size() < kCoreInfoEnd || !fileStart.startsWith("BM"))
        return std::nullopt;
    BmpHeader header;
    header.pixelsOffset = Little<quint32>(fileStart, kPixelsOffsetOffset);
    header.infoSize = Little<quint32>(fileStart, kInfoSizeOffset);
    if (header.infoSize == 12)
        return CoreHeader(fileStart, header);
    if (header.infoSize < 16 || fileStart.size() < 14 + static_cast<int>(std::min(header.infoSize, kInfoHeaderSize)))
        return std::nullopt;
    header.width = Little<qint32>(fileStart, kInfoOffset);
    header.height = Little<qint32>(fileStart, kInfoOffset + 4);
    header.bitCount = Little<quint16>(fileStart, kInfoOffset + 10);
    // OS/2 2.x headers may stop before the compression and the resolution.
    if (header.infoSize >= 20)
        header.compression = Little<quint32>(fileStart, kInfoOffset + 12);
    if (header.infoSize >= 32) {
        header.dotsPerMeterX = Little<qint32>(fileStart, kInfoOffset + 20);
        header.dotsPerMeterY = Little<qint32>(fileStart, kInfoOffset + 24);
    }
    if (!ReadMasks(fileStart, header))
        return std::nullopt;
    return header;
}
