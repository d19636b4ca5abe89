// Each kind of pixel a user's images may hold is decoded as the file stores it and
// gets its text composited source-over: the expected values are worked out here
// from the file's own samples and the text's coverage, never taken from Qt.

#include "support/printers.h"
#include "image/image_loader.h"
#include "drawing/text_drawing.h"
#include "drawing/text_font.h"
#include "png/png_writer.h"
#include "support/image_fixtures.h"
#include "pixel_kinds.h"

#include <gtest/gtest.h>
#include <png.h>
#include <tiffio.h>

#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>

#include <bit>
#include <cmath>
#include <functional>
#include <vector>

namespace {

constexpr double kFull = 65535.0;


QImage ToImage(const Truth& truth, QImage::Format format)
{
    QImage image(kWidth, kHeight, QImage::Format_RGBA64);
    for (int y = 0; y < kHeight; ++y) {
        auto* line = reinterpret_cast<QRgba64*>(image.scanLine(y));
        for (int x = 0; x < kWidth; ++x)
            line[x] = truth[static_cast<std::size_t>(y * kWidth + x)];
    }
    image.setDotsPerMeterX(DotsPerMeter(96));
    image.setDotsPerMeterY(DotsPerMeter(96));
    // RGBA64 to ARGB32 keeps the colour of transparent pixels: no premultiplication.
    return image.convertToFormat(format);
}


Fixture QtWritten(Truth truth, QImage::Format format, const char* type, bool deep)
{
    const QImage image = ToImage(truth, format);
    return {std::move(truth), deep,
            [image, type](const QString& path) { return WriteImage(image, path, type); }};
}

Fixture Rgba8Png()
{
    const std::vector<int> alphas = {0, 255, 25, 128};
    return QtWritten(MakeTruth([&](int x, int y) { return Rgba8(255, 255 - y, 255, Cycle(alphas, x)); }),
                     QImage::Format_ARGB32, "png", false);
}

Fixture Rgba16Png()
{
    const std::vector<quint16> alphas = {0, 65535, 4229, 40000};
    return QtWritten(MakeTruth([&](int x, int y) {
                         return QRgba64::fromRgba64(65535, static_cast<quint16>(60000 - y * 7), 1234,
                                                    Cycle(alphas, x));
                     }),
                     QImage::Format_RGBA64, "png", true);
}

Fixture OpaquePng()
{
    return QtWritten(MakeTruth([](int x, int y) { return Rgba8(20 + x, 30 + y, 40, 255); }),
                     QImage::Format_RGB32, "png", false);
}

Fixture GreyPng()
{
    return QtWritten(MakeTruth([](int x, int y) { return Rgba8(x * 6, x * 6, x * 6, 255 + 0 * y); }),
                     QImage::Format_Grayscale8, "png", false);
}

// An indexed image whose colour table has translucent entries: PNG palette + tRNS.
Fixture PalettePng()
{
    const QVector<QRgb> table = {qRgba(255, 255, 255, 0), qRgba(0, 0, 255, 255), qRgba(0, 128, 0, 90)};
    QImage image(kWidth, kHeight, QImage::Format_Indexed8);
    image.setColorTable(table);
    Truth truth;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const int index = (x / 3) % 3;
            image.setPixel(x, y, static_cast<uint>(index));
            const QRgb colour = table[index];
            truth.push_back(Rgba8(qRed(colour), qGreen(colour), qBlue(colour), qAlpha(colour)));
        }
    }
    return {truth, false, [image](const QString& path) { return WriteImage(image, path, "png"); }};
}

void Put16(std::vector<std::uint8_t>& out, quint16 value)
{
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
}

// 16-bit RGB whose one transparent colour is a tRNS chunk: half the pixels hold it.
Fixture Rgb16TransparentColourPng()
{
    PngSamples samples{kWidth, kHeight, PNG_COLOR_TYPE_RGB, 16, {}, std::array<std::uint16_t, 3>{65535, 65535, 65535}};
    Truth truth;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const bool clear = (x / 3) % 2 == 0;
            const QRgba64 pixel = clear ? QRgba64::fromRgba64(65535, 65535, 65535, 0)
                                        : QRgba64::fromRgba64(static_cast<quint16>(x * 1000 + 7), 300,
                                                              static_cast<quint16>(y * 2000 + 9), 65535);
            Put16(samples.bytes, pixel.red());
            Put16(samples.bytes, pixel.green());
            Put16(samples.bytes, pixel.blue());
            truth.push_back(pixel);
        }
    }
    return {truth, true, [samples](const QString& path) { return WritePngSamples(samples, path); }};
}

