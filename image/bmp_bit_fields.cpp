/*
 * Decodes BMP pixels stored as bit fields, turning each channel mask into a BitField that cuts its
 * value out of a pixel and scales it. DecodeBitFieldBmp checks the header, takes the image's
 * format from BitFieldFormat and has ReadRows fill it row by row. ReadRows picks 16-bit or 8-bit
 * channels by the image's depth, so it must be given an image of that format. The header's masks
 * must be present before any other function here is called, as they are read unchecked.
 */
#include "image/bmp_bit_fields.h"

#include "image/decode_stop.h"
#include "image/image_loader.h"
#include "image/page_backed_image.h"

#include <QRgb>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <vector>

namespace {

// One bit field of a pixel, widened to 8 or 16 bits.
class BitField {
public:
    // A mask of 0x07E0 gives shift 5 and largest value 63. Zero is handled apart because its 32
    // trailing zeros would be an undefined shift.
    explicit BitField(std::uint32_t mask)
        : mask_(mask), shift_(mask == 0 ? 0 : std::countr_zero(mask)), largest_(mask >> shift_)
    {
    }

    // A run of ones plus one is a power of two: 0b111 gives 8, but 0b1011 gives 12. The sum is 64
    // bits wide so that a full 32-bit mask does not wrap to zero.
    bool Contiguous() const { return mask_ == 0 || std::has_single_bit(std::uint64_t{largest_} + 1); }
    int Bits() const { return std::popcount(mask_); }

    // Fields of up to 8 bits are rounded down, as Pillow does.
    std::uint8_t To8(std::uint32_t pixel) const
    {
        return largest_ == 0 ? 0 : static_cast<std::uint8_t>(Value(pixel) * 255 / largest_);
    }

    std::uint16_t To16(std::uint32_t pixel) const
    {
        // Adding half the divisor rounds to the nearest: 512 in a 10-bit field gives 32800, where
        // plain division would give 32799.
        return largest_ == 0 ? 0
                             : static_cast<std::uint16_t>((Value(pixel) * 65535 + largest_ / 2) / largest_);
    }

private:
    // Returned as 64 bits so that the multiplications by 255 and 65535 cannot overflow, even for a
    // 32-bit field.
    std::uint64_t Value(std::uint32_t pixel) const { return (pixel & mask_) >> shift_; }

    // The order matters: members are initialised as declared, and each of the next two is computed
    // from those before it.
    std::uint32_t mask_;
    int shift_;
    std::uint32_t largest_;
};

using Fields = std::array<BitField, 4>; // red, green, blue, alpha

Fields FieldsOf(const BmpHeader& header)
{
    const std::array<std::uint32_t, 4>& masks = *header.masks;
    return {BitField(masks[0]), BitField(masks[1]), BitField(masks[2]), BitField(masks[3])};
}

// Without an alpha field the pixel must be made opaque here, since an empty mask scales to 0,
// which is transparent.
QRgba64 Deep(const Fields& fields, std::uint32_t pixel, bool alpha)
{
    return QRgba64::fromRgba64(fields[0].To16(pixel), fields[1].To16(pixel), fields[2].To16(pixel),
                               alpha ? fields[3].To16(pixel) : 65535);
}

QRgb Shallow(const Fields& fields, std::uint32_t pixel, bool alpha)
{
    return qRgba(fields[0].To8(pixel), fields[1].To8(pixel), fields[2].To8(pixel), alpha ? fields[3].To8(pixel) : 255);
}

// Reads the rows into `image`, bottom row first unless the height says otherwise.
bool ReadRows(QIODevice& file, const BmpHeader& header, const Fields& fields, QImage& image)
{
    if (!file.seek(header.pixelsOffset))
        return false;
    const bool deep = image.depth() == 64;
    const bool alpha = (*header.masks)[3] != 0;
    // Includes the padding, so that each read ends where the next row starts: three 16-bit pixels
    // take 8 bytes, not 6.
    const qint64 rowBytes = header.RowBytes();
    std::vector<uchar> row(static_cast<std::size_t>(rowBytes));
    for (int stored = 0; stored < image.height(); ++stored) {
        // A requested stop ends the decoding like a short read does, and the caller reports both
        // as damaged.
        if (DecodeStopped() || file.read(reinterpret_cast<char*>(row.data()), rowBytes) != rowBytes)
            return false;
        // With three rows and a positive height, the first stored row goes to y = 2.
        const int y = header.height < 0 ? stored : image.height() - 1 - stored;
        uchar* line = image.scanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            const std::uint32_t pixel = header.bitCount == 16 ? qFromLittleEndian<quint16>(row.data() + 2 * x)
                                                              : qFromLittleEndian<quint32>(row.data() + 4 * x);
            if (deep)
                reinterpret_cast<QRgba64*>(line)[x] = Deep(fields, pixel, alpha);
            else
                reinterpret_cast<QRgb*>(line)[x] = Shallow(fields, pixel, alpha);
        }
    }
    return true;
}

} // namespace

QImage::Format BitFieldFormat(const BmpHeader& header)
{
    const Fields fields = FieldsOf(header);
    const bool alpha = (*header.masks)[3] != 0;
    // One wide field is enough to make every channel 16 bits, as in an 11-11-10 file.
    const bool deep = std::any_of(fields.begin(), fields.end(), [](const BitField& f) { return f.Bits() > 8; });
    if (deep)
        return alpha ? QImage::Format_RGBA64 : QImage::Format_RGBX64;
    return alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32;
}

OrRefusal<QImage> DecodeBitFieldBmp(const BmpHeader& header, QIODevice& file)
{
    // INT32_MIN is refused because its row count, 2147483648, does not fit the int that QSize
    // takes.
    if (!header.masks || header.width <= 0 || header.height == 0 || header.height == INT32_MIN)
        return FailureCause::kDamaged;
    if (TooManyPixels(header.width, header.height))
        return TooLargeRefusal(header.width, header.height);
    const Fields fields = FieldsOf(header);
    if (!std::all_of(fields.begin(), fields.end(), [](const BitField& f) { return f.Contiguous(); }))
        return FailureCause::kDamaged;
    QImage image = PageBackedImage(QSize(header.width, static_cast<int>(header.Rows())), BitFieldFormat(header));
    if (image.isNull() || !ReadRows(file, header, fields, image))
        return FailureCause::kDamaged;
    // Zero is how a BMP says it records none.
    if (header.dotsPerMeterX > 0 && header.dotsPerMeterY > 0) {
        image.setDotsPerMeterX(header.dotsPerMeterX);
        image.setDotsPerMeterY(header.dotsPerMeterY);
    }
    return image;
}
