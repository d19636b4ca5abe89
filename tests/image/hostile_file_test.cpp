// Damaged and hostile files, each as small as shows its fault: one cut short is
// refused rather than decoded with its missing part made up; one decoded is
// charged, before it is decoded, at least what decoding it holds; one refused
// takes little memory on the way.

#include "support/printers.h"
#include "image/declared_size.h"
#include "image/image_loader.h"
#include "support/image_fixtures.h"
#include "support/peak_memory.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <vector>

#include <tiffio.h>

namespace {

// What a refusal may take: far below what these files would make a reader claim.
constexpr std::int64_t kMostGrowthToRefuse = 30 * 1024 * 1024;
// What decoding may hold beyond the estimate, as the image fuzzer allows it: a
// quarter more, and a few buffers of a fixed size.
constexpr std::int64_t kFixedSlack = 4 * 1024 * 1024;

void Put(QByteArray& out, quint32 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(static_cast<char>(value >> (8 * i)));
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct TiffClose {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};

// A blank 256 × 256 fax page, one CCITT G4 strip; only its first `keptBytes`
// bytes of data are kept, where given. The first byte codes 8 of its rows.
QByteArray G4Page(std::optional<tmsize_t> keptBytes)
{
    TiffSamples page;
    page.width = 256;
    page.height = 256;
    page.bits = 1;
    page.photometric = PHOTOMETRIC_MINISWHITE;
    page.compression = COMPRESSION_CCITTFAX4;
    page.samples.assign(256 * 256, 0);
    QTemporaryDir dir;
    const QString whole = dir.filePath("whole.tif");
    if (!WriteTiffSamples(page, whole))
        return {};
    if (!keptBytes)
        return ReadAll(whole);
    std::vector<std::uint8_t> data;
    {
        const std::unique_ptr<TIFF, TiffClose> in(TIFFOpen(QFile::encodeName(whole).constData(), "r"));
        if (!in)
            return {};
        data.resize(static_cast<std::size_t>(TIFFRawStripSize(in.get(), 0)));
        if (TIFFReadRawStrip(in.get(), 0, data.data(), static_cast<tmsize_t>(data.size())) < *keptBytes)
            return {};
    }
    const QString cut = dir.filePath("cut.tif");
    {
        const std::unique_ptr<TIFF, TiffClose> out(TIFFOpen(QFile::encodeName(cut).constData(), "w"));
        if (!out)
            return {};
        TIFFSetField(out.get(), TIFFTAG_IMAGEWIDTH, 256);
        TIFFSetField(out.get(), TIFFTAG_IMAGELENGTH, 256);
        TIFFSetField(out.get(), TIFFTAG_BITSPERSAMPLE, 1);
        TIFFSetField(out.get(), TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(out.get(), TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
        TIFFSetField(out.get(), TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
        TIFFSetField(out.get(), TIFFTAG_ROWSPERSTRIP, 256);
        if (TIFFWriteRawStrip(out.get(), 0, data.data(), *keptBytes) < 0)
            return {};
    }
    return ReadAll(cut);
}

// A 64 × 64 JPEG whose scan keeps 8 bytes of its data, followed at once by the end
// marker: the marker is there, most of the picture is not.
QByteArray JpegWithAlmostNoScan()
{
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    if (!MakePicture(64, 64, 96).save(&buffer, "jpg", 90))
        return {};
    const qsizetype scan = jpeg.indexOf("\xFF\xDA");
    if (scan < 0)
        return {};
    const int headerLength = (static_cast<uchar>(jpeg[scan + 2]) << 8) | static_cast<uchar>(jpeg[scan + 3]);
    jpeg.truncate(scan + 2 + headerLength + 8);
    return jpeg + QByteArray("\xFF\xD9", 2);
}

// A progressive 64 × 64 JPEG cut in its last scan, no end marker after it; a
// comment between its first two scans holds the end marker's two bytes, which
// looking for the marker finds.
QByteArray ProgressiveJpegCutWithAnEndMarkerInAComment()
{
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpg");
    writer.setProgressiveScanWrite(true);
    if (!writer.write(MakePicture(64, 64, 96)))
        return {};
    const qsizetype secondScan = jpeg.indexOf("\xFF\xDA", jpeg.indexOf("\xFF\xDA") + 2);
    const qsizetype lastScan = jpeg.lastIndexOf("\xFF\xDA");
    if (secondScan < 0 || lastScan <= secondScan)
        return {};
    jpeg.truncate(lastScan + (jpeg.size() - lastScan) / 2);
    return jpeg.insert(secondScan, QByteArray("\xFF\xFE\x00\x04\xFF\xD9", 6));
}

// A GIF of a `screen` whose first image, of no pixels but its clear and end
// codes, lies at the top left and is `image` large.
QByteArray Gif(QSize screen, QSize image)
{
    QByteArray gif("GIF89a");
    Put(gif, static_cast<quint32>(screen.width()), 2);
    Put(gif, static_cast<quint32>(screen.height()), 2);
    gif.append(QByteArray::fromHex("800000" "000000" "ffffff")); // a global table of 2 colours
    gif.append(',');
    Put(gif, 0, 2);
    Put(gif, 0, 2);
    Put(gif, static_cast<quint32>(image.width()), 2);
    Put(gif, static_cast<quint32>(image.height()), 2);
    // No local table; LZW codes of 3 bits: clear (4), then end (5).
    gif.append(QByteArray::fromHex("00" "02" "01" "2c" "00" "3b"));
    return gif;
}

// An 8 × 8 grey image in one deflate tile of `tileSide` pixels a side.
QByteArray TiledTiff(int tileSide)
{
    TiffSamples tiff;
    tiff.width = 8;
    tiff.height = 8;
    tiff.compression = COMPRESSION_ADOBE_DEFLATE;
    tiff.tileSize = tileSide;
    tiff.samples.assign(8 * 8, 100);
    QTemporaryDir dir;
    const QString path = dir.filePath("tiled.tif");
    return WriteTiffSamples(tiff, path) ? ReadAll(path) : QByteArray();
}

// 70 bytes: a BMP's headers and masks for 50,000,000 × 1 pixels of 32-bit bit
// fields with alpha, a 200 MB row, and not one byte of pixels.
QByteArray BmpWithoutItsRows()
{
    QByteArray bmp("BM");
    Put(bmp, 70, 4);
    Put(bmp, 0, 4);
    Put(bmp, 70, 4);          // the pixels' offset: the file's end
    Put(bmp, 40, 4);          // info header
    Put(bmp, 50'000'000, 4);  // width
    Put(bmp, 1, 4);           // height
    Put(bmp, 1, 2);           // planes
    Put(bmp, 32, 2);          // bits a pixel
    Put(bmp, 6, 4);           // bit fields with alpha
    for (int i = 0; i < 5; ++i)
        Put(bmp, 0, 4);       // image size, resolution, colours
    for (const quint32 mask : {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u})
        Put(bmp, mask, 4);
    return bmp;
}

// A lossless WebP of 3000 × 3000 in too many colours for a palette: libwebp
// decodes every pixel into a buffer of its own, 36 MB, before it copies them out.
QByteArray LosslessWebp()
{
    QImage image(3000, 3000, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = qRgb(x % 256, y % 256, (x / 256) * 20);
    }
    QByteArray webp;
    QBuffer buffer(&webp);
    buffer.open(QIODevice::WriteOnly);
    // Qt's writer makes a lossless file at quality 100.
    return image.save(&buffer, "webp", 100) && webp.mid(12, 4) == "VP8L" ? webp : QByteArray();
}

// Found by the image fuzzer: 70 bytes whose info header claims 50,000,000 bytes,
// a size no version of it has. Read as the usual fields, it declares
// 4,194,305 × 2,097,153 pixels (charged nothing, as over the largest image); Qt
// finds a 1 × 64 image in it.
QByteArray BmpOfInfoHeaderOfNoKnownSize()
{
    return QByteArray::fromBase64(
        "Qk1GAAAARgAAACgAAACA8PoCAQBAAAEAIAAGACAABgAAMQAAAAAAAAAAAAAAAAAAAAAAAAAAAAD/AAD/AAD/AAAAAAAA/w==");
}

struct Hostile {
    const char* name;
    std::function<QByteArray()> bytes;
    bool decoded;
};

void PrintTo(const Hostile& hostile, std::ostream* out) { *out << hostile.name; }

const Hostile kHostile[] = {
    // libtiff only warns of the missing rows and gives them white.
    {"G4TiffWithOneByteOfData", [] { return G4Page(1); }, false},
    {"WholeG4Tiff", [] { return G4Page(std::nullopt); }, true},
    // libjpeg only warns of the missing data and gives it grey.
    {"JpegWithAlmostNoScan", JpegWithAlmostNoScan, false},
    {"ProgressiveJpegCutWithAnEndMarkerInAComment", ProgressiveJpegCutWithAnEndMarkerInAComment, false},
    // Qt decodes the screen's missing height from the image: 256 × 20000, 20 MB.
    {"GifOfZeroHeightScreen", [] { return Gif({256, 0}, {256, 20000}); }, true},
    // Qt decodes the screen, 262 million pixels, though its reader declares the
    // image's size.
    {"GifOfScreenOverTheLargestImage", [] { return Gif({65535, 4000}, {10, 10}); }, false},
    // Decoding it would fill 16 MB for 64 pixels.
    {"TiffWithTileFarLargerThanTheImage", [] { return TiledTiff(4096); }, false},
    {"TiffWithTileOfTheSmallestSide", [] { return TiledTiff(16); }, true},
    // As writers that tile every image alike make them.
    {"TiffWithTileOf256Pixels", [] { return TiledTiff(256); }, true},
    {"BmpWhoseRowsAreNeverThere", BmpWithoutItsRows, false},
    {"BmpOfInfoHeaderOfNoKnownSize", BmpOfInfoHeaderOfNoKnownSize, false},
    {"LosslessWebp", LosslessWebp, true},
};

class HostileFile : public testing::TestWithParam<Hostile> {
protected:
    void SetUp() override
    {
        path_ = dir_.filePath("hostile");
        const QByteArray bytes = GetParam().bytes();
        ASSERT_FALSE(bytes.isEmpty());
        QFile file(path_);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
        // Qt's plugins are loaded before anything is measured.
        DecodeImagePixels(path_);
    }

    QTemporaryDir dir_;
    QString path_;
};

TEST_P(HostileFile, IsDecodedOnlyWhole)
{
    EXPECT_EQ(DecodeImagePixels(path_).has_value(), GetParam().decoded);
}

// A decoded file is charged at least what decoding it holds; a refused one costs
// little on the way to its refusal.
TEST_P(HostileFile, EstimateCoversWhatDecodingHolds)
{
    const std::uint64_t estimate = ExpectedMemoryToCaption(path_);
    const std::optional<std::int64_t> growth = PeakResidentGrowth([&] { DecodeImagePixels(path_); });
    if (!growth)
        GTEST_SKIP() << "the kernel does not let this process reset its peak memory";
    if (!GetParam().decoded) {
        EXPECT_LT(*growth, kMostGrowthToRefuse);
        return;
    }
    EXPECT_GT(estimate, 0u);
    EXPECT_LE(*growth, static_cast<std::int64_t>(estimate + estimate / 4) + kFixedSlack) << "estimate " << estimate;
}

INSTANTIATE_TEST_SUITE_P(Files, HostileFile, testing::ValuesIn(kHostile),
                         [](const testing::TestParamInfo<Hostile>& info) { return std::string(info.param.name); });

} // namespace