// 16-bit grey with 16-bit alpha.
Fixture GreyAlpha16Png()
{
    const std::vector<quint16> alphas = {0, 65535, 4229, 40000};
    PngSamples samples{kWidth, kHeight, PNG_COLOR_TYPE_GRAY_ALPHA, 16, {}, std::nullopt};
    Truth truth;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const auto grey = static_cast<quint16>(50000 + y * 3 + x);
            const quint16 alpha = Cycle(alphas, x);
            Put16(samples.bytes, grey);
            Put16(samples.bytes, alpha);
            truth.push_back(QRgba64::fromRgba64(grey, grey, grey, alpha));
        }
    }
    return {truth, true, [samples](const QString& path) { return WritePngSamples(samples, path); }};
}

// 8-bit grey whose one transparent value is a tRNS chunk: the transparent pixels
// keep their grey.
Fixture GreyTransparentValuePng()
{
    PngSamples samples{kWidth, kHeight, PNG_COLOR_TYPE_GRAY, 8, {}, std::array<std::uint16_t, 3>{200, 200, 200}};
    Truth truth;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const int grey = (x / 3) % 2 == 0 ? 200 : 10 + x + y;
            samples.bytes.push_back(static_cast<std::uint8_t>(grey));
            truth.push_back(Rgba8(grey, grey, grey, grey == 200 ? 0 : 255));
        }
    }
    return {truth, false, [samples](const QString& path) { return WritePngSamples(samples, path); }};
}

// Filled sample by sample: Qt's conversion to Grayscale16 is not exact.
Fixture Grey16Png()
{
    QImage image(kWidth, kHeight, QImage::Format_Grayscale16);
    Truth truth;
    for (int y = 0; y < kHeight; ++y) {
        auto* line = reinterpret_cast<quint16*>(image.scanLine(y));
        for (int x = 0; x < kWidth; ++x) {
            line[x] = static_cast<quint16>(x * 1500 + y * 3 + 1);
            truth.push_back(QRgba64::fromRgba64(line[x], line[x], line[x], 65535));
        }
    }
    return {truth, true, [image](const QString& path) { return WriteImage(image, path, "png"); }};
}

// The value a BMP bit field of fewer than 8 bits stands for: the full range
// spread over 0-255, rounded down as Pillow does.
int Expand(std::uint32_t pixel, std::uint32_t mask)
{
    if (mask == 0)
        return 255;
    const std::uint32_t largest = mask >> std::countr_zero(mask);
    return static_cast<int>(((pixel & mask) >> std::countr_zero(mask)) * 255 / largest);
}

Fixture Bmp16(std::array<std::uint32_t, 4> masks, int infoSize = 0)
{
    std::vector<std::uint16_t> pixels;
    Truth truth = MakeTruth([&](int x, int y) {
        const auto pixel = static_cast<std::uint16_t>(x * 1637 + y * 4099 + 5);
        pixels.push_back(pixel);
        return Rgba8(Expand(pixel, masks[0]), Expand(pixel, masks[1]), Expand(pixel, masks[2]),
                     Expand(pixel, masks[3]));
    });
    return {truth, false, [pixels, masks, infoSize](const QString& path) {
                return WriteBmp16(pixels, kWidth, kHeight, masks, path, infoSize);
            }};
}

// 32-bit BMP of 11-11-10 bit fields, which Qt decodes as black.
Fixture Bmp111110()
{
    std::vector<std::uint32_t> pixels;
    Truth truth = MakeTruth([&](int x, int y) {
        const int r = x * 50 % 2048;
        const int g = (y * 80 + x) % 2048;
        const int b = 1023 - (x * y * 7) % 1024;
        pixels.push_back(static_cast<std::uint32_t>(r) << 21 | static_cast<std::uint32_t>(g) << 10
                         | static_cast<std::uint32_t>(b));
        return QRgba64::fromRgba64(Widen16(r, 11), Widen16(g, 11), Widen16(b, 10), 65535);
    });
    return {truth, true, [pixels](const QString& path) {
                return WriteBmp32(pixels, kWidth, kHeight, {0xFFE00000, 0x001FFC00, 0x000003FF, 0}, path);
            }};
}

