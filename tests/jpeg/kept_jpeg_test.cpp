// A JPEG kept as JPEG: only the MCUs under the text are coded again, every other
// block keeps its coefficients, and the file keeps its segments. Each file is read
// back with libjpeg here (jpeg_test_files.h), not with the code under test, and
// compared with the PNG the run writes by default for the same pair.
#include "jpeg_test_files.h"

#include "support/image_fixtures.h"
#include "support/peak_memory.h"
#include "support/recording_reporter.h"
#include "support/stop_as_the_pair_starts.h"

#include "glyphane/overlay_run.h"
#include "glyphane/pair_preview.h"
#include "glyphane/run_stop.h"
#include "run/overlay_pair.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTransform>

#include <algorithm>
#include <cstdlib>
#include <ostream>

namespace {

const std::string kText = "Glyphane 8";

// The recoded MCUs' pixels against the PNG path's: a second JPEG generation of the
// text and of the picture under it. Measured over these tests' sources at quality
// 90 with grey text, a mean error of at most 2.7 levels a channel and a peak of at
// most 85, at the letters' edges, where chroma at half resolution blurs; the
// bounds leave some room above that. (The MCUs' coefficients themselves are
// checked exactly: ExpectMcusCodedFrom.)
constexpr double kMeanErrorInside = 3.0;
constexpr int kPeakErrorInside = 96;

OutputOptions KeepJpeg(bool keepMetadata = true)
{
    OutputOptions options;
    options.keepJpeg = true;
    options.keepMetadata = keepMetadata;
    return options;
}

// MCUs [left, right) × [top, bottom), as the test counts them.
struct Mcus {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    bool Holds(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

Mcus McusUnder(QRect reach, int mcuWidth, int mcuHeight)
{
    return {reach.left() / mcuWidth, reach.top() / mcuHeight, reach.right() / mcuWidth + 1,
            reach.bottom() / mcuHeight + 1};
}

QRect PixelsOf(const Mcus& mcus, int mcuWidth, int mcuHeight, QSize picture)
{
    return QRect(mcus.left * mcuWidth, mcus.top * mcuHeight, (mcus.right - mcus.left) * mcuWidth,
                 (mcus.bottom - mcus.top) * mcuHeight)
        & QRect(QPoint(), picture);
}

int ChannelError(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

struct Errors {
    double mean = 0;
    int peak = 0;
};

Errors ErrorsWithin(const QImage& a, const QImage& b, QRect area)
{
    Errors errors;
    long long sum = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb pa = a.pixel(x, y);
            const QRgb pb = b.pixel(x, y);
            sum += std::abs(qRed(pa) - qRed(pb)) + std::abs(qGreen(pa) - qGreen(pb)) + std::abs(qBlue(pa) - qBlue(pb));
            errors.peak = std::max(errors.peak, ChannelError(pa, pb));
        }
    }
    errors.mean = area.isEmpty() ? 0 : static_cast<double>(sum) / (3.0 * area.width() * area.height());
    return errors;
}

// The picture viewers show: decoded with libjpeg, turned as its EXIF Orientation
// says, as Qt's reader reads it.
QImage DecodeShown(const QString& path)
{
    const QImageIOHandler::Transformations turn = QImageReader(path).transformation();
    const QImage stored = DecodeStored(path);
    if (turn == QImageIOHandler::TransformationRotate270)
        return stored.transformed(QTransform().rotate(270));
    const QImage mirrored =
        stored.mirrored(turn & QImageIOHandler::TransformationMirror, turn & QImageIOHandler::TransformationFlip);
    return turn & QImageIOHandler::TransformationRotate90 ? mirrored.transformed(QTransform().rotate(90)) : mirrored;
}

// The blocks of the MCUs `text` in `kept` are those libjpeg codes from `picture`
// (of the stored frame) with the tables of `source`.
void ExpectMcusCodedFrom(const Coefficients& kept, const QImage& picture, const QString& source, const Mcus& text)
{
    const std::optional<Coefficients> coded = CodedLike(source, picture);
    ASSERT_TRUE(coded);
    for (std::size_t i = 0; i < kept.components.size(); ++i) {
        const ComponentBlocks& expected = coded->components[i];
        const ComponentBlocks& written = kept.components[i];
        for (int y = text.top * written.v; y < text.bottom * written.v; ++y) {
            for (int x = text.left * written.h; x < text.right * written.h; ++x)
                ASSERT_TRUE(std::equal(expected.Block(x, y), expected.Block(x, y) + 64, written.Block(x, y)))
                    << "component " << i << ", block " << x << ", " << y;
        }
    }
}

// The inverse of DecodeShown's turn: the picture as stored.
QImage Stored(const QImage& shown, QImageIOHandler::Transformations turn)
{
    const QImage turned =
        turn & QImageIOHandler::TransformationRotate90 ? shown.transformed(QTransform().rotate(270)) : shown;
    return turned.mirrored(turn & QImageIOHandler::TransformationMirror, turn & QImageIOHandler::TransformationFlip);
}

class KeptJpegTest : public ::testing::Test {
protected:
    QString Path(const QString& name) const { return dir_.filePath(name); }

