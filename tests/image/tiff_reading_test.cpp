// TIFF files whose colours libtiff's codecs convert, and TIFF files cut short.

#include "support/printers.h"
#include "image/image_loader.h"
#include "support/image_fixtures.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

namespace {

constexpr int kSide = 32;

// Colours that a codec or a colour model converts: YCbCr with the file's own
// coefficients (BT.709 here, not the default BT.601), JPEG and LogLuv, whose
// rounding is the codec's: each channel within `tolerance` of the formula's,
// worked out from the samples written or, where the codec loses precision
// (LogLuv), from the values libtiff decodes as floating point.
struct Conversion {
    const char* name;
    std::function<TiffSamples()> tiff;
    std::function<QRgb(const QString& path, int x, int y)> seen;
    int tolerance;
};

void PrintTo(const Conversion& conversion, std::ostream* out) { *out << conversion.name; }

int Clamp8(double value) { return std::clamp(static_cast<int>(std::lround(value)), 0, 255); }

TiffSamples Filled(int photometric, int bits, int compression, const std::function<std::vector<double>(int, int)>& pixel)
{
    TiffSamples tiff;
    tiff.width = kSide;
    tiff.height = kSide;
    tiff.photometric = photometric;
    tiff.bits = bits;
    tiff.compression = compression;
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const std::vector<double> samples = pixel(x, y);
            tiff.samples.insert(tiff.samples.end(), samples.begin(), samples.end());
        }
    }
    return tiff;
}

// Strongly coloured: the luma coefficients make a difference of many levels.
std::vector<double> YCbCrAt(int x, int y) { return {40.0 + 5 * x, 16.0 + 7 * y, 240.0 - 6 * x}; }

// TIFF 6.0, section 21, with the default reference levels.
QRgb YCbCrSeen(const QString&, int x, int y)
{
    const double kr = 0.2126, kg = 0.7152, kb = 0.0722;
    const std::vector<double> ycbcr = YCbCrAt(x, y);
    const double luma = ycbcr[0], cb = ycbcr[1] - 128, cr = ycbcr[2] - 128;
    const double red = cr * (2 - 2 * kr) + luma;
    const double blue = cb * (2 - 2 * kb) + luma;
    const double green = (luma - kb * blue - kr * red) / kg;
    return qRgb(Clamp8(red), Clamp8(green), Clamp8(blue));
}

TiffSamples YCbCr709()
{
    TiffSamples tiff = Filled(PHOTOMETRIC_YCBCR, 8, COMPRESSION_NONE, YCbCrAt);
    tiff.yCbCrCoefficients = {0.2126f, 0.7152f, 0.0722f};
    return tiff;
}

// Smooth, so that JPEG keeps it within a few levels.
QRgb Gradient(int x, int y) { return qRgb(40 + 5 * x, 60 + 4 * y, 200 - 3 * x - 2 * y); }

TiffSamples JpegTiles()
{
    TiffSamples tiff = Filled(PHOTOMETRIC_YCBCR, 8, COMPRESSION_JPEG, [](int x, int y) {
        const QRgb rgb = Gradient(x, y);
        return std::vector<double>{double(qRed(rgb)), double(qGreen(rgb)), double(qBlue(rgb))};
    });
    tiff.tileSize = 16;
    return tiff;
}

struct TiffClose {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};

// The samples of row y of a LogLuv or LogL file as libtiff decodes them to floats.
std::vector<float> LogRow(const QString& path, int y)
{
    const std::unique_ptr<TIFF, TiffClose> tiff(TIFFOpen(QFile::encodeName(path).constData(), "r"));
    TIFFSetField(tiff.get(), TIFFTAG_SGILOGDATAFMT, SGILOGDATAFMT_FLOAT);
    std::vector<float> row(static_cast<std::size_t>(TIFFScanlineSize(tiff.get())) / sizeof(float));
    for (int at = 0; at <= y; ++at)
        TIFFReadScanline(tiff.get(), row.data(), static_cast<std::uint32_t>(at), 0);
    return row;
}

// CIE XYZ of a few colours and greys.
std::vector<double> XyzAt(int x, int y) { return {0.05 + 0.02 * x, 0.04 + 0.025 * y, 0.3 - 0.008 * x}; }

// libtiff's 8-bit values of LogLuv: CCIR 709 primaries, a gamma of 2.
int Monitor(double linear) { return linear <= 0 ? 0 : linear >= 1 ? 255 : static_cast<int>(256 * std::sqrt(linear)); }