// 32-bit BMP with an alpha bit field after a 40-byte header, which Qt refuses.
Fixture BmpAlphaBitFields()
{
    const std::vector<int> alphas = {0, 255, 25, 128};
    std::vector<std::uint32_t> pixels;
    Truth truth = MakeTruth([&](int x, int y) {
        const int alpha = Cycle(alphas, x);
        const int r = 255 - x;
        const int g = 3 * y;
        const int b = 90;
        pixels.push_back(static_cast<std::uint32_t>(alpha) << 24 | static_cast<std::uint32_t>(r) << 16
                         | static_cast<std::uint32_t>(g) << 8 | static_cast<std::uint32_t>(b));
        return Rgba8(r, g, b, alpha);
    });
    return {truth, false, [pixels](const QString& path) {
                return WriteBmp32(pixels, kWidth, kHeight, {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}, path);
            }};
}


const Kind kKinds[] = {
    {"Rgba8Png", Rgba8Png},
    {"Rgba16Png", Rgba16Png},
    {"OpaquePng", OpaquePng},
    {"GreyPng", GreyPng},
    {"Grey16Png", Grey16Png},
    {"GreyWithTransparentValuePng", GreyTransparentValuePng},
    {"PaletteWithTransparencyPng", PalettePng},
    {"Rgb16WithTransparentColourPng", Rgb16TransparentColourPng},
    {"GreyAlpha16Png", GreyAlpha16Png},
    {"Bmp555", [] { return Bmp16(kBmp555); }},
    {"Bmp565", [] { return Bmp16({0xF800, 0x07E0, 0x001F, 0}); }},
    {"Bmp4444", [] { return Bmp16({0x0F00, 0x00F0, 0x000F, 0xF000}); }},
    {"Bmp4444AfterA40ByteHeader", [] { return Bmp16({0x0F00, 0x00F0, 0x000F, 0xF000}, 40); }},
    {"Bmp565InA56ByteHeader", [] { return Bmp16({0xF800, 0x07E0, 0x001F, 0}, 56); }},
    {"Bmp1555InA56ByteHeader", [] { return Bmp16({0x7C00, 0x03E0, 0x001F, 0x8000}, 56); }},
    {"Bmp111110", Bmp111110},
    {"BmpAlphaBitFields", BmpAlphaBitFields},
};

QImage Deep(const QImage& image) { return image.convertToFormat(QImage::Format_RGBA64); }

QRgba64 PixelAt(const QImage& deep, int x, int y)
{
    return reinterpret_cast<const QRgba64*>(deep.constScanLine(y))[x];
}

const QColor kTextColour(255, 0, 0);
const QPointF kTextOrigin(1, 2);
const QString kText = QStringLiteral("Hg W");

// The text's coverage of each pixel, 0 to 1: the same text drawn white on black.
std::vector<double> Coverage(const QImage& like)
{
    QImage black(like.size(), QImage::Format_RGB32);
    black.fill(Qt::black);
    black.setDotsPerMeterX(like.dotsPerMeterX());
    black.setDotsPerMeterY(like.dotsPerMeterY());
    DrawOverlayText(black, kText, *TextFont({.textSize = 12}, QImage(), {}), kTextOrigin, Qt::white);
    std::vector<double> coverage;
    for (int y = 0; y < black.height(); ++y) {
        for (int x = 0; x < black.width(); ++x)
            coverage.push_back(qGreen(black.pixel(x, y)) / 255.0);
    }
    return coverage;
}

