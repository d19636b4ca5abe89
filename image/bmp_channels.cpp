#include "image/bmp_channels.h"

#include <QRgb>
#include <QtEndian>

#include <array>
#include <bit>
#include <cstdint>
#include <optional>

namespace {

constexpr int kBitCountOffset = 28;
constexpr int kCompressionOffset = 30;
constexpr int kMasksOffset = 54;
constexpr std::uint32_t kUncompressed = 0;
constexpr std::uint32_t kBitFields = 3;
constexpr std::uint32_t kAlphaBitFields = 6;

// BMP stores its numbers little-endian.
template <typename Number>
std::uint32_t Little(const QByteArray& bytes, int offset)
{
    return qFromLittleEndian<Number>(bytes.constData() + offset);
}

// The red, green and blue masks of a 16-bit BMP; nothing for any other file.
std::optional<std::array<std::uint32_t, 3>> Masks16(const QByteArray& head)
{
    if (head.size() < kBmpHeaderBytes || !head.startsWith("BM") || Little<quint16>(head, kBitCountOffset) != 16)
        return std::nullopt;
    const std::uint32_t compression = Little<quint32>(head, kCompressionOffset);
    if (compression == kUncompressed)
        return std::array<std::uint32_t, 3>{0x7C00, 0x03E0, 0x001F}; // 5-5-5, the format's default
    if (compression != kBitFields && compression != kAlphaBitFields)
        return std::nullopt;
    return std::array<std::uint32_t, 3>{Little<quint32>(head, kMasksOffset), Little<quint32>(head, kMasksOffset + 4),
                                        Little<quint32>(head, kMasksOffset + 8)};
}

// Qt decodes a channel of n bits (1 to 7) as its value times 2^(8-n); the table gives
// for each such byte the value spread over 0-255, rounded down as Pillow does, so
// that white is 255 and black 0. Other bytes are kept.
std::array<std::uint8_t, 256> Expansion(std::uint32_t mask)
{
    std::array<std::uint8_t, 256> table{};
    const int bits = std::popcount(mask);
    const bool contiguous = mask != 0 && std::has_single_bit((mask >> std::countr_zero(mask)) + 1);
    for (int byte = 0; byte < 256; ++byte) {
        table[byte] = static_cast<std::uint8_t>(byte);
        if (contiguous && bits < 8) {
            const int value = byte >> (8 - bits);
            table[byte] = static_cast<std::uint8_t>(value * 255 / ((1 << bits) - 1));
        }
    }
    return table;
}

} // namespace

void ExpandShortBmpChannels(const QByteArray& fileStart, QImage& image)
{
    const auto masks = Masks16(fileStart);
    if (!masks || (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32))
        return;
    const auto red = Expansion((*masks)[0]);
    const auto green = Expansion((*masks)[1]);
    const auto blue = Expansion((*masks)[2]);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = line[x];
            line[x] = qRgba(red[qRed(pixel)], green[qGreen(pixel)], blue[qBlue(pixel)], qAlpha(pixel));
        }
    }
}