QRgb LogLuvSeen(const QString& path, int x, int y)
{
    const std::vector<float> row = LogRow(path, y);
    const float* xyz = row.data() + 3 * x;
    return qRgb(Monitor(2.690 * xyz[0] - 1.276 * xyz[1] - 0.414 * xyz[2]),
                Monitor(-1.022 * xyz[0] + 1.978 * xyz[1] + 0.044 * xyz[2]),
                Monitor(0.061 * xyz[0] - 0.224 * xyz[1] + 1.163 * xyz[2]));
}

double LuminanceAt(int x, int y) { return 0.002 + 0.0009 * (x + kSide * y); }

QRgb LogLSeen(const QString& path, int x, int y)
{
    const int grey = Monitor(LogRow(path, y)[static_cast<std::size_t>(x)]);
    return qRgb(grey, grey, grey);
}

const Conversion kConversions[] = {
    {"YCbCrWithItsCoefficients", YCbCr709, YCbCrSeen, 1},
    {"YCbCrJpegInTiles", JpegTiles, [](const QString&, int x, int y) { return Gradient(x, y); }, 4},
    {"LogLuv",
     [] { return Filled(PHOTOMETRIC_LOGLUV, 16, COMPRESSION_SGILOG, XyzAt); },
     LogLuvSeen, 1},
    {"LogL",
     [] {
         return Filled(PHOTOMETRIC_LOGL, 16, COMPRESSION_SGILOG,
                       [](int x, int y) { return std::vector<double>{LuminanceAt(x, y)}; });
     },
     LogLSeen, 1},
};

class TiffConversion : public testing::TestWithParam<Conversion> {};

TEST_P(TiffConversion, GivesTheModelsColours)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("converted.tif");
    ASSERT_TRUE(WriteTiffSamples(GetParam().tiff(), path));
    const std::optional<QImage> image = DecodeImagePixels(path);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->format(), QImage::Format_RGB32);
    ASSERT_EQ(image->size(), QSize(kSide, kSide));
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const QRgb got = image->pixel(x, y);
            const QRgb want = GetParam().seen(path, x, y);
            const int tolerance = GetParam().tolerance;
            ASSERT_NEAR(qRed(got), qRed(want), tolerance) << x << "," << y;
            ASSERT_NEAR(qGreen(got), qGreen(want), tolerance) << x << "," << y;
            ASSERT_NEAR(qBlue(got), qBlue(want), tolerance) << x << "," << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Models, TiffConversion, testing::ValuesIn(kConversions),
                         [](const testing::TestParamInfo<Conversion>& info) { return std::string(info.param.name); });

// Pillow and others write the directory of tags before the pixels, so that a file
// cut short keeps its directory and loses its last rows: an RGB file of 8-bit
// samples, uncompressed, in strips of `rowsPerStrip` rows, little-endian.
QByteArray DirectoryFirstTiff(int rowsPerStrip)
{
    const int stripCount = (kSide + rowsPerStrip - 1) / rowsPerStrip;
    const int rowBytes = 3 * kSide;
    QByteArray out("II*\0", 4);
    const auto put = [&out](quint32 value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.append(static_cast<char>(value >> (8 * i)));
    };
    put(8, 4);
    const int entries = 9;
    const int arrays = 8 + 2 + 12 * entries + 4;     // the strips' offsets, then their byte counts, then 3 × 16-bit
    const int pixels = arrays + 8 * stripCount + 6;
    const auto entry = [&](quint16 tag, quint16 type, quint32 count, quint32 value) {
        put(tag, 2), put(type, 2), put(count, 4), put(value, 4);
    };
    put(entries, 2);
    entry(TIFFTAG_IMAGEWIDTH, TIFF_LONG, 1, kSide);
    entry(TIFFTAG_IMAGELENGTH, TIFF_LONG, 1, kSide);
    entry(TIFFTAG_BITSPERSAMPLE, TIFF_SHORT, 3, static_cast<quint32>(arrays + 8 * stripCount));
    entry(TIFFTAG_COMPRESSION, TIFF_SHORT, 1, COMPRESSION_NONE);
    entry(TIFFTAG_PHOTOMETRIC, TIFF_SHORT, 1, PHOTOMETRIC_RGB);
    entry(TIFFTAG_STRIPOFFSETS, TIFF_LONG, static_cast<quint32>(stripCount), static_cast<quint32>(arrays));
    entry(TIFFTAG_SAMPLESPERPIXEL, TIFF_SHORT, 1, 3);
    entry(TIFFTAG_ROWSPERSTRIP, TIFF_LONG, 1, static_cast<quint32>(rowsPerStrip));
    entry(TIFFTAG_STRIPBYTECOUNTS, TIFF_LONG, static_cast<quint32>(stripCount),
          static_cast<quint32>(arrays + 4 * stripCount));
    put(0, 4);
    for (int strip = 0; strip < stripCount; ++strip)
        put(static_cast<quint32>(pixels + strip * rowsPerStrip * rowBytes), 4);
    for (int strip = 0; strip < stripCount; ++strip)
        put(static_cast<quint32>(std::min(rowsPerStrip, kSide - strip * rowsPerStrip) * rowBytes), 4);
    put(8, 2), put(8, 2), put(8, 2);
    for (int i = 0; i < rowBytes * kSide; ++i)
        out.append(static_cast<char>(i * 7));
    return out;
}