// Source-over, compared premultiplied: the colour of a nearly transparent pixel
// says little, its weight in the picture is what shows.
void ExpectComposited(QRgba64 got, QRgba64 under, double coverage, double tolerance, QPoint where)
{
    const double alpha = coverage * kFull + under.alpha() * (1 - coverage);
    const double text[3] = {kTextColour.redF() * kFull, kTextColour.greenF() * kFull, kTextColour.blueF() * kFull};
    const double below[3] = {double(under.red()), double(under.green()), double(under.blue())};
    const double gotColour[3] = {double(got.red()), double(got.green()), double(got.blue())};
    EXPECT_NEAR(got.alpha(), alpha, tolerance) << "alpha at " << where.x() << "," << where.y();
    for (int c = 0; c < 3; ++c) {
        const double expected = text[c] * coverage + below[c] * under.alpha() / kFull * (1 - coverage);
        EXPECT_NEAR(gotColour[c] * got.alpha() / kFull, expected, tolerance)
            << "channel " << c << " at " << where.x() << "," << where.y();
    }
}

class PixelFidelity : public testing::TestWithParam<Kind> {
protected:
    QTemporaryDir dir_;
};

TEST_P(PixelFidelity, DecodesTheFileAsStored)
{
    const Fixture fixture = GetParam().make();
    const QString path = dir_.filePath("source");
    ASSERT_TRUE(fixture.write(path));
    const std::optional<QImage> image = DecodeImagePixels(path);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->depth() == 64, fixture.deep);
    const QImage deep = Deep(*image);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const QRgba64 want = fixture.truth[static_cast<std::size_t>(y * kWidth + x)];
            const QRgba64 got = PixelAt(deep, x, y);
            ASSERT_EQ(got, want) << x << "," << y << ": " << got.red() << " " << got.green() << " "
                                 << got.blue() << " " << got.alpha() << " for " << want.red() << " "
                                 << want.green() << " " << want.blue() << " " << want.alpha();
        }
    }
}

// Drawn, written as our PNG and decoded back: text edges composited source-over at
// the source's depth, every other pixel exactly as the file stores it.
TEST_P(PixelFidelity, CompositesTextOverEveryPixel)
{
    const Fixture fixture = GetParam().make();
    const QString path = dir_.filePath("source");
    ASSERT_TRUE(fixture.write(path));
    std::optional<QImage> image = DecodeImagePixels(path);
    ASSERT_TRUE(image);
    const std::vector<double> coverage = Coverage(*image);
    DrawOverlayText(*image, kText, *TextFont({.textSize = 12}, QImage(), {}), kTextOrigin, kTextColour);
    QFile out(dir_.filePath("out.png"));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    ASSERT_TRUE(WritePng(*image, out));
    out.close();
    const QImage back = ReadBack(out.fileName());
    ASSERT_FALSE(back.isNull()) << "Qt cannot read the PNG written";
    ASSERT_EQ(back.depth() == 64, fixture.deep);
    const QImage deep = Deep(back);
    // A 16-bit result rounds at 16 bits; an 8-bit one at 8 bits, twice (blend, unpremultiply).
    const double tolerance = fixture.deep ? 3 * 257 : 2.5 * 257;
    int edges = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const std::size_t at = static_cast<std::size_t>(y * kWidth + x);
            const QRgba64 under = fixture.truth[at];
            if (coverage[at] == 0) {
                ASSERT_EQ(PixelAt(deep, x, y), under) << "untouched pixel " << x << "," << y;
                continue;
            }
            edges += coverage[at] < 1 && under.alpha() < 65535;
            ExpectComposited(PixelAt(deep, x, y), under, coverage[at], tolerance, {x, y});
        }
    }
    // The fixture is made so that the text's edges cross its translucent pixels.
    if (fixture.truth.front().alpha() < 65535) {
        EXPECT_GT(edges, 10);
    }
}

// 16-bit BMPs of a few pixels are files shorter than a header and four masks.
struct SmallBmp {
    const char* name;
    int width;
    int height;
    std::array<std::uint32_t, 4> masks;
};

void PrintTo(const SmallBmp& bmp, std::ostream* out) { *out << bmp.name; }

const SmallBmp kSmallBmps[] = {
    {"OnePixel555", 1, 1, kBmp555},
    {"TwoByTwo555", 2, 2, kBmp555},
    {"OnePixel565", 1, 1, {0xF800, 0x07E0, 0x001F, 0}},
    {"TwoByTwo565", 2, 2, {0xF800, 0x07E0, 0x001F, 0}},
};

