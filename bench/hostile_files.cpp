// Writes into the folder given the hostile files of 1 KB or less that Glyphane
// refuses, for bench/hostile-refusals.sh to time, and a 1×1 image to
// measure the program's own share against.
//
//   hostile_files FOLDER
#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QCoreApplication>
#include <QImage>
#include <QtEndian>

#include <cstdio>
#include <initializer_list>
#include <utility>

namespace {

void Put(QByteArray& out, quint32 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(static_cast<char>(value >> (8 * i)));
}

struct Tag {
    quint16 tag;
    quint16 type; // 3 short, 4 long
    quint32 value;
};

// A little-endian TIFF of one directory, `data` after it; a value of 0 for tag 273
// or 324 (the strip's or tile's offset) is replaced by the data's offset.
QByteArray Tiff(std::initializer_list<Tag> tags, const QByteArray& data)
{
    QByteArray tiff("II*\0", 4);
    Put(tiff, 8, 4);
    Put(tiff, static_cast<quint32>(tags.size()), 2);
    const quint32 dataOffset = 8 + 2 + 12 * static_cast<quint32>(tags.size()) + 4;
    for (const Tag& tag : tags) {
        const bool offset = (tag.tag == 273 || tag.tag == 324) && tag.value == 0;
        Put(tiff, tag.tag, 2), Put(tiff, tag.type, 2), Put(tiff, 1, 4);
        Put(tiff, offset ? dataOffset : tag.value, tag.type == 3 ? 2 : 4);
        if (tag.type == 3)
            Put(tiff, 0, 2);
    }
    Put(tiff, 0, 4);
    return tiff + data;
}

// A blank 256 × 256 CCITT G4 page whose strip holds one byte: libtiff decodes 8
// rows and only warns of the rest.
QByteArray G4PageOfOneByte()
{
    return Tiff({{256, 4, 256}, {257, 4, 256}, {258, 3, 1}, {259, 3, 4}, {262, 3, 0}, {273, 4, 0},
                 {277, 3, 1}, {278, 4, 256}, {279, 4, 1}},
                QByteArray("\xFF", 1));
}

// 8 × 8 pixels in one deflate tile of 16384 × 16384, 16 bytes of it there.
QByteArray TiffOfHugeTile()
{
    return Tiff({{256, 4, 8}, {257, 4, 8}, {258, 3, 8}, {259, 3, 8}, {262, 3, 1}, {277, 3, 1},
                 {322, 4, 16384}, {323, 4, 16384}, {324, 4, 0}, {325, 4, 16}},
                QByteArray(16, '\x78'));
}

// 10,000,000 × 1 pixels of eight 12-bit samples, 120 MB in a strip that starts
// where the file ends: 134 bytes.
QByteArray TiffOfTenMegapixels()
{
    return Tiff({{256, 4, 10'000'000}, {257, 4, 1}, {258, 3, 12}, {259, 3, 1}, {262, 3, 1}, {273, 4, 134},
                 {277, 3, 8}, {278, 4, 1}, {279, 4, 120'000'000}, {284, 3, 1}},
                {});
}

// 70 bytes: headers and masks for 50,000,000 × 1 pixels of 32-bit bit fields.
QByteArray BmpWithoutItsRows()
{
    QByteArray bmp("BM");
    for (const quint32 value : {70u, 0u, 70u, 40u, 50'000'000u, 1u})
        Put(bmp, value, 4);
    Put(bmp, 1, 2);
    Put(bmp, 32, 2);
    Put(bmp, 6, 4);
    for (const quint32 value : {0u, 0u, 0u, 0u, 0u, 0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u})
        Put(bmp, value, 4);
    return bmp;
}

QByteArray Encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 90);
    return bytes;
}

QImage Gradient(int side)
{
    QImage image(side, side, QImage::Format_RGB32);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x)
            image.setPixel(x, y, qRgb(x * 4, y * 4, (x * y) % 256));
    }
    return image;
}

// A 64 × 64 JPEG whose scan keeps 8 bytes of its data, then its end marker.
QByteArray JpegWithAlmostNoScan()
{
    QByteArray jpeg = Encoded(Gradient(64), "jpg");
    const qsizetype scan = jpeg.indexOf("\xFF\xDA");
    jpeg.truncate(scan + 2 + qFromBigEndian<quint16>(jpeg.constData() + scan + 2) + 8);
    return jpeg + QByteArray("\xFF\xD9", 2);
}

// A 16 × 1 PNG whose text chunk declares 822 MB.
QByteArray PngOfHugeTextChunk()
{
    QImage image = Gradient(16).copy(0, 0, 16, 1);
    image.setText(QStringLiteral("Comment"), QStringLiteral("une légende"));
    QByteArray png = Encoded(image, "png");
    qToBigEndian<quint32>(0x3100002C, png.data() + png.indexOf("tEXt") - 4);
    return png;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: hostile_files FOLDER\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    const std::pair<const char*, QByteArray> files[] = {
        {"dot.png", Encoded(Gradient(1), "png")},
        {"g4-page-of-one-byte.tif", G4PageOfOneByte()},
        {"jpeg-with-almost-no-scan.jpg", JpegWithAlmostNoScan()},
        {"tiff-of-a-huge-tile.tif", TiffOfHugeTile()},
        {"tiff-of-ten-megapixels.tif", TiffOfTenMegapixels()},
        {"bmp-without-its-rows.bmp", BmpWithoutItsRows()},
        {"png-of-a-huge-text-chunk.png", PngOfHugeTextChunk()},
    };
    for (const auto& [name, bytes] : files) {
        QFile file(folder.filePath(QString::fromLatin1(name)));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "hostile_files: cannot write %s\n", name);
            return 1;
        }
    }
    return 0;
}