    RunOutcome Run(const std::vector<QString>& images, const OverlayFields& fields, const OutputOptions& output,
                   unsigned jobs = 1)
    {
        std::string list;
        for (const QString& image : images)
            list += image.toStdString() + " " + kText + "\n";
        EXPECT_TRUE(WriteList(Path("liste.txt"), list));
        RecordingReporter reporter;
        return RunOverlay(Path("liste.txt"), fields, reporter, {jobs}, nullptr, output);
    }

    // The text's reach as the PNG path clips its drawing to it: the text as the
    // list gives it, its line break included.
    QRect Reach(const QString& image, const OverlayFields& fields) const
    {
        const std::string text = kText + "\n";
        const PairImage loaded = LoadPairImage({image.toStdString(), text});
        EXPECT_TRUE(loaded.image);
        return loaded.image ? CaptionReach(*loaded.image, text, fields) : QRect();
    }

    // The preview's image of the pair with the JPEG kept against the run's output,
    // decoded as the run decodes: pixel for pixel, and at the same resolution.
    void ExpectThePreviewShowsTheOutput(const QString& source, const OverlayFields& fields) const
    {
        const std::optional<QImage> shown = LoadKeptJpegImage({source.toStdString(), kText + "\n"}, fields, KeepJpeg());
        const PairImage written = LoadPairImage({(source + "_txt.jpg").toStdString(), ""});
        ASSERT_TRUE(shown.has_value());
        ASSERT_TRUE(written.image.has_value());
        EXPECT_EQ(shown->convertToFormat(QImage::Format_RGB32), written.image->convertToFormat(QImage::Format_RGB32));
        EXPECT_EQ(shown->dotsPerMeterX(), written.image->dotsPerMeterX());
        EXPECT_EQ(shown->dotsPerMeterY(), written.image->dotsPerMeterY());
    }

