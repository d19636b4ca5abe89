#include "metadata_fixtures.h"
#include "support/printers.h"
#include "support/image_fixtures.h"
#include "support/recording_reporter.h"

#include "glyphane/utf8_text.h"
#include "image/declared_size.h"
#include "run/pair_memory.h"
#include "image/image_loader.h"
#include "run/overlay_pair.h"
#include "support/peak_memory.h"
#include "run/parallel_pairs.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <limits>
#include <mutex>

namespace {

struct DeclaredCase {
    const char* name;
    std::function<bool(const QString& path)> write;  // none: no file at all
    std::function<std::uint64_t(const QString& path)> expected;
};

void PrintTo(const DeclaredCase& c, std::ostream* out) { *out << c.name; }

// The image as decoded, 4 bytes a pixel, 8 for sources of more than 8 bits a sample,
// and the larger of what decoding holds besides it and what the PNG writer holds:
// 35 % of the image for its compressed stream, and one more image and a filter
// byte a row with alpha.
std::uint64_t Peak(std::uint64_t width, std::uint64_t height, std::uint64_t bytesPerPixel, bool alpha,
                   std::uint64_t decoder = 0)
{
    const std::uint64_t image = width * height * bytesPerPixel;
    const std::uint64_t writer = image * 35 / 100 + (alpha ? image + height : 0);
    return image + std::max(writer, decoder);
}

std::function<std::uint64_t(const QString&)> Fixed(std::uint64_t bytes)
{
    return [bytes](const QString&) { return bytes; };
}

CmykJpeg Inks(bool progressive, int orientation)
{
    CmykJpeg jpeg{40, 24, true, orientation, 0, {}, progressive};
    for (int i = 0; i < 40 * 24 * 4; ++i)
        jpeg.samples.push_back(static_cast<std::uint8_t>(i * 7));
    return jpeg;
}

// A JPEG file stays mapped while it is decoded: its bytes count as decoding's, as
// does the row a CMYK file's inks are converted from.
std::uint64_t FileBytes(const QString& path) { return static_cast<std::uint64_t>(QFileInfo(path).size()); }

const DeclaredCase kDeclaredCases[] = {
    {"Jpeg", [](const QString& p) { return WriteImage(MakePicture(300, 200, 96), p, "jpg"); }, Fixed(Peak(300, 200, 4, false))},
    // libjpeg holds every coefficient of a progressive file: 4 inks of 5 × 3 blocks
    // of 64 two-byte coefficients.
    {"ProgressiveCmykJpeg", [](const QString& p) { return WriteCmykJpeg(Inks(true, 1), p); },
     [](const QString& p) { return Peak(40, 24, 4, false, 4 * 5 * 3 * 64 * 2 + FileBytes(p) + 40 * 4); }},
    // Turned by its EXIF orientation into a copy of the image.
    {"TurnedCmykJpeg", [](const QString& p) { return WriteCmykJpeg(Inks(false, 6), p); },
     [](const QString& p) { return Peak(24, 40, 4, false, 24 * 40 * 4 + FileBytes(p) + 40 * 4); }},
    // A PNG's metadata is read from its file mapped, every page of it (Qt stores
    // these uncompressed, at this quality).
    {"Png", [](const QString& p) { return WriteImage(MakePicture(301, 199, 96), p, "png"); },
     [](const QString& p) { return Peak(301, 199, 4, false, FileBytes(p)); }},
    {"SixteenBitPng",
     [](const QString& p) { return WriteImage(MakePicture(300, 200, 96, QImage::Format_RGBX64), p, "png"); },
     [](const QString& p) { return Peak(300, 200, 8, false, FileBytes(p)); }},
    {"PngWithAlpha",
     [](const QString& p) { return WriteImage(MakePicture(300, 200, 96, QImage::Format_ARGB32), p, "png"); },
     [](const QString& p) { return Peak(300, 200, 4, true, FileBytes(p)); }},
    {"SixteenBitPngWithAlpha",
     [](const QString& p) { return WriteImage(MakePicture(300, 200, 96, QImage::Format_RGBA64), p, "png"); },
     [](const QString& p) { return Peak(300, 200, 8, true, FileBytes(p)); }},
    // A transparent colour is alpha once decoded.
    {"PngWithTransparentColour",
     [](const QString& p) {
         return WritePngSamples({40, 24, 2 /* RGB */, 8, std::vector<std::uint8_t>(40 * 24 * 3, 9),
                                 std::array<std::uint16_t, 3>{9, 9, 9}},
                                p);
     },
     [](const QString& p) { return Peak(40, 24, 4, true, FileBytes(p)); }},
    {"GreyPng",
     [](const QString& p) { return WriteImage(MakePicture(64, 50, 96).convertToFormat(QImage::Format_Grayscale8), p, "png"); },
     [](const QString& p) { return Peak(64, 50, 4, false, FileBytes(p)); }},
    {"Bmp", [](const QString& p) { return WriteImage(MakePicture(120, 80, 96), p, "bmp"); }, Fixed(Peak(120, 80, 4, false))},
    // Glyphane's own decoders, which Qt's reader could not size or sized at 8 bits.
    {"BitFieldBmpOf11Bits",
     [](const QString& p) {
         return WriteBmp32(std::vector<std::uint32_t>(40 * 24, 0x12345678), 40, 24, {0xFFE00000, 0x001FFC00, 0x000003FF, 0}, p);
     },
     Fixed(Peak(40, 24, 8, false))},
    {"Tiff12Bit",
     [](const QString& p) {
         TiffSamples tiff;
         tiff.width = 40;
         tiff.height = 24;
         tiff.bits = 12;
         tiff.samples.assign(40 * 24, 1000);
         return WriteTiffSamples(tiff, p);
     },
     Fixed(Peak(40, 24, 8, false))},
    {"Gif", [](const QString& p) { return WriteGif(MakePicture(40, 30, 96), p); }, Fixed(Peak(40, 30, 4, false))},
    {"Webp", [](const QString& p) { return WriteImage(MakePicture(300, 200, 96), p, "webp"); }, Fixed(Peak(300, 200, 4, false))},
    // libwebp keeps alpha only where a pixel is translucent.
    {"WebpWithAlpha",
     [](const QString& p) {
         QImage image = MakePicture(300, 200, 96, QImage::Format_ARGB32);
         image.setPixel(0, 0, qRgba(1, 2, 3, 100));
         return WriteImage(image, p, "webp");
     },
     Fixed(Peak(300, 200, 4, true))},
    {"NotAnImage", [](const QString& p) { return WriteList(p, "pas une image\n"); }, Fixed(0)},
    {"Missing", nullptr, Fixed(0)},
};

class ExpectedMemoryTest : public ::testing::TestWithParam<DeclaredCase> {};

TEST_P(ExpectedMemoryTest, ComesFromTheDeclaredSize)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("image");
    if (GetParam().write) {
        ASSERT_TRUE(GetParam().write(path));
    }
    EXPECT_EQ(ExpectedMemoryToCaption(path), GetParam().expected(path));
}