class SmallBmp16 : public testing::TestWithParam<SmallBmp> {};

TEST_P(SmallBmp16, GetsTheFullRange)
{
    const SmallBmp& bmp = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath("small.bmp");
    // White first, then black and a mid value, so that every size holds white.
    const std::vector<std::uint16_t> values = {0xFFFF, 0x0000, 0x4210, 0x7BEF};
    std::vector<std::uint16_t> pixels;
    for (int i = 0; i < bmp.width * bmp.height; ++i)
        pixels.push_back(values[static_cast<std::size_t>(i) % values.size()]);
    ASSERT_TRUE(WriteBmp16(pixels, bmp.width, bmp.height, bmp.masks, path));
    const std::optional<QImage> image = DecodeImagePixels(path);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->size(), QSize(bmp.width, bmp.height));
    for (int i = 0; i < bmp.width * bmp.height; ++i) {
        const std::uint16_t pixel = pixels[static_cast<std::size_t>(i)];
        const QRgb want = qRgb(Expand(pixel, bmp.masks[0]), Expand(pixel, bmp.masks[1]), Expand(pixel, bmp.masks[2]));
        EXPECT_EQ(image->pixel(i % bmp.width, i / bmp.width), want) << "pixel " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, SmallBmp16, testing::ValuesIn(kSmallBmps),
                         [](const testing::TestParamInfo<SmallBmp>& info) { return std::string(info.param.name); });

// Files cut short or damaged are refused, never decoded in part.
struct Damage {
    const char* name;
    std::function<void(QByteArray&)> apply;
};

void PrintTo(const Damage& damage, std::ostream* out) { *out << damage.name; }

const Damage kDamages[] = {
    {"CutInTheImageData", [](QByteArray& png) { png.truncate(png.indexOf("IDAT") + 40); }},
    {"WithoutItsEnd", [](QByteArray& png) { png.chop(12); }},
    {"HeaderChecksumWrong", [](QByteArray& png) { png[29] = static_cast<char>(png[29] ^ 0x55); }},
    {"ImageDataChecksumWrong", [](QByteArray& png) {
         const qsizetype data = png.indexOf("IDAT");
         png[data + 10] = static_cast<char>(png[data + 10] ^ 0x55);
     }},
};

class DamagedPng : public testing::TestWithParam<Damage> {};

// Writes the file at `path` again, its bytes changed by `change`.
bool Rewrite(const QString& path, const std::function<void(QByteArray&)>& change)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray bytes = file.readAll();
    change(bytes);
    return file.resize(0) && file.write(bytes) == bytes.size();
}

TEST_P(DamagedPng, IsRefused)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("damaged.png");
    ASSERT_TRUE(WriteImage(ToImage(MakeTruth([](int x, int y) { return Rgba8(x * 5, y * 9, 7, 255); }),
                                   QImage::Format_RGB32),
                           path, "png"));
    ASSERT_TRUE(Rewrite(path, GetParam().apply));
    EXPECT_FALSE(DecodeImagePixels(path));
}

// JPEG, BMP and GIF files cut short are refused, where Qt fills in what is
// missing; a whole file, even with bytes after its end, is read.
struct Ending {
    const char* name;
    const char* format; // Qt's writer's, or one of the fixtures' when `write` is set
    std::function<void(QByteArray&)> apply;
    bool readable;
    QSize size = {120, 90};
    std::function<bool(const QImage&, const QString&)> write = {};
};

void PrintTo(const Ending& ending, std::ostream* out) { *out << ending.name; }

bool Rle8(const QImage& image, const QString& path) { return WriteRle8Bmp(image, path); }

