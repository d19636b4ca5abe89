#include "support/image_fixtures.h"

#include <QFile>
#include <QImageReader>
#include <QImageWriter>

QImage MakePicture(int width, int height, int dpi, QImage::Format format)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            row[x] = qRgb(20 + x % 40, 30 + y % 50, 40);
    }
    image.setDotsPerMeterX(DotsPerMeter(dpi));
    image.setDotsPerMeterY(DotsPerMeter(dpi));
    return image.convertToFormat(format);
}

bool WriteImage(const QImage& image, const QString& path, const char* format, int quality)
{
    QImageWriter writer(path, format);
    writer.setQuality(quality);
    return writer.write(image);
}

bool WriteList(const QString& path, const std::string& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly)
        && file.write(bytes.data(), static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size());
}

QImage ReadBack(const QString& path)
{
    QImageReader reader(path);
    reader.setAutoTransform(false);
    return reader.read();
}

QRect ChangedPixels(const QImage& reference, const QImage& changed)
{
    const QImage a = reference.convertToFormat(QImage::Format_ARGB32);
    const QImage b = changed.convertToFormat(QImage::Format_ARGB32);
    QRect box;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y))
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

namespace {

class GifCodeWriter {
public:
    explicit GifCodeWriter(QByteArray& out) : out_(out) {}

    void Put(int code)
    {
        bits_ |= static_cast<quint32>(code) << bitCount_;
        bitCount_ += 9;
        while (bitCount_ >= 8) {
            PutByte(static_cast<char>(bits_ & 0xFF));
            bits_ >>= 8;
            bitCount_ -= 8;
        }
    }

    void Finish()
    {
        if (bitCount_ > 0)
            PutByte(static_cast<char>(bits_ & 0xFF));
        if (!block_.isEmpty())
            FlushBlock();
        out_.append('\0');
    }

private:
    void PutByte(char byte)
    {
        block_.append(byte);
        if (block_.size() == 255)
            FlushBlock();
    }

    void FlushBlock()
    {
        out_.append(static_cast<char>(block_.size()));
        out_.append(block_);
        block_.clear();
    }

    QByteArray& out_;
    QByteArray block_;
    quint32 bits_ = 0;
    int bitCount_ = 0;
};

void AppendLittleEndian16(QByteArray& out, int value)
{
    out.append(static_cast<char>(value & 0xFF));
    out.append(static_cast<char>(value >> 8));
}

} // namespace

bool WriteGif(const QImage& image, const QString& path)
{
    const QImage indexed = image.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
    QVector<QRgb> palette = indexed.colorTable();
    palette.resize(256);
    QByteArray gif("GIF89a");
    AppendLittleEndian16(gif, indexed.width());
    AppendLittleEndian16(gif, indexed.height());
    gif.append("\xF7\x00\x00", 3);  // global table of 256 colours
    for (const QRgb color : palette) {
        for (const int channel : {qRed(color), qGreen(color), qBlue(color)})
            gif.append(static_cast<char>(channel));
    }
    gif.append("\x2C\0\0\0\0", 5);
    AppendLittleEndian16(gif, indexed.width());
    AppendLittleEndian16(gif, indexed.height());
    gif.append("\x00\x08", 2);  // no local table; 8-bit minimum code size
    constexpr int kClear = 256, kEnd = 257;
    GifCodeWriter codes(gif);
    int sinceClear = 254;
    for (int y = 0; y < indexed.height(); ++y) {
        for (int x = 0; x < indexed.width(); ++x) {
            if (sinceClear++ == 254) {
                codes.Put(kClear);
                sinceClear = 1;
            }
            codes.Put(indexed.constScanLine(y)[x]);
        }
    }
    codes.Put(kEnd);
    codes.Finish();
    gif.append(';');
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(gif) == gif.size();
}