INSTANTIATE_TEST_SUITE_P(Files, ExpectedMemoryTest, ::testing::ValuesIn(kDeclaredCases),
                         [](const auto& info) { return std::string(info.param.name); });

// An XMP packet of `bytes` bytes or a few more, its elements nested as deep as
// writers nest them.
std::string XmpPacket(std::size_t bytes)
{
    const std::string head = "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF "
                             "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description rdf:about='' "
                             "xmlns:dc='http://purl.org/dc/elements/1.1/'><dc:subject><rdf:Bag>";
    const std::string tail = "</rdf:Bag></dc:subject></rdf:Description></rdf:RDF></x:xmpmeta>";
    std::string packet = head;
    while (packet.size() < bytes)
        packet += "<rdf:li>plage</rdf:li>";
    return packet + tail;
}

// A PNG of 64 × 48 pixels whose iTXt chunk holds the packet compressed: a few
// kilobytes for a megabyte.
bool WritePngWithCompressedXmp(const QString& path, const std::string& packet)
{
    // qCompress puts the length before the zlib stream.
    const QByteArray zlib = qCompress(QByteArray::fromStdString(packet), 9).mid(4);
    return WriteImage(MakePicture(64, 48, 96), path, "png")
        && InsertPngChunk(path, "iTXt", std::string("XML:com.adobe.xmp") + '\0' + '\1' + '\0' + '\0' + '\0'
                                            + zlib.toStdString());
}

