// The memory the text's look takes is the memory the run's budget charges for it:
// the drawing's peak on a 24-megapixel image against OverlayTextMemory, and a
// whole pair's against its estimate; a look that draws nothing takes nothing; and
// the header the estimate is worked out from gives the decoded image's resolution,
// which a size in points follows.
#include "support/image_fixtures.h"
#include "support/peak_memory.h"

#include "glyphane/output_name.h"
#include "image/declared_size.h"
#include "image/image_format.h"
#include "image/image_loader.h"
#include "drawing/text_drawing.h"
#include "drawing/text_font.h"
#include "run/overlay_pair.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <optional>
#include <string>

namespace {

constexpr int kWidth = 6000;   // 24 megapixels
constexpr int kHeight = 4000;
// What a measure of resident memory may hold beyond the buffers counted: the
// glyphs' caches and paths, the allocator's rounding, a huge page mapped past a
// buffer's end.
constexpr std::int64_t kSlack = 8 * 1024 * 1024;

const QString kText = QStringLiteral("Glyphane — légende de test");

struct LookRow {
    const char* name;
    QImage::Format format;
    float points;  // at 96 dpi
    TextLook look;
};

void PrintTo(const LookRow& row, std::ostream* out) { *out << row.name; }

const LookRow kLooks[] = {
    {"Translucent", QImage::Format_RGB32, 3000, {.opacity = 50}},
    {"Shadow", QImage::Format_RGB32, 3000, {.shadow = true}},
    {"WideOutline", QImage::Format_RGB32, 300, {.outlineWidth = 50}},
    {"WidestOutline", QImage::Format_RGB32, 100, {.outlineWidth = 1000}},
    {"EveryLook", QImage::Format_RGB32, 300,
     {.outlineWidth = 50, .shadow = true, .box = true, .boxAlpha = 128, .opacity = 80}},
    {"PlainOverAlpha", QImage::Format_ARGB32, 3000, {}},
    {"EveryLookOverAlpha", QImage::Format_ARGB32, 300,
     {.outlineWidth = 50, .shadow = true, .box = true, .boxAlpha = 128, .opacity = 80}},
};

class LookMemory : public ::testing::TestWithParam<LookRow> {};

// At most a quarter more than was charged. The layer's and the masks' pages the
// drawing never writes are never committed (the more so where the kernel gives no
// huge pages), so the peak may fall short of the charge, but not by half.
TEST_P(LookMemory, DrawingHoldsWhatItIsCharged)
{
    const LookRow& row = GetParam();
    QImage image = MakePicture(kWidth, kHeight, 96, row.format);
    const QFont font = *TextFont({.textSize = row.points}, QImage(), {});
    const QPointF origin(40, 40);
    const auto charged = static_cast<std::int64_t>(OverlayTextMemory(image, image.size(), kText, font, origin, row.look));
    const std::optional<std::int64_t> growth =
        PeakResidentGrowth([&] { DrawOverlayText(image, kText, font, origin, Qt::white, row.look); });
    if (!growth)
        GTEST_SKIP() << "the kernel does not let this process reset its peak memory";
    RecordProperty("charged", std::to_string(charged));
    RecordProperty("peak", std::to_string(*growth));
    EXPECT_LE(*growth, charged + charged / 4 + kSlack) << "charged " << charged;
    EXPECT_GE(*growth + kSlack, charged / 2) << "charged " << charged;
}

INSTANTIATE_TEST_SUITE_P(Looks, LookMemory, ::testing::ValuesIn(kLooks),
                         [](const auto& info) { return std::string(info.param.name); });

// A text of no opacity without a box draws nothing, and takes no memory for its
// layer, its shadow or its outline.
TEST(LookMemory, LookThatDrawsNothingTakesNothing)
{
    const QImage source = MakePicture(kWidth, kHeight, 96);
    QImage image = source;
    const QFont font = *TextFont({.textSize = 3000}, QImage(), {});
    const TextLook look{.outlineWidth = 50, .shadow = true, .opacity = 0};
    EXPECT_EQ(OverlayTextMemory(image, image.size(), kText, font, QPointF(40, 40), look), 0u);
    EXPECT_TRUE(OverlayTextReach(image, kText, font, QPointF(40, 40), look).isEmpty());
    const std::optional<std::int64_t> growth =
        PeakResidentGrowth([&] { DrawOverlayText(image, kText, font, QPointF(40, 40), Qt::white, look); });
    EXPECT_TRUE(image == source);
    if (!growth)
        GTEST_SKIP() << "the kernel does not let this process reset its peak memory";
    EXPECT_LT(*growth, kSlack);
}

// A whole pair with every part of the look, decoded from a 24-megapixel JPEG and
// written as PNG, holds no more than the run's budget charges it beforehand, from
// the file's header and the settings.
TEST(LookMemory, PairWithEveryLookHoldsItsEstimate)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("photo.jpg");
    ASSERT_TRUE(WriteImage(MakePicture(kWidth, kHeight, 96), path, "jpg", 90));
    const RunTools tools{
        {.posX = 40,
         .posY = 40,
         .textSize = 30,
         .look = {.textColor = 0xFFFFFF,
                  .sizeUnit = SizeUnit::kPercentOfShorterSide,
                  .outlineWidth = 50, .shadow = true, .box = true, .boxAlpha = 128, .opacity = 80}}};
    const std::string text = kText.toStdString();
    const auto estimate = static_cast<std::int64_t>(ExpectedMemoryToCaption(
        path, [&](const ImageHeader& header) { return PairTextMemory(header, text, tools.settings); }));
    const auto withoutText = static_cast<std::int64_t>(ExpectedMemoryToCaption(path));
    // The look is the pair's largest part here: an estimate without it falls short.
    ASSERT_GT(estimate, withoutText + withoutText / 4);
    std::optional<PairResult> result;
    const std::optional<std::int64_t> growth =
        PeakResidentGrowth([&] { result = OverlayPair({path.toStdString(), text}, tools); });
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->failure);
    EXPECT_TRUE(QFile::exists(MakeOutputName(path.toStdString())));
    if (!growth)
        GTEST_SKIP() << "the kernel does not let this process reset its peak memory";
    RecordProperty("estimate", std::to_string(estimate));
    RecordProperty("peak", std::to_string(*growth));
    EXPECT_LE(*growth, estimate + estimate / 4 + kSlack) << "estimated " << estimate;
}