    QTemporaryDir dir_;
};

// One source and one place of the text.
struct KeptCase {
    const char* name;
    JpegKind kind;
    OverlayFields fields;
};

void PrintTo(const KeptCase& c, std::ostream* out) { *out << c.name; }

JpegKind Sampled(int across, int down, int width = 200, int height = 120)
{
    JpegKind kind;
    kind.lumaAcross = across;
    kind.lumaDown = down;
    kind.width = width;
    kind.height = height;
    return kind;
}

JpegKind With(JpegKind kind, void (*change)(JpegKind&))
{
    change(kind);
    return kind;
}

OverlayFields At(TextAnchor anchor, const char* x = "0", const char* y = "0")
{
    OverlayFields fields;
    fields.posXText = x;
    fields.posYText = y;
    fields.look.anchor = anchor;
    return fields;
}

OverlayFields Looked()
{
    OverlayFields fields = At(TextAnchor::kCenter);
    fields.textSizeText = "14";
    fields.look.outlineWidth = 2;
    fields.look.shadow = true;
    fields.look.box = true;
    fields.look.boxColor = MakeColorRef(20, 40, 200);
    fields.look.boxAlpha = 160;
    return fields;
}

const KeptCase kKeptCases[] = {
    {"Sampling1x1TopLeft", Sampled(1, 1), At(TextAnchor::kTopLeft)},
    {"Sampling2x1TopRight", Sampled(2, 1), At(TextAnchor::kTopRight)},
    {"Sampling2x2BottomLeft", Sampled(2, 2), At(TextAnchor::kBottomLeft)},
    {"Sampling1x2BottomRight", Sampled(1, 2), At(TextAnchor::kBottomRight)},
    {"Sampling4x1Top", Sampled(4, 1), At(TextAnchor::kTop)},
    {"GreyLeft", With(Sampled(1, 1), [](JpegKind& k) { k.grey = true; }), At(TextAnchor::kLeft)},
    {"ProgressiveRight", With(Sampled(2, 2), [](JpegKind& k) { k.progressive = true; }), At(TextAnchor::kRight)},
    {"ArithmeticBottom", With(Sampled(2, 1), [](JpegKind& k) { k.arithmetic = true; }), At(TextAnchor::kBottom)},
    {"RestartIntervalCenter", With(Sampled(2, 2), [](JpegKind& k) { k.restartInterval = 3; }),
     At(TextAnchor::kCenter)},
    {"OddSize2x2BottomRight", Sampled(2, 2, 203, 117), At(TextAnchor::kBottomRight)},
    {"OddSize4x1Right", Sampled(4, 1, 197, 61), At(TextAnchor::kRight, "3", "5")},
    {"OddSize1x2Bottom", Sampled(1, 2, 77, 131), At(TextAnchor::kBottom, "0", "1")},
    {"ProgressiveOddSizeTopRight",
     With(Sampled(2, 2, 150, 75), [](JpegKind& k) { k.progressive = true; }), At(TextAnchor::kTopRight, "1", "2")},
    {"NoJfifOutlineShadowBox", With(Sampled(2, 2), [](JpegKind& k) { k.jfif = false; }), Looked()},
    {"TextOffThePicture", Sampled(2, 2), At(TextAnchor::kTopLeft, "5000", "5000")},
    // The text's size in pixels follows the resolution the file records.
    {"At300DpiBottomRight", With(Sampled(2, 2), [](JpegKind& k) { k.dpi = 300; }), At(TextAnchor::kBottomRight)},
};

class KeptJpegCases : public KeptJpegTest, public ::testing::WithParamInterface<KeptCase> {};

TEST_P(KeptJpegCases, OnlyTheTextsMcusChange)
{
    const KeptCase& c = GetParam();
    const QString source = Path("photo.jpg");
    ASSERT_TRUE(WriteJpeg(source, c.kind));
    ASSERT_TRUE(Run({source}, c.fields, KeepJpeg()).AllWritten());
    ASSERT_TRUE(Run({source}, c.fields, {}).AllWritten());
    const QString kept = source + "_txt.jpg";
    ASSERT_TRUE(QFileInfo::exists(kept));

    const std::optional<Coefficients> before = ReadCoefficients(source);
    const std::optional<Coefficients> after = ReadCoefficients(kept);
    ASSERT_TRUE(before && after);
    ASSERT_EQ(before->components.size(), after->components.size());
    const int mcuWidth = 8 * before->maxH;
    const int mcuHeight = 8 * before->maxV;
    const QRect reach = Reach(source, c.fields);
    const Mcus text = reach.isEmpty() ? Mcus{} : McusUnder(reach, mcuWidth, mcuHeight);

    // Every block outside the text's MCUs keeps its coefficients; inside, some change.
    bool changedInside = false;
    for (std::size_t i = 0; i < before->components.size(); ++i) {
        const ComponentBlocks& from = before->components[i];
        const ComponentBlocks& to = after->components[i];
        ASSERT_EQ(from.across, to.across);
        ASSERT_EQ(from.down, to.down);
        for (int y = 0; y < from.down; ++y) {
            for (int x = 0; x < from.across; ++x) {
                const bool same = std::equal(from.Block(x, y), from.Block(x, y) + 64, to.Block(x, y));
                if (text.Holds(x / from.h, y / from.v))
                    changedInside |= !same;
                else
                    ASSERT_TRUE(same) << "component " << i << ", block " << x << ", " << y;
            }
        }
    }
    EXPECT_EQ(changedInside, !reach.isEmpty());
    // Those MCUs hold what libjpeg codes from the PNG path's picture with the
    // source's tables: the text drawn exactly as the PNG path draws it, on the
    // pixels of the whole source's decoding.
    const QImage png = ReadBack(source + "_txt.png").convertToFormat(QImage::Format_RGB32);
    ExpectMcusCodedFrom(*after, png, source, text);
    EXPECT_EQ(after->progressive, before->progressive);
    EXPECT_FALSE(after->arithmetic);
    EXPECT_EQ(after->restartInterval, before->restartInterval);

    // Decoded, the pixels outside them are the source's but within one pixel of
    // them, where the decoder's upsampling blends their new chroma in.
    const QImage sourcePixels = DecodeStored(source);
    const QImage keptPixels = DecodeStored(kept);
    ASSERT_EQ(keptPixels.size(), sourcePixels.size());
    const QRect recoded = reach.isEmpty() ? QRect() : PixelsOf(text, mcuWidth, mcuHeight, sourcePixels.size());
    const QRect blended = recoded.isEmpty() ? QRect() : recoded.adjusted(-1, -1, 1, 1);
    for (int y = 0; y < sourcePixels.height(); ++y) {
        for (int x = 0; x < sourcePixels.width(); ++x) {
            if (!blended.contains(x, y)) {
                ASSERT_EQ(keptPixels.pixel(x, y), sourcePixels.pixel(x, y)) << "pixel " << x << ", " << y;
            }
        }
    }

    // Inside, they are the PNG path's, but for a second generation of JPEG coding.
    const Errors errors = ErrorsWithin(keptPixels, png, recoded);
    EXPECT_LE(errors.mean, kMeanErrorInside);
    EXPECT_LE(errors.peak, kPeakErrorInside);
}

// The segments come out as the source has them, in order, with no JFIF of
// libjpeg's own, and the caption last.
TEST_P(KeptJpegCases, KeepsTheSegmentsAndAddsTheCaptionLast)
{
    JpegKind kind = GetParam().kind;
    kind.segments = {ExifOrientation(1), {0xFE, "une remarque"}, {0xED, QByteArray("Photoshop 3.0\0", 14) + "8BIM"},
                     {0xE2, QByteArray("ICC_PROFILE\0\1\1", 14) + "profil"}, {0xEB, "JP segment d'un appareil"}};
    const QString source = Path("photo.jpg");
    ASSERT_TRUE(WriteJpeg(source, kind));
    ASSERT_TRUE(Run({source}, GetParam().fields, KeepJpeg()).AllWritten());
    std::vector<Segment> expected = SegmentsOf(source);
    EXPECT_EQ(!expected.empty() && expected.front().marker == 0xE0, kind.jfif);
    expected.push_back({0xFE, QByteArray::fromStdString(kText)});
    EXPECT_EQ(SegmentsOf(source + "_txt.jpg"), expected);
}

// What the preview shows with the JPEG kept is the file the run writes, decoded.
TEST_P(KeptJpegCases, ThePreviewShowsTheOutputDecoded)
{
    const KeptCase& c = GetParam();
    const QString source = Path("photo.jpg");
    ASSERT_TRUE(WriteJpeg(source, c.kind));
    ASSERT_TRUE(Run({source}, c.fields, KeepJpeg()).AllWritten());
    ExpectThePreviewShowsTheOutput(source, c.fields);
}

INSTANTIATE_TEST_SUITE_P(Sources, KeptJpegCases, ::testing::ValuesIn(kKeptCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A turned photograph keeps its stored frame and its Orientation; the text stands
// upright at (x, y) of the picture shown, where the PNG path puts it.
class KeptJpegOrientation : public KeptJpegTest, public ::testing::WithParamInterface<int> {
protected:
    // The photograph, turned by the row's Orientation, and the fields of its text.
    void SetUp() override
    {
        JpegKind kind = Sampled(2, 2, 160, 96);
        kind.segments = {ExifOrientation(GetParam())};
        ASSERT_TRUE(WriteJpeg(source_, kind));
    }

    const QString source_ = Path("photo.jpg");
    const OverlayFields fields_ = At(TextAnchor::kTopLeft, "21", "13");
};

TEST_P(KeptJpegOrientation, TextStandsWhereThePngPathPutsIt)
{
    const QString& source = source_;
    const OverlayFields& fields = fields_;
    ASSERT_TRUE(Run({source}, fields, KeepJpeg()).AllWritten());
    ASSERT_TRUE(Run({source}, fields, {}).AllWritten());
    const QString kept = source + "_txt.jpg";
    EXPECT_EQ(SegmentsOf(kept).at(1), ExifOrientation(GetParam()));
    EXPECT_EQ(DecodeStored(kept).size(), DecodeStored(source).size());

    const QImage shown = DecodeShown(kept);
    const QImage png = ReadBack(source + "_txt.png").convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), png.size());
    const QRect reach = Reach(source, fields);
    ASSERT_FALSE(reach.isEmpty());
    // In the stored frame, the MCUs under the reach hold the PNG's picture coded.
    const QImageIOHandler::Transformations turn = QImageReader(source).transformation();
    QImage mask(png.size(), QImage::Format_RGB32);
    mask.fill(Qt::black);
    for (int y = reach.top(); y <= reach.bottom(); ++y) {
        for (int x = reach.left(); x <= reach.right(); ++x)
            mask.setPixel(x, y, qRgb(255, 255, 255));
    }
    QImage black(Stored(mask, turn).size(), QImage::Format_RGB32);
    black.fill(Qt::black);
    const QRect storedReach = ChangedPixels(black, Stored(mask, turn));
    const std::optional<Coefficients> after = ReadCoefficients(kept);
    ASSERT_TRUE(after);
    ExpectMcusCodedFrom(*after, Stored(png, turn), source, McusUnder(storedReach, 16, 16));
    const Errors inside = ErrorsWithin(shown, png, reach);
    EXPECT_LE(inside.mean, kMeanErrorInside);
    EXPECT_LE(inside.peak, kPeakErrorInside);
    // Away from the text's MCUs (16 pixels) and their blended edge, the PNG's pixels.
    const QRect near = reach.adjusted(-17, -17, 17, 17);
    for (int y = 0; y < png.height(); ++y) {
        for (int x = 0; x < png.width(); ++x) {
            if (!near.contains(x, y)) {
                ASSERT_EQ(shown.pixel(x, y), png.pixel(x, y)) << "pixel " << x << ", " << y;
            }
        }
    }
}

// Turned as the preview shows every image, with the text upright where it stands.
TEST_P(KeptJpegOrientation, ThePreviewShowsTheOutputDecodedAndTurned)
{
    const QString& source = source_;
    const OverlayFields& fields = fields_;
    ASSERT_TRUE(Run({source}, fields, KeepJpeg()).AllWritten());
    ExpectThePreviewShowsTheOutput(source, fields);
}

INSTANTIATE_TEST_SUITE_P(ExifOrientations, KeptJpegOrientation, ::testing::Range(1, 9));

// Where the run writes a PNG, the preview has no kept JPEG to show, and shows the
// PNG path's picture: the choice off, a source that is not a JPEG, a CMYK JPEG.
TEST_F(KeptJpegTest, ThePreviewHasNoKeptJpegWhereTheRunWritesAPng)
{
    const QString jpeg = Path("photo.jpg");
    ASSERT_TRUE(WriteJpeg(jpeg, Sampled(2, 2)));
    const QString png = Path("scan.png");
    ASSERT_TRUE(WriteImage(PhotoLike(64, 48), png, "png"));
    JpegKind inks;
    inks.cmyk = true;
    const QString cmyk = Path("encres.jpg");
    ASSERT_TRUE(WriteJpeg(cmyk, inks));
    const OverlayFields fields = At(TextAnchor::kTopLeft);
    EXPECT_TRUE(LoadKeptJpegImage({jpeg.toStdString(), kText}, fields, KeepJpeg()).has_value());
    EXPECT_FALSE(LoadKeptJpegImage({jpeg.toStdString(), kText}, fields, {}).has_value());
    EXPECT_FALSE(LoadKeptJpegImage({png.toStdString(), kText}, fields, KeepJpeg()).has_value());
    EXPECT_FALSE(LoadKeptJpegImage({cmyk.toStdString(), kText}, fields, KeepJpeg()).has_value());
    EXPECT_FALSE(LoadKeptJpegImage({Path("absente.jpg").toStdString(), kText}, fields, KeepJpeg()).has_value());
    // Nothing is written beside the sources.
    EXPECT_FALSE(QFileInfo::exists(jpeg + "_txt.jpg"));
}

TEST_F(KeptJpegTest, StrippedKeepsWhatThePictureNeedsAndItsOrientation)
{
    JpegKind kind = Sampled(2, 2);
    const Segment profile{0xE2, QByteArray("ICC_PROFILE\0\1\1", 14) + "profil"};
    kind.segments = {ExifOrientation(6), {0xFE, "une remarque"}, profile, {0xE1, "http://ns.adobe.com/xap/1.0/"}};
    const QString source = Path("photo.jpg");
    ASSERT_TRUE(WriteJpeg(source, kind));
    ASSERT_TRUE(Run({source}, At(TextAnchor::kTopLeft), KeepJpeg(false)).AllWritten());
    const std::vector<Segment> segments = SegmentsOf(source + "_txt.jpg");
    ASSERT_EQ(segments.size(), 4u);
    EXPECT_EQ(segments[0], SegmentsOf(source).front());  // JFIF's
    // exiv2's own EXIF, whose Orientation is the source's.
    QImageReader reader(source + "_txt.jpg");
    EXPECT_EQ(segments[1].marker, 0xE1);
    EXPECT_EQ(reader.transformation(), QImageIOHandler::TransformationRotate90);
    EXPECT_EQ(segments[2], profile);
    EXPECT_EQ(segments[3], (Segment{0xFE, QByteArray::fromStdString(kText)}));
}

// MPF's index points at images after the end marker, which are not carried: it is
// left out with them.
TEST_F(KeptJpegTest, MpfIndexIsLeftOutWithTheImagesAfterTheEnd)
{
    JpegKind kind = Sampled(2, 2);
    kind.segments = {ExifOrientation(1), {0xE2, QByteArray("MPF\0MM\0*", 8)}};
    kind.afterEnd = QByteArray("\xFF\xD8\xFF\xD9", 4);
    const QString source = Path("photo.jpg");
    ASSERT_TRUE(WriteJpeg(source, kind));
    ASSERT_TRUE(Run({source}, At(TextAnchor::kTopLeft), KeepJpeg()).AllWritten());
    const std::vector<Segment> segments = SegmentsOf(source + "_txt.jpg");
    ASSERT_EQ(segments.size(), 3u);
    EXPECT_EQ(segments[1], ExifOrientation(1));
    QFile kept(source + "_txt.jpg");
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_TRUE(kept.readAll().endsWith("\xFF\xD9"));
    EXPECT_EQ(kept.size(), kept.pos());
}

// What cannot be kept as JPEG is written as the PNG of today, and said: CMYK, and
// YCCK. (Debian 12's libjpeg neither writes nor reads 12-bit or lossless JPEG: such
// files are refused either way, as damaged.)
TEST_F(KeptJpegTest, CmykAndYcckAreWrittenAsPngWithAWarning)
{
    for (const bool ycck : {false, true}) {
        SCOPED_TRACE(ycck ? "YCCK" : "CMYK");
        JpegKind kind;
        kind.cmyk = true;
        kind.ycck = ycck;
        const QString source = Path(ycck ? "ycck.jpg" : "encres.jpg");
        ASSERT_TRUE(WriteJpeg(source, kind));
        const RunOutcome outcome = Run({source}, At(TextAnchor::kTopLeft), KeepJpeg());
        EXPECT_TRUE(outcome.AllWritten());
        ASSERT_EQ(outcome.warnedPairs.size(), 1u);
        EXPECT_EQ(outcome.warnedPairs[0].pairNumber, 1u);
        EXPECT_EQ(DescribeWarning(outcome.warnedPairs[0]), "JPEG écrit en PNG (CMJN)");
        EXPECT_FALSE(QFileInfo::exists(source + "_txt.jpg"));
        // The PNG of today, byte for byte.
        QFile written(source + "_txt.png");
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        const QByteArray kept = written.readAll();
        written.close();
        ASSERT_TRUE(Run({source}, At(TextAnchor::kTopLeft), {}).AllWritten());
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_EQ(written.readAll(), kept);
    }
}

// Coefficients libjpeg reads but will not write again as Huffman codes: under the
// text, where its MCUs are coded again, or away from it, where the file is written.
TEST_F(KeptJpegTest, CoefficientsBeyondBaselineAreWrittenAsPngWithAWarning)
{
    const QString source = Path("hors-limites.jpg");
    ASSERT_TRUE(WriteJpegWithCoefficient(source, 2000));
    for (const OverlayFields& fields : {At(TextAnchor::kTopLeft), At(TextAnchor::kTopLeft, "5000")}) {
        QFile::remove(source + "_txt.png");
        const RunOutcome outcome = Run({source}, fields, KeepJpeg());
        EXPECT_TRUE(outcome.AllWritten());
        // Last, after those of a text this small picture cuts or leaves out.
        ASSERT_FALSE(outcome.warnedPairs.empty());
        EXPECT_EQ(DescribeWarning(outcome.warnedPairs.back()), "JPEG écrit en PNG (non transcodable)");
        for (std::size_t i = 0; i + 1 < outcome.warnedPairs.size(); ++i)
            EXPECT_FALSE(CaptionWarningText(outcome.warnedPairs[i].warning).isEmpty());
        EXPECT_FALSE(QFileInfo::exists(source + "_txt.jpg"));
        EXPECT_EQ(ReadBack(source + "_txt.png").size(), QSize(32, 16));
    }

    // Within baseline's range, the same file is kept as JPEG.
    const QString within = Path("dans-les-limites.jpg");
    ASSERT_TRUE(WriteJpegWithCoefficient(within, 1000));
    const RunOutcome kept = Run({within}, At(TextAnchor::kTopLeft), KeepJpeg());
    EXPECT_TRUE(kept.AllWritten());
    // Only what this small picture cuts of the text is told.
    for (const WarnedPair& warned : kept.warnedPairs)
        EXPECT_FALSE(CaptionWarningText(warned.warning).isEmpty()) << DescribeWarning(warned).toStdString();
    EXPECT_TRUE(QFileInfo::exists(within + "_txt.jpg"));

    // Kept as JPEG, a text off the picture is told as it is for a PNG.
    const RunOutcome off = Run({within}, At(TextAnchor::kTopLeft, "5000"), KeepJpeg());
    EXPECT_TRUE(off.AllWritten());
    ASSERT_EQ(off.warnedPairs.size(), 1u);
    EXPECT_EQ(off.warnedPairs[0].warning, PairWarning::kTextOutside);
    EXPECT_TRUE(QFileInfo::exists(within + "_txt.jpg"));
}

// A quantisation step of 0, which decoders read (the coefficient comes out 0), but
// by which libjpeg's encoder would divide.
TEST_F(KeptJpegTest, QuantisationStepOfZeroIsWrittenAsPngWithAWarning)
{
    const QString source = Path("pas-nul.jpg");
    ASSERT_TRUE(WriteJpeg(source, Sampled(2, 2)));
    QFile file(source);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    // The last step of the first table, after its marker, length and number.
    const qsizetype table = bytes.indexOf("\xFF\xDB");
    ASSERT_GT(table, 0);
    bytes[table + 4 + 1 + 63] = 0;
    ASSERT_TRUE(file.seek(0));
    ASSERT_EQ(file.write(bytes), bytes.size());
    file.close();
    const RunOutcome outcome = Run({source}, At(TextAnchor::kTopLeft), KeepJpeg());
    EXPECT_TRUE(outcome.AllWritten());
    ASSERT_EQ(outcome.warnedPairs.size(), 1u);
    EXPECT_EQ(DescribeWarning(outcome.warnedPairs[0]), "JPEG écrit en PNG (non transcodable)");
    EXPECT_TRUE(QFileInfo::exists(source + "_txt.png"));
    EXPECT_FALSE(QFileInfo::exists(source + "_txt.jpg"));
}

TEST_F(KeptJpegTest, CutShortJpegIsRefusedAsToday)
{
    const QString source = Path("coupee.jpg");
    ASSERT_TRUE(WriteJpeg(source, Sampled(2, 2)));
    QFile file(source);
    ASSERT_TRUE(file.resize(file.size() / 2));
    const RunOutcome outcome = Run({source}, At(TextAnchor::kTopLeft), KeepJpeg());
    ASSERT_EQ(outcome.failedPairs.size(), 1u);
    EXPECT_EQ(outcome.failedPairs[0].failure, PairFailure::kImageNotReadable);
    EXPECT_EQ(outcome.failedPairs[0].reason.cause, FailureCause::kDamaged);
    EXPECT_TRUE(outcome.warnedPairs.empty());
    EXPECT_FALSE(QFileInfo::exists(source + "_txt.jpg"));
    EXPECT_FALSE(QFileInfo::exists(source + "_txt.png"));
}

// A JPEG output that cannot be written is named as it would have been.
TEST_F(KeptJpegTest, OutputNotWrittenIsNamedWithItsExtension)
{
    const QString source = Path("photo.jpg");
    ASSERT_TRUE(WriteJpeg(source, Sampled(2, 2)));
    ASSERT_TRUE(QDir(dir_.path()).mkdir("photo.jpg_txt.jpg"));
    const RunOutcome outcome = Run({source}, At(TextAnchor::kTopLeft), KeepJpeg());
    ASSERT_EQ(outcome.failedPairs.size(), 1u);
    EXPECT_EQ(outcome.failedPairs[0].failure, PairFailure::kOutputNotWritten);
    EXPECT_EQ(DescribeFailure(outcome.failedPairs[0]),
              QStringLiteral("fichier non écrit (est un dossier) : « %1_txt.jpg »").arg(source));
}

// 8000 × 6000 pixels declared, in a file of a few kilobytes whose scan ends at
// once: its coefficients would take 144 MB. (libjpeg claims them before it reads
// the scan, untouched; under AddressSanitizer their shadow costs an eighth.)
TEST_F(KeptJpegTest, SmallFileDeclaringAHugePictureIsRefusedWithoutItsCoefficients)
{
    const QString source = Path("enorme.jpg");
    ASSERT_TRUE(WriteJpeg(source, Sampled(2, 2, 64, 64)));
    QFile file(source);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    const qsizetype frame = bytes.indexOf("\xFF\xC0");
    ASSERT_GT(frame, 0);
    const auto put16 = [&](qsizetype at, int value) {
        bytes[at] = static_cast<char>(value >> 8);
        bytes[at + 1] = static_cast<char>(value & 0xFF);
    };
    put16(frame + 5, 6000);
    put16(frame + 7, 8000);
    ASSERT_TRUE(file.seek(0));
    ASSERT_EQ(file.write(bytes), bytes.size());
    file.close();
    OverlaySettings settings = ParseOverlaySettings(At(TextAnchor::kTopLeft));
    const RunTools tools{settings, KeepJpeg()};
    PairResult result;
    const std::optional<std::int64_t> growth =
        PeakResidentGrowth([&] { result = OverlayPair({source.toStdString(), kText}, tools); });
    ASSERT_TRUE(result.failure);
    EXPECT_EQ(result.reason.cause, FailureCause::kDamaged);
    if (!growth)
        GTEST_SKIP() << "the kernel does not let this process reset its peak memory";
    EXPECT_LT(*growth, 30 * 1024 * 1024);
}

// Other sources, and the default, are the PNGs of today.
TEST_F(KeptJpegTest, OtherSourcesAreWrittenAsPng)
{
    const QString source = Path("image.png");
    ASSERT_TRUE(WriteImage(MakePicture(60, 40, 96), source, "png"));
    ASSERT_TRUE(Run({source}, At(TextAnchor::kTopLeft), KeepJpeg()).AllWritten());
    QFile kept(source + "_txt.png");
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    const QByteArray keptBytes = kept.readAll();
    ASSERT_TRUE(Run({source}, At(TextAnchor::kTopLeft), {}).AllWritten());
    QFile png(source + "_txt.png");
    ASSERT_TRUE(png.open(QIODevice::ReadOnly));
    EXPECT_EQ(png.readAll(), keptBytes);
    EXPECT_FALSE(QFileInfo::exists(source + "_txt.jpg"));
}

TEST_F(KeptJpegTest, SameBytesWhateverTheJobs)
{
    std::vector<QString> sources;
    for (const KeptCase& c : kKeptCases) {
        sources.push_back(Path(QString::fromLatin1(c.name) + ".jpg"));
        ASSERT_TRUE(WriteJpeg(sources.back(), c.kind));
    }
    const auto outputs = [&] {
        std::vector<QByteArray> bytes;
        for (const QString& source : sources) {
            QFile file(source + "_txt.jpg");
            EXPECT_TRUE(file.open(QIODevice::ReadOnly));
            bytes.push_back(file.readAll());
        }
        return bytes;
    };
    ASSERT_TRUE(Run(sources, Looked(), KeepJpeg(), 1).AllWritten());
    const std::vector<QByteArray> oneAtATime = outputs();
    ASSERT_TRUE(Run(sources, Looked(), KeepJpeg(), 7).AllWritten());
    EXPECT_EQ(outputs(), oneAtATime);
}

class KeptJpegStop : public KeptJpegTest, public ::testing::WithParamInterface<bool> {};

TEST_P(KeptJpegStop, ReadingTheCoefficientsGivesUp)
{
    JpegKind kind = Sampled(2, 2);
    kind.progressive = GetParam();
    const QString source = Path("photo.jpg");
    ASSERT_TRUE(WriteJpeg(source, kind));
    ASSERT_TRUE(WriteList(Path("liste.txt"), source.toStdString() + " Texte\n"));
    RunStop stop;
    StopAsThePairStarts reporter(stop);
    const RunOutcome outcome = RunOverlay(Path("liste.txt"), {}, reporter, {1}, &stop, KeepJpeg());
    EXPECT_EQ(outcome.pairsDone, 0u);
    EXPECT_TRUE(outcome.failedPairs.empty());
    EXPECT_FALSE(QFileInfo::exists(source + "_txt.jpg"));
    EXPECT_FALSE(QFileInfo::exists(source + "_txt.png"));
}

INSTANTIATE_TEST_SUITE_P(BaselineAndProgressive, KeptJpegStop, ::testing::Bool());

} // namespace