// The metadata's share of a pair's expected memory: at least twice the bytes of its
// blocks (read, then made the output's), inflated where a PNG compresses them, and
// at most four times what they could be; a TIFF's XMP, which exiv2's toolkit reads
// into a tree as it reads the directories, at least 25 times its bytes.
struct MetadataCase {
    const char* name;
    std::function<bool(const QString& path)> write;
    std::uint64_t least;
    std::uint64_t most;
};

void PrintTo(const MetadataCase& c, std::ostream* out) { *out << c.name; }

const std::string kXmpHeader = "http://ns.adobe.com/xap/1.0/" + std::string(1, '\0');

const MetadataCase kMetadataCases[] = {
    {"PngWithout", [](const QString& p) { return WriteImage(MakePicture(64, 48, 96), p, "png"); }, 0, 0},
    {"PngXmpInflatingToAMegabyte", [](const QString& p) { return WritePngWithCompressedXmp(p, XmpPacket(1 << 20)); },
     2 << 20, 4 * (17 << 20)},
    {"JpegXmp",
     [](const QString& p) {
         return WriteImage(MakePicture(64, 48, 96), p, "jpg") && InsertJpegSegment(p, 0xE1, kXmpHeader + XmpPacket(60000));
     },
     2 * 60000, 4 * 61000},
    {"TiffXmp",
     [](const QString& p) { return WriteImage(MakePicture(64, 48, 96), p, "tif") && SetXmpPacket(p, XmpPacket(60000)); },
     25 * 60000, 45 * 61000},
};

class MetadataMemoryTest : public ::testing::TestWithParam<MetadataCase> {};

TEST_P(MetadataMemoryTest, IsChargedBesideThePixels)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("image");
    ASSERT_TRUE(GetParam().write(path));
    const std::uint64_t pixels = ExpectedMemoryToCaption(path);
    ASSERT_GT(pixels, 0u);
    const std::uint64_t metadata = ExpectedMemoryOfPair(path) - pixels;
    EXPECT_GE(metadata, GetParam().least);
    EXPECT_LE(metadata, GetParam().most);
}

