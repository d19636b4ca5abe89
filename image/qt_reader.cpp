#include "image/qt_reader.h"

#include "image/decode_stop.h"
#include "image/image_loader.h"
#include "image/page_backed_image.h"

#include <QImageReader>

#include <new>

namespace {

// The file as Qt's plugins read it while they decode, which reads nothing once the
// decode is stopped: a plugin that reads a large file as it decodes it (JPEG's,
// BMP's) then comes to what looks like the file's end, and makes up the rest
// quickly rather than decode it.
class StoppableFile : public QIODevice {
public:
    explicit StoppableFile(QFile& file) : file_(file) { open(QIODevice::ReadOnly | QIODevice::Unbuffered); }

    qint64 size() const override { return file_.size(); }
    bool seek(qint64 position) override { return QIODevice::seek(position) && file_.seek(position); }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        return DecodeStopped() ? -1 : file_.read(data, maxSize);
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QFile& file_;
};

// Text is drawn in full colour whatever the source's pixel format: indexed, 1-bit
// and grey images become RGB, which keeps every pixel's value. `alpha`: whether the
// image has any (an indexed one's colour table may).
QImage::Format DrawableFormat(QImage::Format format, bool alpha)
{
    switch (format) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_RGBX64:
    case QImage::Format_RGBA64:
        return format;
    case QImage::Format_Grayscale16:
        return QImage::Format_RGBX64;
    case QImage::Format_RGBA64_Premultiplied:
        return QImage::Format_RGBA64;
    default:
        return alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    }
}

// Before decoding, only the declared format tells alpha: an indexed image with a
// transparent colour counts as opaque.
bool DeclaresAlpha(QImage::Format format)
{
    return QImage::toPixelFormat(format).alphaUsage() == QPixelFormat::UsesAlpha;
}

// Decoders of these formats fill an image given to them when it has the size and
// format they decode to, every pixel of it, and make their own otherwise. Others may
// not: Qt's GIF decoder, for one, paints a frame over what the image already holds.
QImage ImageToDecodeInto(QImageReader& reader, QSize declared)
{
    static const QByteArrayList kFillingDecoders = {"bmp"};
    if (!kFillingDecoders.contains(reader.format()))
        return {};
    return PageBackedImage(declared, reader.imageFormat());
}

bool TurnsAQuarter(QImageIOHandler::Transformations turn)
{
    return turn & QImageIOHandler::TransformationRotate90;
}

std::uint64_t BytesOf(QSize size, QImage::Format format)
{
    return static_cast<std::uint64_t>(size.width()) * static_cast<std::uint64_t>(size.height())
        * static_cast<std::uint64_t>(QImage::toPixelFormat(format).bitsPerPixel()) / 8;
}

} // namespace

bool QtReads(QFile& file, const QByteArray&)
{
    file.seek(0);
    QImageReader reader(&file);
    return reader.canRead();
}

std::optional<ImageHeader> ReadQtHeader(QFile& file, const QByteArray&)
{
    file.seek(0);
    QImageReader reader(&file);
    const QSize declared = reader.size();
    if (declared.isEmpty())
        return std::nullopt;
    // A plugin that declares no format before decoding (WebP's, GIF's) gives RGB32,
    // or ARGB32 for images with alpha, which only its own header tells.
    const QImage::Format declaredFormat = reader.imageFormat();
    const QImage::Format decoded = declaredFormat == QImage::Format_Invalid ? QImage::Format_RGB32 : declaredFormat;
    const QImage::Format drawn = DrawableFormat(decoded, DeclaresAlpha(decoded));
    const QImageIOHandler::Transformations turn = reader.transformation();
    ImageHeader header;
    header.size = TurnsAQuarter(turn) ? declared.transposed() : declared;
    header.deep = QImage::toPixelFormat(drawn).bitsPerPixel() == 64;
    header.alpha = DeclaresAlpha(drawn);
    // The image as Qt decodes it stays until it is converted or turned into a copy.
    if (decoded != drawn || turn != QImageIOHandler::TransformationNone)
        header.decoderBytes = BytesOf(declared, decoded);
    return header;
}

OrRefusal<QImage> DecodeWithQt(QFile& file)
{
    file.seek(0);
    // Qt names the format from the file, its name too (TGA has no signature); the
    // decode reads through the stoppable device.
    const QByteArray plugin = QImageReader(&file).format();
    file.seek(0);
    StoppableFile stoppable(file);
    QImageReader reader(&stoppable, plugin);
    reader.setAutoTransform(true);
    // Some formats have their whole image decoded to learn its size: asked once.
    const QSize declared = reader.size();
    if (TooManyPixels(declared.width(), declared.height()))
        return TooLargeRefusal(declared.width(), declared.height());
    QImage image = ImageToDecodeInto(reader, declared);
    // Stopped, the image is partly made up.
    if (!reader.read(&image) || image.isNull() || DecodeStopped())
        return FailureCause::kDamaged;
    const QImage::Format format = DrawableFormat(image.format(), image.hasAlphaChannel());
    if (format != image.format())
        image.convertTo(format);
    // Qt's way of saying that the converted image's memory could not be had.
    if (image.isNull())
        throw std::bad_alloc();
    return image;
}

OrRefusal<QImage> DecodeWithQt(QFile& file, const QByteArray&)
{
    return DecodeWithQt(file);
}