const Ending kEndings[] = {
    {"JpegCutInItsData", "jpg", [](QByteArray& file) { file.truncate(file.size() * 2 / 3); }, false},
    {"JpegWithoutItsEndMarker", "jpg", [](QByteArray& file) { file.chop(2); }, false},
    {"BmpCutInItsPixels", "bmp", [](QByteArray& file) { file.chop(100); }, false},
    // 15 bytes a row padded to 16: the rows without their padding would still fit.
    {"BmpWithPaddedRowsShortOfOneRow", "bmp", [](QByteArray& file) { file.chop(16); }, false, {5, 90}},
    {"WholeJpeg", "jpg", [](QByteArray&) {}, true},
    {"JpegWithBytesAfterItsEnd", "jpg", [](QByteArray& file) { file.append(QByteArray(300, '\x5A')); }, true},
    {"WholeBmp", "bmp", [](QByteArray&) {}, true},
    // Run-length codes cut short: Qt would give the missing rows black.
    {"RleBmpCutInItsCodes", "rle8", [](QByteArray& file) { file.chop(file.size() / 3); }, false, {120, 90}, Rle8},
    {"RleBmpWithoutItsLastCodes", "rle8", [](QByteArray& file) { file.chop(4); }, false, {120, 90}, Rle8},
    {"WholeRleBmp", "rle8", [](QByteArray&) {}, true, {120, 90}, Rle8},
    {"RleBmpEndingWithItsLastRow", "rle8", [](QByteArray&) {}, true, {120, 90},
     [](const QImage& image, const QString& path) { return WriteRle8Bmp(image, path, false); }},
    {"Os2BmpShortOfARow", "os2", [](QByteArray& file) { file.chop(3 * 120); }, false, {120, 90}, WriteOs2Bmp},
    {"WholeOs2Bmp", "os2", [](QByteArray&) {}, true, {120, 90}, WriteOs2Bmp},
    // A GIF cut within its first image: Qt would make up the rest of it.
    {"GifCutInItsFirstImage", "gif", [](QByteArray& file) { file.chop(file.size() / 3); }, false, {120, 90}, WriteGif},
    {"GifWithoutItsTrailer", "gif", [](QByteArray& file) { file.chop(1); }, true, {120, 90}, WriteGif},
    {"WholeGif", "gif", [](QByteArray&) {}, true, {120, 90}, WriteGif},
    // Qt's other plugins refuse a file cut short themselves.
    {"WebpCutShort", "webp", [](QByteArray& file) { file.chop(file.size() / 10); }, false},
    {"IcoCutShort", "ico", [](QByteArray& file) { file.chop(file.size() / 10); }, false, {48, 48}},
    {"PpmCutShort", "ppm", [](QByteArray& file) { file.chop(file.size() / 10); }, false},
    {"WholeWebp", "webp", [](QByteArray&) {}, true},
};

class FileEnding : public testing::TestWithParam<Ending> {};

TEST_P(FileEnding, OnlyWholeFilesAreRead)
{
    const Ending& ending = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath("picture");
    const QImage picture = MakePicture(ending.size.width(), ending.size.height(), 96);
    ASSERT_TRUE(ending.write ? ending.write(picture, path) : WriteImage(picture, path, ending.format));
    ASSERT_TRUE(Rewrite(path, ending.apply));
    EXPECT_EQ(DecodeImagePixels(path).has_value(), ending.readable);
}

INSTANTIATE_TEST_SUITE_P(EachEnding, FileEnding, testing::ValuesIn(kEndings),
                         [](const testing::TestParamInfo<Ending>& info) { return std::string(info.param.name); });

