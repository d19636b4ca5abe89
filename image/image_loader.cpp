#include "image/image_loader.h"

#include "image/image_format.h"

#include <QFile>
#include <QImageReader>

#include <mutex>
#include <utility>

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
// learnt once, from an image that records nothing. Whether the file recorded one.
bool SetUnrecordedResolution(QImage& image)
{
    static const QImage unrecorded(1, 1, QImage::Format_RGB32);
    if (image.dotsPerMeterX() != unrecorded.dotsPerMeterX()
        || image.dotsPerMeterY() != unrecorded.dotsPerMeterY())
        return true;
    image.setDotsPerMeterX(kDotsPerMeterAt96Dpi);
    image.setDotsPerMeterY(kDotsPerMeterAt96Dpi);
    return false;
}

} // namespace

std::optional<QImage> LoadImageToDraw(const QString& path)
{
    std::optional<DecodedImage> decoded = DecodeImageToDraw(path);
    if (!decoded)
        return std::nullopt;
    return std::move(decoded->pixels);
}

std::optional<DecodedImage> DecodeImageToDraw(const QString& path)
{
    RaiseAllocationLimit();
    // Opened here rather than by name: given a name that opens nothing, Qt tries the
    // name with each image suffix added, and "photo" would be read from "photo.jpg".
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray fileStart = file.peek(kFileStartBytes);
    const ImageFormat* format = FindImageFormat(file, fileStart);
    if (!format)
        return std::nullopt;
    std::optional<QImage> image = format->decode(file, fileStart);
    if (!image)
        return std::nullopt;
    const bool recorded = SetUnrecordedResolution(*image);
    return DecodedImage{std::move(*image), recorded};
}
