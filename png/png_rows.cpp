#include "png/png_rows.h"

#include <QRgb>
#include <QRgba64>

#include <cstring>
#include <memory>
#include <utility>

namespace {

constexpr std::uint8_t kColourTypeRgb = 2;
constexpr std::uint8_t kColourTypeRgba = 6;

// Formats with more than 8 bits in a channel; they are written with 16-bit samples
// so that none of their precision is lost.
bool IsDeep(QImage::Format format)
{
    switch (format) {
    case QImage::Format_BGR30:
    case QImage::Format_A2BGR30_Premultiplied:
    case QImage::Format_RGB30:
    case QImage::Format_A2RGB30_Premultiplied:
    case QImage::Format_RGBX64:
    case QImage::Format_RGBA64:
    case QImage::Format_RGBA64_Premultiplied:
    case QImage::Format_Grayscale16:
    case QImage::Format_RGBX16FPx4:
    case QImage::Format_RGBA16FPx4:
    case QImage::Format_RGBA16FPx4_Premultiplied:
    case QImage::Format_RGBX32FPx4:
    case QImage::Format_RGBA32FPx4:
    case QImage::Format_RGBA32FPx4_Premultiplied:
        return true;
    default:
        return false;
    }
}

// The formats that PackPngRow reads as they are; every other one is converted.
// Premultiplied images are converted too, though a row could be unpremultiplied
// here: Qt's conversion rounds halfway values its own way, and the PNG should hold
// what Qt gives for the image everywhere else. The application's images are opaque.
bool IsReadDirectly(QImage::Format format)
{
    switch (format) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_RGBX64:
    case QImage::Format_RGBA64:
        return true;
    default:
        return false;
    }
}

QImage::Format ReadFormatFor(const QImage& image)
{
    if (IsReadDirectly(image.format()))
        return image.format();
    // hasAlphaChannel also looks at an indexed image's colour table.
    if (IsDeep(image.format()))
        return image.hasAlphaChannel() ? QImage::Format_RGBA64 : QImage::Format_RGBX64;
    return image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
}

std::uint8_t* PutRgb(QRgb pixel, std::uint8_t* out)
{
    out[0] = static_cast<std::uint8_t>(qRed(pixel));
    out[1] = static_cast<std::uint8_t>(qGreen(pixel));
    out[2] = static_cast<std::uint8_t>(qBlue(pixel));
    return out + 3;
}

std::uint8_t* PutRgba(QRgb pixel, std::uint8_t* out)
{
    out = PutRgb(pixel, out);
    *out = static_cast<std::uint8_t>(qAlpha(pixel));
    return out + 1;
}

std::uint8_t* Put16(quint16 sample, std::uint8_t* out)
{
    out[0] = static_cast<std::uint8_t>(sample >> 8);
    out[1] = static_cast<std::uint8_t>(sample);
    return out + 2;
}

std::uint8_t* PutRgb16(QRgba64 pixel, std::uint8_t* out)
{
    return Put16(pixel.blue(), Put16(pixel.green(), Put16(pixel.red(), out)));
}

std::uint8_t* PutRgba16(QRgba64 pixel, std::uint8_t* out)
{
    return Put16(pixel.alpha(), PutRgb16(pixel, out));
}

} // namespace

PngPixelLayout PngLayoutFor(const QImage& image)
{
    const QImage::Format readFormat = ReadFormatFor(image);
    const bool alpha = readFormat != QImage::Format_RGB32 && readFormat != QImage::Format_RGBX64;
    const bool deep = IsDeep(readFormat);
    const std::size_t channels = alpha ? 4 : 3;
    return {readFormat, alpha ? kColourTypeRgba : kColourTypeRgb,
            static_cast<std::uint8_t>(deep ? 16 : 8), channels * (deep ? 2 : 1)};
}

void PackPngRow(const QImage& image, int y, std::uint8_t* samples)
{
    const int width = image.width();
    const auto* pixels = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    const auto* pixels64 = reinterpret_cast<const QRgba64*>(image.constScanLine(y));
    switch (image.format()) {
    case QImage::Format_RGB32:
        for (int x = 0; x < width; ++x)
            samples = PutRgb(pixels[x], samples);
        return;
    case QImage::Format_ARGB32:
        for (int x = 0; x < width; ++x)
            samples = PutRgba(pixels[x], samples);
        return;
    case QImage::Format_RGBX64:
        for (int x = 0; x < width; ++x)
            samples = PutRgb16(pixels64[x], samples);
        return;
    case QImage::Format_RGBA64:
        for (int x = 0; x < width; ++x)
            samples = PutRgba16(pixels64[x], samples);
        return;
    default: // PngLayoutFor gives no other read format.
        return;
    }
}

void FilterPngRows(const QImage& image, const PngPixelLayout& layout, PngFilter filter, int first, int count,
                   std::uint8_t* filtered)
{
    const std::size_t rowBytes = layout.bytesPerPixel * static_cast<std::size_t>(image.width());
    // The current row and the one above, unfiltered.
    auto rows = std::make_unique<std::uint8_t[]>(2 * rowBytes);
    std::uint8_t* row = rows.get();
    std::uint8_t* above = rows.get() + rowBytes;
    if (first > 0)
        PackPngRow(image, first - 1, above);
    PngRowFilter rowFilter(filter, rowBytes, layout.bytesPerPixel);
    for (int y = first; y < first + count; ++y) {
        PackPngRow(image, y, row);
        rowFilter.Filter(row, above, filtered);
        filtered += 1 + rowBytes;
        std::swap(row, above);
    }
}