// A fax-coded TIFF, which Qt's plugin reads, whose first strip libtiff cannot
// decode: the plugin would give that strip's rows blank.
TEST(DamagedTiff, IsRefused)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("damaged.tif");
    TiffSamples samples;
    samples.width = kWidth;
    samples.height = kHeight;
    samples.bits = 1;
    samples.compression = COMPRESSION_CCITTFAX4;
    for (int i = 0; i < kWidth * kHeight; ++i)
        samples.samples.push_back(static_cast<std::uint16_t>(i % 3 == 0));
    ASSERT_TRUE(WriteTiffSamples(samples, path));
    ASSERT_TRUE(DecodeImagePixels(path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // libtiff writes the first strip right after the 8-byte header; this code word
    // is one the fax decoder reports and goes on past.
    ASSERT_TRUE(file.seek(8));
    ASSERT_TRUE(file.putChar('\x02'));
    file.close();
    EXPECT_FALSE(DecodeImagePixels(path));
}

// CMYK JPEG, whose colours Qt rounds down: each channel must be what its ink leaves
// of the light the black ink lets through, rounded to nearest (as Pillow and
// ImageMagick give it), with Qt's orientation and resolution.
struct CmykCase {
    const char* name;
    bool adobe;
    int orientation;
    int dpi;
};

void PrintTo(const CmykCase& cmyk, std::ostream* out) { *out << cmyk.name; }

const CmykCase kCmykCases[] = {
    {"Adobe", true, 1, 0},
    {"WithoutAdobeMarker", false, 1, 0},
    {"Adobe300Dpi", true, 1, 300},
    {"AdobeMirrored", true, 2, 0},
    {"AdobeTurnedHalf", true, 3, 0},
    {"AdobeFlipped", true, 4, 0},
    {"AdobeTransposed", true, 5, 0},
    {"AdobeTurnedClockwise", true, 6, 0},
    {"AdobeTransversed", true, 7, 0},
    {"AdobeTurnedAnticlockwise", true, 8, 0},
};

QRgb RgbOfInks(const std::uint8_t* stored, bool inverted)
{
    const auto ink = [&](int index) { return inverted ? 255 - stored[index] : int{stored[index]}; };
    const int light = 255 - ink(3);
    const auto channel = [&](int index) { return light - static_cast<int>(std::lround(ink(index) * light / 255.0)); };
    return qRgb(channel(0), channel(1), channel(2));
}

class CmykJpegFile : public testing::TestWithParam<CmykCase> {};

TEST_P(CmykJpegFile, ColoursRoundedAsReferenceDecoders)
{
    const CmykCase& cmyk = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath("cmyk.jpg");
    CmykJpeg jpeg{kWidth, kHeight, cmyk.adobe, cmyk.orientation, cmyk.dpi, {}};
    for (int i = 0; i < kWidth * kHeight; ++i) {
        for (const int ink : {i * 7, i * 3 + 40, 255 - i % 256, (i / kWidth) * 9})
            jpeg.samples.push_back(static_cast<std::uint8_t>(ink % 256));
    }
    ASSERT_TRUE(WriteCmykJpeg(jpeg, path));
    const std::optional<QImage> image = DecodeImagePixels(path);
    ASSERT_TRUE(image);
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QImage qt = reader.read().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(image->size(), qt.size());
    if (cmyk.dpi > 0) {
        EXPECT_EQ(image->dotsPerMeterX(), DotsPerMeter(cmyk.dpi));
        EXPECT_EQ(image->dotsPerMeterY(), qt.dotsPerMeterY());
    }
    if (cmyk.adobe) {
        // Qt reads Adobe files inverted too: one level apart at most, wherever turned.
        for (int y = 0; y < qt.height(); ++y) {
            for (int x = 0; x < qt.width(); ++x) {
                const QRgb got = image->pixel(x, y);
                const QRgb want = qt.pixel(x, y);
                ASSERT_LE(std::abs(qRed(got) - qRed(want)) + std::abs(qGreen(got) - qGreen(want))
                              + std::abs(qBlue(got) - qBlue(want)), 3)
                    << x << "," << y;
            }
        }
    }
    if (cmyk.orientation != 1)
        return;
    const std::vector<std::uint8_t> stored = ReadCmykSamples(path);
    ASSERT_EQ(stored.size(), jpeg.samples.size());
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const QRgb want = RgbOfInks(stored.data() + 4 * (y * kWidth + x), cmyk.adobe);
            ASSERT_EQ(image->pixel(x, y), want) << x << "," << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EachCmykKind, CmykJpegFile, testing::ValuesIn(kCmykCases),
                         [](const testing::TestParamInfo<CmykCase>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(EachDamage, DamagedPng, testing::ValuesIn(kDamages),
                         [](const testing::TestParamInfo<Damage>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(EveryKind, PixelFidelity, testing::ValuesIn(kKinds),
                         [](const testing::TestParamInfo<Kind>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(EveryTiffKind, PixelFidelity, testing::ValuesIn(TiffKinds()),
                         [](const testing::TestParamInfo<Kind>& info) { return std::string(info.param.name); });

} // namespace