struct Ending {
    const char* name;
    int rowsPerStrip;
    int rowsCut;
};

void PrintTo(const Ending& ending, std::ostream* out) { *out << ending.name; }

const Ending kEndings[] = {
    {"OneStripWhole", kSide, 0},
    {"OneStripShortOfARow", kSide, 1},
    {"StripsWhole", 4, 0},
    {"StripsShortOfARow", 4, 1},
    {"StripsShortOfAStripAndAHalf", 4, 6},
};

class TiffEnding : public testing::TestWithParam<Ending> {};

TEST_P(TiffEnding, OnlyWholeFilesAreRead)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("picture.tif");
    QByteArray bytes = DirectoryFirstTiff(GetParam().rowsPerStrip);
    bytes.chop(GetParam().rowsCut * 3 * kSide);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
    file.close();
    EXPECT_EQ(DecodeImagePixels(path).has_value(), GetParam().rowsCut == 0);
}

INSTANTIATE_TEST_SUITE_P(Endings, TiffEnding, testing::ValuesIn(kEndings),
                         [](const testing::TestParamInfo<Ending>& info) { return std::string(info.param.name); });

// The resolution a TIFF records, in either unit; one that no image can record
// (beyond an int's dots per metre, or below one) is taken as unrecorded: 96 dpi.
struct Resolution {
    const char* name;
    int unit;
    float value;
    int dotsPerMeter;
};

void PrintTo(const Resolution& resolution, std::ostream* out) { *out << resolution.name; }

const Resolution kResolutions[] = {
    {"Inches", RESUNIT_INCH, 300, DotsPerMeter(300)},
    {"Centimetres", RESUNIT_CENTIMETER, 100, 10'000},
    {"BeyondWhatAnImageRecords", RESUNIT_INCH, 1e9f, DotsPerMeter(96)},
    {"BelowADotPerMetre", RESUNIT_INCH, 0.001f, DotsPerMeter(96)},
};

bool WriteGreyWithResolution(const QString& path, const Resolution& resolution)
{
    const std::unique_ptr<TIFF, TiffClose> tiff(TIFFOpen(QFile::encodeName(path).constData(), "w"));
    if (!tiff)
        return false;
    TIFFSetField(tiff.get(), TIFFTAG_IMAGEWIDTH, 4);
    TIFFSetField(tiff.get(), TIFFTAG_IMAGELENGTH, 1);
    TIFFSetField(tiff.get(), TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff.get(), TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tiff.get(), TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tiff.get(), TIFFTAG_RESOLUTIONUNIT, resolution.unit);
    TIFFSetField(tiff.get(), TIFFTAG_XRESOLUTION, resolution.value);
    TIFFSetField(tiff.get(), TIFFTAG_YRESOLUTION, resolution.value);
    std::uint8_t row[4] = {0, 80, 160, 240};
    return TIFFWriteScanline(tiff.get(), row, 0, 0) == 1;
}

class TiffResolution : public testing::TestWithParam<Resolution> {};

TEST_P(TiffResolution, IsTheImagesOrUnrecorded)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("grey.tif");
    ASSERT_TRUE(WriteGreyWithResolution(path, GetParam()));
    const std::optional<QImage> image = DecodeImagePixels(path);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->dotsPerMeterX(), GetParam().dotsPerMeter);
    EXPECT_EQ(image->dotsPerMeterY(), GetParam().dotsPerMeter);
}

INSTANTIATE_TEST_SUITE_P(Units, TiffResolution, testing::ValuesIn(kResolutions),
                         [](const testing::TestParamInfo<Resolution>& info) { return std::string(info.param.name); });

} // namespace