INSTANTIATE_TEST_SUITE_P(Files, MetadataMemoryTest, ::testing::ValuesIn(kMetadataCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Watches the pairs under way from the work each worker does: at each pair's
// start, how many are under way and the memory they are expected to hold.
class UnderWayWatch {
public:
    explicit UnderWayWatch(std::uint64_t budget) : budget_(budget) {}

    PairWork Work()
    {
        return [this](const ImageTextPair& pair, const RunTools& tools, const SaveThreads& threads) {
            const std::uint64_t memory = ExpectedMemoryOfPair(TextFromUtf8(pair.imagePath));
            Start(memory);
            const PairResult result = OverlayPair(pair, tools, threads);
            End(memory);
            return result;
        };
    }

    std::size_t mostAtOnce = 0;
    bool overBudget = false;  // a pair started beside others beyond the budget

private:
    void Start(std::uint64_t memory)
    {
        const std::lock_guard lock(mutex_);
        ++underWay_;
        memory_ += memory;
        mostAtOnce = std::max(mostAtOnce, underWay_);
        if (underWay_ > 1 && memory_ > budget_)
            overBudget = true;
    }

    void End(std::uint64_t memory)
    {
        const std::lock_guard lock(mutex_);
        --underWay_;
        memory_ -= memory;
    }

    const std::uint64_t budget_;
    std::mutex mutex_;
    std::size_t underWay_ = 0;
    std::uint64_t memory_ = 0;
};

constexpr int kLargeWidth = 1000, kLargeHeight = 700, kSmallWidth = 300, kSmallHeight = 200;
const std::uint64_t kLarge = Peak(kLargeWidth, kLargeHeight, 4, false);
const std::uint64_t kSmall = Peak(kSmallWidth, kSmallHeight, 4, false);

struct BudgetCase {
    const char* name;
    std::uint64_t budget;
    std::size_t mostAtOnce;  // the most pairs that may be under way together
};

void PrintTo(const BudgetCase& c, std::ostream* out) { *out << c.name; }

const BudgetCase kBudgetCases[] = {
    {"SmallerThanEveryImage", 1, 1},
    {"OneSmallImage", kSmall, 1},
    {"TwoSmallImages", 2 * kSmall + kSmall / 2, 2},
    {"OneLargeImage", kLarge, 4},
    {"Unbounded", std::numeric_limits<std::uint64_t>::max(), 4},
};

class MemoryBudgetTest : public ::testing::TestWithParam<BudgetCase> {};

// Large and small images on four threads: each pair starts only while the pairs
// under way, itself included, fit within the budget, or alone; every pair runs.
TEST_P(MemoryBudgetTest, AdmitsPairsWithinItOrAlone)
{
    QTemporaryDir dir;
    PairList pairs;
    for (int i = 0; i < 12; ++i) {
        const bool large = i % 3 == 0;
        const QString image = dir.filePath(QStringLiteral("p%1.png").arg(i));
        // Compressed, so that the file read for its metadata is smaller than the stream written.
        ASSERT_TRUE(WriteImage(large ? MakePicture(kLargeWidth, kLargeHeight, 96) : MakePicture(kSmallWidth, kSmallHeight, 96),
                               image, "png", 50));
        pairs.push_back({image.toStdString(), "Texte\n"});
    }
    ASSERT_EQ(ExpectedMemoryToCaption(QString::fromStdString(pairs[0].imagePath)), kLarge);
    ASSERT_EQ(ExpectedMemoryToCaption(QString::fromStdString(pairs[1].imagePath)), kSmall);
    UnderWayWatch watch(GetParam().budget);
    RecordingReporter reporter;
    const RunStop stop;
    RunOutcome outcome;
    OverlayPairsInParallel(pairs, RunTools{ParseOverlaySettings({"1", "1", "8", 0})}, 4, GetParam().budget,
                           reporter, stop, outcome, watch.Work());
    EXPECT_FALSE(watch.overBudget);
    EXPECT_LE(watch.mostAtOnce, GetParam().mostAtOnce);
    EXPECT_EQ(outcome.pairsDone, pairs.size());
    EXPECT_TRUE(outcome.failedPairs.empty());
}

INSTANTIATE_TEST_SUITE_P(Budgets, MemoryBudgetTest, ::testing::ValuesIn(kBudgetCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Small images whose XMP inflates to megabytes: a budget that holds many of them by
// their pixels holds one at a time by their metadata.
TEST(MetadataBudgetTest, AdmitsPairsByTheirMetadataToo)
{
    QTemporaryDir dir;
    PairList pairs;
    for (int i = 0; i < 6; ++i) {
        const QString image = dir.filePath(QStringLiteral("x%1.png").arg(i));
        ASSERT_TRUE(WritePngWithCompressedXmp(image, XmpPacket(4 << 20)));
        pairs.push_back({image.toStdString(), "Texte\n"});
    }
    const std::uint64_t budget = 3 * (4 << 20);
    ASSERT_LT(6 * ExpectedMemoryToCaption(dir.filePath("x0.png")), budget);
    UnderWayWatch watch(budget);
    RecordingReporter reporter;
    const RunStop stop;
    RunOutcome outcome;
    OverlayPairsInParallel(pairs, RunTools{ParseOverlaySettings({"1", "1", "8", 0})}, 4, budget, reporter,
                           stop, outcome, watch.Work());
    EXPECT_FALSE(watch.overBudget);
    EXPECT_EQ(watch.mostAtOnce, 1u);
    EXPECT_EQ(outcome.pairsDone, pairs.size());
    EXPECT_TRUE(outcome.failedPairs.empty());
}

// ---- The estimate against the memory a pair really holds ----------------------

// Large enough that each term of the estimate is megabytes, beyond what a pair
// holds whatever its image (the decoders' and libdeflate's states, the font).
constexpr int kPeakWidth = 2000, kPeakHeight = 1500;
constexpr std::int64_t kWhateverTheImage = 2 * 1024 * 1024;
// The estimate may charge more than the pair holds, since it takes the larger of
// what decoding and writing hold for their sum at worst, but not much more.
constexpr double kMostOverestimate = 1.25;

QImage Photo(QImage::Format format = QImage::Format_RGB32) { return MakePhotograph(kPeakWidth, kPeakHeight, format); }

CmykJpeg PhotoInks(bool progressive, int orientation)
{
    const QImage photo = Photo();
    CmykJpeg jpeg{kPeakWidth, kPeakHeight, true, orientation, 0, {}, progressive};
    jpeg.samples.reserve(std::size_t{kPeakWidth} * kPeakHeight * 4);
    for (int y = 0; y < kPeakHeight; ++y) {
        for (int x = 0; x < kPeakWidth; ++x) {
            const QRgb pixel = photo.pixel(x, y);
            for (const int ink : {qRed(pixel), qGreen(pixel), qBlue(pixel), 255 - qGray(pixel)})
                jpeg.samples.push_back(static_cast<std::uint8_t>(ink));
        }
    }
    return jpeg;
}

struct PhotoTiffLayout {
    int photometric = 2; // RGB
    int orientation = 1;
    int compression = 1; // none
    int rowsPerStrip = 5;
    int tileSize = 0;
};

TiffSamples PhotoTiff(const PhotoTiffLayout& layout)
{
    const QImage photo = Photo();
    TiffSamples tiff;
    tiff.width = kPeakWidth;
    tiff.height = kPeakHeight;
    tiff.photometric = layout.photometric;
    tiff.orientation = layout.orientation;
    tiff.compression = layout.compression;
    tiff.rowsPerStrip = layout.rowsPerStrip;
    tiff.tileSize = layout.tileSize;
    tiff.samples.reserve(std::size_t{kPeakWidth} * kPeakHeight * 3);
    for (int y = 0; y < kPeakHeight; ++y) {
        for (int x = 0; x < kPeakWidth; ++x) {
            const QRgb pixel = photo.pixel(x, y);
            for (const int sample : {qRed(pixel), qGreen(pixel), qBlue(pixel)})
                tiff.samples.push_back(sample);
        }
    }
    return tiff;
}

bool WriteWebp(QImage image, const QString& path, int quality, bool translucent)
{
    if (translucent) // libwebp keeps alpha only where a pixel is translucent
        image.setPixel(0, 0, qRgba(1, 2, 3, 100));
    return WriteImage(image, path, "webp", quality);
}

struct PeakCase {
    const char* name;
    std::function<bool(const QString& path)> write;
};

void PrintTo(const PeakCase& c, std::ostream* out) { *out << c.name; }

// A row for each format of the loader's table, and one for each term of the
// estimate that can outgrow the others: the image itself, the writer's stream and
// its filtered rows with alpha; a JPEG's coefficients, its turned copy and its
// file; a TIFF's strip as stored and its turned copy; a lossless WebP's pixels; a
// PNG file read whole for its metadata (Qt writes it uncompressed at this quality).
const PeakCase kPeakCases[] = {
    {"Png", [](const QString& p) { return WriteImage(Photo(), p, "png"); }},
    {"PngWithAlpha", [](const QString& p) { return WriteImage(Photo(QImage::Format_ARGB32), p, "png"); }},
    {"SixteenBitPng", [](const QString& p) { return WriteImage(Photo(QImage::Format_RGBX64), p, "png"); }},
    {"CompressedPng", [](const QString& p) { return WriteImage(Photo(), p, "png", 20); }},
    {"Jpeg", [](const QString& p) { return WriteJpegWithOrientation(Photo(), p, 1); }},
    {"ProgressiveJpeg", [](const QString& p) { return WriteJpegWithOrientation(Photo(), p, 1, true); }},
    {"TurnedJpeg", [](const QString& p) { return WriteJpegWithOrientation(Photo(), p, 6); }},
    {"ProgressiveCmykJpeg", [](const QString& p) { return WriteCmykJpeg(PhotoInks(true, 1), p); }},
    {"TurnedCmykJpeg", [](const QString& p) { return WriteCmykJpeg(PhotoInks(false, 6), p); }},
    {"Bmp", [](const QString& p) { return WriteImage(Photo(), p, "bmp"); }},
    {"TiffInStrips", [](const QString& p) { return WriteTiffSamples(PhotoTiff({}), p); }},
    {"TiffInOneCompressedStrip",
     [](const QString& p) { return WriteTiffSamples(PhotoTiff({.compression = 5 /* LZW */, .rowsPerStrip = kPeakHeight}), p); }},
    {"TiffInTiles", [](const QString& p) { return WriteTiffSamples(PhotoTiff({.tileSize = 512}), p); }},
    {"TurnedYCbCrTiff",
     [](const QString& p) { return WriteTiffSamples(PhotoTiff({.photometric = 6 /* YCbCr */, .orientation = 6, .rowsPerStrip = 16}), p); }},
    {"Gif", [](const QString& p) { return WriteGif(Photo(), p); }},
    {"Webp", [](const QString& p) { return WriteWebp(Photo(), p, 90, false); }},
    {"LosslessWebp", [](const QString& p) { return WriteWebp(Photo(), p, 100, false); }},
    {"LosslessWebpWithAlpha", [](const QString& p) { return WriteWebp(Photo(QImage::Format_ARGB32), p, 100, true); }},
    {"Ppm", [](const QString& p) { return WriteImage(Photo(), p, "ppm"); }},
};

class EstimateAgainstPeak : public ::testing::TestWithParam<PeakCase> {};

// The estimate against the resident memory the whole pair (decode, metadata,
// text, PNG) grows by at its peak, measured: never below it, and not far above.
TEST_P(EstimateAgainstPeak, CoversWhatThePairHolds)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer keeps freed blocks resident in quarantine and adds its shadow: the "
                    "resident peak is not the program's";
#endif
    QTemporaryDir dir;
    const QString path = dir.filePath("image");
    ASSERT_TRUE(GetParam().write(path));
    const RunTools tools{ParseOverlaySettings({})};
    // Qt's plugins, fontconfig and the font's glyphs are loaded before anything is measured.
    const QString small = dir.filePath("small");
    ASSERT_TRUE(WriteImage(MakePicture(64, 48, 96), small, "png"));
    ASSERT_FALSE(OverlayPair({small.toStdString(), "Légende\n"}, tools).failure);

    const auto estimate = static_cast<std::int64_t>(ExpectedMemoryOfPair(
        path, [&](const ImageHeader& header) { return PairTextMemory(header, "Légende\n", tools.settings); }));
    PairResult result;
    const std::optional<std::int64_t> growth =
        PeakResidentGrowth([&] { result = OverlayPair({path.toStdString(), "Légende\n"}, tools); });
    if (!growth)
        GTEST_SKIP() << "the kernel does not let this process reset its peak memory";
    ASSERT_FALSE(result.failure);
    EXPECT_GE(estimate + kWhateverTheImage, *growth) << "estimate " << estimate;
    EXPECT_LE(estimate, *growth * kMostOverestimate) << "estimate " << estimate;
}

INSTANTIATE_TEST_SUITE_P(Files, EstimateAgainstPeak, ::testing::ValuesIn(kPeakCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
