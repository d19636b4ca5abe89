#include "image/image_loader.h"

#include "image/bmp_file.h"
#include "image/cmyk_jpeg.h"
#include "image/cut_short.h"
#include "image/mapped_file.h"
#include "image/page_backed_image.h"
#include "image/png_decoder.h"
#include "image/tiff_decoder.h"

#include <QFile>
#include <QImageReader>

#include <mutex>
#include <span>

namespace {

constexpr int kBytesPerMegabyte = 1024 * 1024;
constexpr int kDotsPerMeterAt96Dpi = 3780;

// Qt refuses images over 256 MB by default; ours may be up to the bound above.
void RaiseAllocationLimit()
{
    static std::once_flag raised;
    std::call_once(raised, [] {
        QImageReader::setAllocationLimit(static_cast<int>(kLargestImagePixels * 8 / kBytesPerMegabyte) + 1);
    });
}

// Qt fills an unrecorded resolution with the screen's, which would make the text
// size depend on the display; such a file gets 96 dpi instead. The screen's value is
// learnt once, from an image that records nothing.
void SetUnrecordedResolution(QImage& image)
{
    static const QImage unrecorded(1, 1, QImage::Format_RGB32);
    if (image.dotsPerMeterX() == unrecorded.dotsPerMeterX()
        && image.dotsPerMeterY() == unrecorded.dotsPerMeterY()) {
        image.setDotsPerMeterX(kDotsPerMeterAt96Dpi);
        image.setDotsPerMeterY(kDotsPerMeterAt96Dpi);
    }
}

// Text is drawn in full colour whatever the source's pixel format: indexed, 1-bit
// and grey images become RGB, which keeps every pixel's value.
QImage::Format DrawableFormat(const QImage& image)
{
    switch (image.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_RGBX64:
    case QImage::Format_RGBA64:
        return image.format();
    case QImage::Format_Grayscale16:
        return QImage::Format_RGBX64;
    case QImage::Format_RGBA64_Premultiplied:
        return QImage::Format_RGBA64;
    default:
        return image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    }
}

// Decoders of these formats fill an image given to them when it has the size and
// format they decode to, every pixel of it, and make their own otherwise. Others may
// not: Qt's GIF decoder, for one, paints a frame over what the image already holds.
QImage ImageToDecodeInto(QImageReader& reader, QSize declared)
{
    static const QByteArrayList kFillingDecoders = {"jpeg", "bmp"};
    if (!kFillingDecoders.contains(reader.format()))
        return {};
    return PageBackedImage(declared, reader.imageFormat());
}

// Qt's decoders, for every format but PNG.
std::optional<QImage> DecodeWithQt(QFile& file)
{
    QImageReader reader(&file);
    reader.setAutoTransform(true);
    // Some formats have their whole image decoded to learn its size: asked once.
    const QSize declared = reader.size();
    if (TooManyPixels(declared.width(), declared.height()))
        return std::nullopt;
    QImage image = ImageToDecodeInto(reader, declared);
    if (!reader.read(&image) || image.isNull())
        return std::nullopt;
    const QImage::Format format = DrawableFormat(image);
    if (format != image.format())
        image.convertTo(format);
    if (image.isNull())
        return std::nullopt;
    return image;
}

bool IsJpeg(const QByteArray& fileStart)
{
    return fileStart.startsWith("\xFF\xD8");
}

// A JPEG file is checked, and read when it is CMYK, through one mapping of the
// whole file, dropped before Qt decodes the others.
std::optional<QImage> DecodeJpeg(QFile& file)
{
    if (const MappedFile mapped = MapWholeFile(file)) {
        const std::span<const uchar> jpeg(mapped.get(), static_cast<std::size_t>(file.size()));
        if (JpegEndsEarly(jpeg))
            return std::nullopt;
        if (IsCmykJpeg(jpeg))
            return DecodeCmykJpeg(file, jpeg);
    }
    return DecodeWithQt(file);
}

// Each kind of file to the decoder that reads it right: libpng for every PNG (it
// has no EXIF orientation that Qt would apply), our own readers for the BMP, TIFF
// and JPEG kinds Qt misreads, Qt for the rest, unless the file is cut short.
std::optional<QImage> Decode(QFile& file, const QByteArray& fileStart)
{
    if (IsPng(fileStart))
        return DecodePng(file);
    if (IsBitFieldBmp(fileStart))
        return DecodeBitFieldBmp(fileStart, file);
    if (IsTiff(fileStart))
        return DecodeTiff(file);
    if (IsJpeg(fileStart))
        return DecodeJpeg(file);
    if (BmpPixelsCutShort(fileStart, file.size()))
        return std::nullopt;
    return DecodeWithQt(file);
}

} // namespace

std::optional<QImage> LoadImageToDraw(const QString& path)
{
    RaiseAllocationLimit();
    // Opened here rather than by name: given a name that opens nothing, Qt tries the
    // name with each image suffix added, and "photo" would be read from "photo.jpg".
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray fileStart = file.peek(kBmpHeaderBytes);
    std::optional<QImage> image = Decode(file, fileStart);
    if (image)
        SetUnrecordedResolution(*image);
    return image;
}