struct ResolutionRow {
    const char* name;
    const char* format;
    int dpi;  // 0: the file records none
};

void PrintTo(const ResolutionRow& row, std::ostream* out) { *out << row.name; }

class HeaderResolution : public ::testing::TestWithParam<ResolutionRow> {};

TEST_P(HeaderResolution, IsTheDecodedImages)
{
    const ResolutionRow& row = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("image.") + row.format);
    QImage picture = MakePicture(60, 40, row.dpi > 0 ? row.dpi : 96);
    ASSERT_TRUE(WriteImage(picture, path, row.format));
    if (row.dpi == 0) {
        // Qt's JPEG writer records a density whatever the image's: the file's
        // density unit is set to none after it.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        ASSERT_EQ(bytes.mid(6, 5), QByteArray("JFIF\0", 5));
        bytes[13] = 0;
        ASSERT_TRUE(file.seek(0));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray fileStart = file.peek(kFileStartBytes);
    const ImageFormat* format = FindImageFormat(file, fileStart);
    ASSERT_TRUE(format);
    const std::optional<ImageHeader> header = format->readHeader(file, fileStart);
    ASSERT_TRUE(header);
    const ImageDecoding decoding = DecodeImageFile(path);
    ASSERT_TRUE(decoding.image);
    const QImage& decoded = decoding.image->pixels;
    EXPECT_EQ(decoding.image->resolutionRecorded, row.dpi > 0);
    if (row.dpi > 0)
        EXPECT_EQ(header->dotsPerMeter, QSize(decoded.dotsPerMeterX(), decoded.dotsPerMeterY()));
    else
        EXPECT_TRUE(header->dotsPerMeter.isEmpty());
    EXPECT_EQ(decoded.dotsPerMeterY(), row.dpi > 0 ? DotsPerMeter(row.dpi) : kDotsPerMeterAt96Dpi);
}

INSTANTIATE_TEST_SUITE_P(Files, HeaderResolution,
                         ::testing::Values(ResolutionRow{"Jpeg300Dpi", "jpg", 300}, ResolutionRow{"JpegWithout", "jpg", 0},
                                           ResolutionRow{"Png300Dpi", "png", 300}, ResolutionRow{"Tiff300Dpi", "tif", 300},
                                           ResolutionRow{"Png72Dpi", "png", 72}),
                         [](const auto& info) { return std::string(info.param.name); });

// A size in points on a 300 dpi photograph is three times larger in pixels than on
// one that records no resolution: its look is charged as drawn.
TEST(LookMemory, SizeInPointsIsChargedAtTheFilesResolution)
{
    ImageHeader header{.size = QSize(kWidth, kHeight)};
    const OverlaySettings settings{.posX = 40, .posY = 40, .textSize = 100, .look = {.textColor = 0xFFFFFF, .opacity = 50}};
    const std::string text = kText.toStdString();
    const std::uint64_t at96 = PairTextMemory(header, text, settings);
    header.dotsPerMeter = QSize(DotsPerMeter(300), DotsPerMeter(300));
    QImage drawnOn = MakePicture(kWidth, kHeight, 300);
    const QFont font = *TextFont({.textSize = 100}, QImage(), {});
    EXPECT_EQ(PairTextMemory(header, text, settings),
              OverlayTextMemory(drawnOn, drawnOn.size(), kText, font, QPointF(40, 40), settings.look));
    EXPECT_GT(PairTextMemory(header, text, settings), 5 * at96);
}

} // namespace
