#include "image/image_loader.h"

#include "image/decode_stop.h"
#include "image/image_format.h"
#include "platform/files.h"

#include <QFile>
#include <QImageReader>

#include <mutex>
#include <new>
#include <utility>

namespace {

constexpr int kBytesPerMegabyte = 1024 * 1024;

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

ImageDecoding Refused(FailureReason reason)
{
    return {std::nullopt, false, std::move(reason)};
}

ImageDecoding Decode(QFile& file, const RunStop* stop)
{
    const QByteArray fileStart = file.peek(kFileStartBytes);
    const ImageFormat* format = FindImageFormat(file, fileStart);
    if (!format)
        return Refused({FailureCause::kUnknownFormat});
    OrRefusal<QImage> image = [&] {
        const DecodeStopScope stopping(stop);
        return format->decode(file, fileStart);
    }();
    // A decode that ended whole before the stop keeps its image: it is written.
    // Decoders refuse the image once stopped (DecodeStopped), which is no reason.
    if (!image && stop != nullptr && stop->Requested())
        return {std::nullopt, true, {}};
    if (!image)
        return Refused(image.Refusal());
    const bool recorded = SetUnrecordedResolution(*image);
    return {DecodedImage{std::move(*image), recorded, format->name}, false, {}};
}

} // namespace

// Neither side is over 2^32, so their product fits.
FailureReason TooLargeRefusal(std::int64_t width, std::int64_t height)
{
    const std::uint64_t pixels = static_cast<std::uint64_t>(std::abs(width)) * static_cast<std::uint64_t>(std::abs(height));
    constexpr auto kMegapixel = static_cast<std::uint64_t>(kPixelsPerMegapixel);
    return {FailureCause::kTooLarge, (pixels + kMegapixel - 1) / kMegapixel};
}

std::optional<QImage> DecodeImagePixels(const QString& path)
{
    ImageDecoding decoding = DecodeImageFile(path);
    if (!decoding.image) {
        if (decoding.refusal.cause == FailureCause::kOutOfMemory)
            throw std::bad_alloc();
        return std::nullopt;
    }
    return std::move(decoding.image->pixels);
}

ImageDecoding DecodeImageFile(QFile& file, const RunStop* stop)
{
    RaiseAllocationLimit();
    if (!file.open(QIODevice::ReadOnly))
        return Refused(WhyNotReadable(file.fileName()));
    try {
        return Decode(file, stop);
    } catch (const std::bad_alloc&) {
        return Refused({FailureCause::kOutOfMemory});
    }
}

ImageDecoding DecodeImageFile(const QString& path, const RunStop* stop)
{
    // Opened here rather than by name: given a name that opens nothing, Qt tries the
    // name with each image suffix added, and "photo" would be read from "photo.jpg".
    QFile file(path);
    return DecodeImageFile(file, stop);
}
