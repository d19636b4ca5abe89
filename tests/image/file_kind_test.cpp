// Files are told apart by their first bytes, whatever their name, each handed to
// its format's reader.

#include "image/image_format.h"
#include "image/image_loader.h"
#include "support/image_fixtures.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <functional>

namespace {

struct Magic {
    const char* name;
    QByteArray start;
    const char* format; // nothing recognises it when null
};

void PrintTo(const Magic& magic, std::ostream* out) { *out << magic.name; }

const Magic kMagics[] = {
    {"TiffLittleEndian", QByteArray("II*\0\x08\0\0\0", 8), "TIFF"},
    {"TiffBigEndian", QByteArray("MM\0*\0\0\0\x08", 8), "TIFF"},
    {"BigTiffLittleEndian", QByteArray("II+\0\x08\0\0\0", 8), "TIFF"},
    {"BigTiffBigEndian", QByteArray("MM\0+\0\x08\0\0", 8), "TIFF"},
    // The bytes after the byte order count: a literal cut at its NUL would not see them.
    {"ByteOrderOnlyBigEndian", QByteArray("MMAB\0\0\0\x08", 8), nullptr},
    {"ByteOrderOnlyLittleEndian", QByteArray("IIAB\x08\0\0\0", 8), nullptr},
    {"TiffOfAnotherVersion", QByteArray("II\x2B\x01\x08\0\0\0", 8), nullptr},
    {"Png", QByteArray("\x89PNG\r\n\x1a\n", 8), "PNG"},
    {"Jpeg", QByteArray("\xFF\xD8\xFF\xE0", 4), "JPEG"},
    {"Bmp", QByteArray("BM", 2), "BMP"},
    {"Gif87a", QByteArray("GIF87a", 6), "GIF"},
    {"Gif89a", QByteArray("GIF89a", 6), "GIF"},
    {"Text", QByteArray("pas une image\n"), nullptr},
};

class FileStart : public testing::TestWithParam<Magic> {};

TEST_P(FileStart, PicksItsFormatsReader)
{
    QTemporaryDir dir;
    // A name that says nothing: only the content counts.
    QFile file(dir.filePath("image"));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_EQ(file.write(GetParam().start + QByteArray(200, '\0')), GetParam().start.size() + 200);
    ASSERT_TRUE(file.seek(0));
    const ImageFormat* format = FindImageFormat(file, file.peek(kFileStartBytes));
    if (GetParam().format == nullptr) {
        EXPECT_EQ(format, nullptr) << format->name;
    } else {
        ASSERT_NE(format, nullptr);
        EXPECT_STREQ(format->name, GetParam().format);
    }
}

INSTANTIATE_TEST_SUITE_P(Starts, FileStart, testing::ValuesIn(kMagics),
                         [](const testing::TestParamInfo<Magic>& info) { return std::string(info.param.name); });

// The header read, which the memory budget charges a pair by before its image is
// decoded, says what the decode then gives: the size as seen (turned), alpha and
// 16 bits a channel.
struct KindOfFile {
    const char* name;
    std::function<bool(const QString& path)> write;
};

void PrintTo(const KindOfFile& kind, std::ostream* out) { *out << kind.name; }

QImage Picture(QImage::Format format = QImage::Format_RGB32) { return MakePicture(30, 20, 96, format); }

TiffSamples TurnedTiff()
{
    TiffSamples tiff;
    tiff.width = 30;
    tiff.height = 20;
    tiff.photometric = 2; // RGB
    tiff.orientation = 6;
    for (int i = 0; i < 30 * 20 * 3; ++i)
        tiff.samples.push_back(i % 251);
    return tiff;
}

CmykJpeg TurnedInks(int orientation)
{
    CmykJpeg jpeg{30, 20, true, orientation, 0, {}};
    for (int i = 0; i < 30 * 20 * 4; ++i)
        jpeg.samples.push_back(static_cast<std::uint8_t>(i * 7));
    return jpeg;
}

bool WriteWebp(QImage image, const QString& path, int quality)
{
    if (image.hasAlphaChannel()) // libwebp keeps alpha only where a pixel is translucent
        image.setPixel(0, 0, qRgba(1, 2, 3, 100));
    return WriteImage(image, path, "webp", quality);
}

const KindOfFile kKindsOfFile[] = {
    {"Png", [](const QString& p) { return WriteImage(Picture(), p, "png"); }},
    {"GreyPng", [](const QString& p) { return WriteImage(Picture(QImage::Format_Grayscale8), p, "png"); }},
    {"SixteenBitPngWithAlpha", [](const QString& p) { return WriteImage(Picture(QImage::Format_RGBA64), p, "png"); }},
    {"PngWithTransparentColour",
     [](const QString& p) {
         return WritePngSamples({30, 20, 2 /* RGB */, 8, std::vector<std::uint8_t>(30 * 20 * 3, 9),
                                 std::array<std::uint16_t, 3>{9, 9, 9}},
                                p);
     }},
    {"TurnedJpeg", [](const QString& p) { return WriteJpegWithOrientation(Picture(), p, 6); }},
    {"JpegTurnedAnticlockwise", [](const QString& p) { return WriteJpegWithOrientation(Picture(), p, 8); }},
    {"TurnedCmykJpeg", [](const QString& p) { return WriteCmykJpeg(TurnedInks(5), p); }},
    {"Bmp", [](const QString& p) { return WriteImage(Picture(), p, "bmp"); }},
    {"Bmp565", [](const QString& p) { return WriteBmp16(std::vector<std::uint16_t>(30 * 20, 0xF81F), 30, 20, {0xF800, 0x07E0, 0x001F, 0}, p); }},
    {"BitFieldBmpWithAlpha",
     [](const QString& p) {
         return WriteBmp32(std::vector<std::uint32_t>(30 * 20, 0x80FF4020), 30, 20, {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}, p);
     }},
    {"BitFieldBmpOf10Bits",
     [](const QString& p) {
         return WriteBmp32(std::vector<std::uint32_t>(30 * 20, 0x12345678), 30, 20, {0x3FF00000, 0x000FFC00, 0x000003FF, 0}, p);
     }},
    {"TurnedTiff", [](const QString& p) { return WriteTiffSamples(TurnedTiff(), p); }},
    {"Gif", [](const QString& p) { return WriteGif(Picture(), p); }},
    {"Webp", [](const QString& p) { return WriteWebp(Picture(), p, 90); }},
    {"WebpWithAlpha", [](const QString& p) { return WriteWebp(Picture(QImage::Format_ARGB32), p, 90); }},
    {"LosslessWebpWithAlpha", [](const QString& p) { return WriteWebp(Picture(QImage::Format_ARGB32), p, 100); }},
    {"Ppm", [](const QString& p) { return WriteImage(Picture(), p, "ppm"); }},
};

class FileHeader : public testing::TestWithParam<KindOfFile> {};

TEST_P(FileHeader, SaysWhatTheDecodeGives)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("image");
    ASSERT_TRUE(GetParam().write(path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray fileStart = file.peek(kFileStartBytes);
    const ImageFormat* format = FindImageFormat(file, fileStart);
    ASSERT_NE(format, nullptr);
    const std::optional<ImageHeader> header = format->readHeader(file, fileStart);
    ASSERT_TRUE(header);
    const std::optional<QImage> decoded = DecodeImagePixels(path);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(header->size, decoded->size());
    EXPECT_EQ(header->alpha, decoded->hasAlphaChannel());
    EXPECT_EQ(header->deep, decoded->depth() == 64);
}

INSTANTIATE_TEST_SUITE_P(Kinds, FileHeader, testing::ValuesIn(kKindsOfFile),
                         [](const testing::TestParamInfo<KindOfFile>& info) { return std::string(info.param.name); });

} // namespace
