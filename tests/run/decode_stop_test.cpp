// A stop reaches a decode under way: the readers look at it between their rows, so
// that a file that takes a minute to decode is not waited for; and a wide outline's
// drawing, which may take as long.
#include "support/printers.h"
#include "support/image_fixtures.h"
#include "support/recording_reporter.h"
#include "support/stop_as_the_pair_starts.h"

#include "glyphane/overlay_run.h"
#include "glyphane/run_stop.h"
#include "image/decode_stop.h"
#include "run/overlay_pair.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>

namespace {

struct StopCase {
    const char* name;
    std::function<bool(const QString& path)> write;
};

void PrintTo(const StopCase& c, std::ostream* out) { *out << c.name; }

TiffSamples Grey(int tileSize)
{
    TiffSamples tiff;
    tiff.width = 40;
    tiff.height = 24;
    tiff.samples.assign(40 * 24, 77);
    tiff.tileSize = tileSize;
    return tiff;
}

CmykJpeg Inks(bool progressive)
{
    CmykJpeg jpeg{40, 24, true, 1, 0, {}, progressive};
    jpeg.samples.assign(40 * 24 * 4, 60);
    return jpeg;
}

// Every reader that can be stopped: those Glyphane drives row by row, and the
// JPEG and BMP plugins of Qt, which read the file as they decode it.
const StopCase kStopCases[] = {
    {"TiffStrips", [](const QString& p) { return WriteTiffSamples(Grey(0), p); }},
    {"TiffTiles", [](const QString& p) { return WriteTiffSamples(Grey(16), p); }},
    {"Png", [](const QString& p) { return WriteImage(MakePicture(64, 48, 96), p, "png"); }},
    {"BitFieldBmp",
     [](const QString& p) {
         return WriteBmp32(std::vector<std::uint32_t>(40 * 24, 0x12345678), 40, 24,
                           {0xFFE00000, 0x001FFC00, 0x000003FF, 0}, p);
     }},
    {"CmykJpeg", [](const QString& p) { return WriteCmykJpeg(Inks(false), p); }},
    {"ProgressiveCmykJpeg", [](const QString& p) { return WriteCmykJpeg(Inks(true), p); }},
    {"JpegByQt", [](const QString& p) { return WriteImage(MakePicture(64, 48, 96), p, "jpg"); }},
    {"BmpByQt", [](const QString& p) { return WriteImage(MakePicture(64, 48, 96), p, "bmp"); }},
};

class DecodeStopTest : public ::testing::TestWithParam<StopCase> {};

// The pair is neither written nor failed: the decode gave up, and the run counts it
// as not done. A reader that ignored the stop would finish the pair and write it.
TEST_P(DecodeStopTest, PairWhoseDecodeIsStoppedIsNotDone)
{
    QTemporaryDir dir;
    const QString image = dir.filePath("image");
    ASSERT_TRUE(GetParam().write(image));
    ASSERT_TRUE(WriteList(dir.filePath("liste.txt"), image.toStdString() + " Texte\n"));
    RunStop stop;
    StopAsThePairStarts reporter(stop);
    const RunOutcome outcome = RunOverlay(dir.filePath("liste.txt"), {"5", "5", "12", 0xFFFFFF}, reporter, {1}, &stop);
    EXPECT_TRUE(outcome.listRead);
    EXPECT_EQ(outcome.pairsToDo, 1u);
    EXPECT_EQ(outcome.pairsDone, 0u);
    EXPECT_TRUE(outcome.failedPairs.empty());
    EXPECT_FALSE(QFileInfo::exists(image + "_txt.png"));
}

INSTANTIATE_TEST_SUITE_P(Readers, DecodeStopTest, ::testing::ValuesIn(kStopCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace {

// The widest part of a pair's drawing, an outline the distance to the letters gives,
// looks at the stop as a decode does, and gives up: the pair's drawing says so
// (OverlayPair then gives the pair up, neither written nor failed), and over alpha
// leaves the image as it was. A thin outline, which Qt's stroker draws at once, and
// no outline at all are drawn whole.
struct OutlineStop {
    const char* name;
    float outlineWidth;
    bool drawnWhole;
};

void PrintTo(const OutlineStop& c, std::ostream* out) { *out << c.name; }

class OutlineStopTest : public ::testing::TestWithParam<OutlineStop> {};

TEST_P(OutlineStopTest, WideOutlineIsGivenUpOnAStop)
{
    const QImage source = MakePicture(300, 120, 96, QImage::Format_ARGB32);
    QImage image = source;
    const OverlaySettings settings{
        .posX = 20, .posY = 20, .textSize = 30, .look = {.textColor = 0xFFFFFF, .outlineWidth = GetParam().outlineWidth}};
    RunStop stop;
    stop.Request();
    const DecodeStopScope scope(&stop);
    EXPECT_EQ(DrawPairText(image, "Texte", settings), GetParam().drawnWhole);
    EXPECT_EQ(image == source, !GetParam().drawnWhole);
}

INSTANTIATE_TEST_SUITE_P(Outlines, OutlineStopTest,
                         ::testing::Values(OutlineStop{"Wide", 40, false}, OutlineStop{"Stroked", 10, true},
                                           OutlineStop{"None", 0, true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
