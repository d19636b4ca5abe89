#include "support/printers.h"
#include "support/caption_cases.h"
#include "support/image_fixtures.h"
#include "support/recording_reporter.h"

#include "glyphane/overlay_run.h"
#include "glyphane/pair_preview.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QPainter>
#include <QTemporaryDir>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

class PairPreviewTest : public ::testing::TestWithParam<CaptionCase> {
protected:
    QString Path(const QString& name) const { return dir_.filePath(name); }

    QTemporaryDir dir_;
};

// The settings are texts, read as the run reads the window's fields: "12,5" is 12.
TEST_P(PairPreviewTest, CaptionsThePixelsTheRunWrites)
{
    const QString image = Path(GetParam().fileName);
    ASSERT_TRUE(GetParam().write(image));
    const ImageTextPair pair{image.toStdString(), "Été à Sète"};
    ASSERT_TRUE(WriteList(Path("liste.txt"), pair.imagePath + " " + pair.text));
    const ColorRef red = MakeColorRef(255, 0, 0);
    RecordingReporter reporter;
    ASSERT_TRUE(RunOverlay(Path("liste.txt"), {"30", "12,5", "14", red}, reporter).AllWritten());
    const QImage written = ReadBack(image + "_txt.png");

    const QStringList before = QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden);
    const std::optional<QImage> loaded = LoadPairImage(pair).image;
    ASSERT_TRUE(loaded);
    const QImage captioned = CaptionPairImage(*loaded, pair.text, {"30", "12,5", "14", red});

    EXPECT_NE(captioned, *loaded);
    EXPECT_EQ(captioned.convertToFormat(written.format()), written);
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden), before);
}

INSTANTIATE_TEST_SUITE_P(Kinds, PairPreviewTest, ::testing::ValuesIn(kCaptionCases),
                         [](const auto& info) { return std::string(info.param.name); });

// With the run's reason, which the preview shows.
TEST(PairPreview, LoadsNothingWhereTheRunFindsNoImage)
{
    QTemporaryDir dir;
    ASSERT_TRUE(WriteList(dir.filePath("pas-une-image.jpg"), "du texte"));
    ASSERT_TRUE(WriteCieLabTiff(16, 8, dir.filePath("lab.tif")));
    ASSERT_TRUE(WriteImage(MakePicture(64, 48, 96), dir.filePath("coupée.png"), "png"));
    QFile cut(dir.filePath("coupée.png"));
    ASSERT_TRUE(cut.resize(cut.size() / 2));
    const struct {
        std::string path;
        FailureCause cause;
    } cases[] = {
        {"", FailureCause::kNotFound},
        {dir.filePath("absente.png").toStdString(), FailureCause::kNotFound},
        {dir.filePath("pas-une-image.jpg").toStdString(), FailureCause::kUnknownFormat},
        {dir.filePath("lab.tif").toStdString(), FailureCause::kUnsupportedKind},
        {dir.filePath("coupée.png").toStdString(), FailureCause::kDamaged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const PairImage loaded = LoadPairImage({c.path, "texte"});
        EXPECT_FALSE(loaded.image);
        EXPECT_EQ(loaded.refusal.cause, c.cause);
    }
}

struct Overhang {
    const char* name;
    std::string text;
};

void PrintTo(const Overhang& row, std::ostream* out)
{
    *out << row.name;
}

class OverhangTest : public ::testing::TestWithParam<Overhang> {};

// Glyphs that overhang their advances, at a large size: all they change lies within
// the reach, the part of the image a preview draws again, so that the preview's part
// is the output's; an opaque image gets the text pixels an image with alpha does.
TEST_P(OverhangTest, TheTextStaysWithinItsReachForEveryKindOfImage)
{
    const OverlayFields fields{"150", "150", "120", MakeColorRef(200, 0, 0)};
    const std::string& text = GetParam().text;
    QImage opaque = MakePicture(1200, 600, 96);
    opaque.fill(Qt::white);
    const QImage alpha = opaque.convertToFormat(QImage::Format_ARGB32);

    const QImage captionedOpaque = CaptionPairImage(opaque, text, fields);
    const QImage captionedAlpha = CaptionPairImage(alpha, text, fields);

    const QRect reach = CaptionReach(opaque, text, fields);
    ASSERT_FALSE(reach.isEmpty());
    EXPECT_EQ(CaptionReach(alpha, text, fields), reach);
    const QImage part = CaptionImagePart(opaque.copy(reach), reach.topLeft(), opaque.size(), text, fields);
    QImage redrawn = opaque;
    QPainter(&redrawn).drawImage(reach.topLeft(), part);
    EXPECT_EQ(ChangedPixels(opaque, captionedOpaque) | reach, reach) << "text outside its reach";
    EXPECT_EQ(redrawn, captionedOpaque);
    EXPECT_EQ(ChangedPixelMask(opaque, captionedOpaque), ChangedPixelMask(alpha, captionedAlpha));
}

// « ƒ » and « j » overhang their advances; « ⁄ » and « ⎷ » (drawn from a fallback
// font) reach furthest past theirs and past the line among the glyphs at hand.
INSTANTIATE_TEST_SUITE_P(Glyphs, OverhangTest,
                         ::testing::Values(Overhang{"HookedFAndJ", "ƒj ƒj"}, Overhang{"FractionSlash", "⁄⁄⁄"},
                                           Overhang{"RadicalBottom", "⎷⎷⎷"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct WideOutlinePart {
    const char* name;
    QRect part;        // of the 1200 × 600 image
    TextLook look;
};

void PrintTo(const WideOutlinePart& row, std::ostream* out)
{
    *out << row.name;
}

class WideOutlinePartTest : public ::testing::TestWithParam<WideOutlinePart> {};

// A wide outline, from the distance to the letters, redrawn on a part of the image
// alone (as the preview redraws what is in view) is the whole's there: the letters
// beyond the part outline it as they do the whole, and those past the outline's
// reach of it are left out without changing it.
TEST_P(WideOutlinePartTest, IsTheWholesPixels)
{
    const WideOutlinePart& row = GetParam();
    OverlayFields fields{.posXText = "150", .posYText = "150", .textSizeText = "90", .look = row.look};
    fields.look.textColor = MakeColorRef(200, 0, 0);
    const std::string text = "Wég&o%Aj";
    const QImage image = MakePicture(1200, 600, 96);
    const QImage whole = CaptionPairImage(image, text, fields);
    ASSERT_NE(whole, image);
    const QImage part = CaptionImagePart(image.copy(row.part), row.part.topLeft(), image.size(), text, fields);
    EXPECT_EQ(part, whole.copy(row.part));
}

INSTANTIATE_TEST_SUITE_P(
    Parts, WideOutlinePartTest,
    ::testing::Values(WideOutlinePart{"ThroughTheLetters", QRect(300, 180, 200, 60), {.outlineWidth = 40}},
                      WideOutlinePart{"BesideTheLetters", QRect(100, 100, 50, 300), {.outlineWidth = 40}},
                      WideOutlinePart{"FarFromTheLetters", QRect(1000, 500, 100, 50), {.outlineWidth = 40}},
                      WideOutlinePart{"Translucent", QRect(300, 180, 200, 60), {.outlineWidth = 40, .opacity = 60}}),
    [](const auto& info) { return std::string(info.param.name); });

// Stripes four pixels wide, aligned on the JPEG's 8 × 8 blocks: each block holds one
// black and one white stripe, so that decoded at 1/8 (a pixel a block) it is an even
// grey, and at 1/4 stripes again.
QImage BlockStripes(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int x = 0; x < width; ++x) {
        const QRgb shade = x % 8 < 4 ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
        for (int y = 0; y < height; ++y)
            image.setPixel(x, y, shade);
    }
    return image;
}

struct SketchSize {
    const char* name;
    int width;
    int height;
};

void PrintTo(const SketchSize& size, std::ostream* out)
{
    *out << size.width << "×" << size.height;
}

class PairSketchTest : public ::testing::TestWithParam<SketchSize> {};

// An image whose eighth still fills the box is decoded at 1/8 whatever its size's
// remainder by 8, which libjpeg leaves over as a part block: every pixel of the
// sketch but the last row and column (from that part block) is a block's average.
TEST_P(PairSketchTest, IsDecodedAtAnEighthWhereTheBoxAllows)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("rayures.jpg");
    ASSERT_TRUE(WriteImage(BlockStripes(GetParam().width, GetParam().height), path, "jpg", 100));
    const QSize box(GetParam().width / 8, GetParam().height / 8);

    const std::optional<QImage> sketch = LoadPairSketch({path.toStdString(), "texte"}, box);

    ASSERT_TRUE(sketch);
    EXPECT_GE(sketch->width(), box.width());
    EXPECT_GE(sketch->height(), box.height());
    int striped = 0;
    for (int y = 0; y + 1 < sketch->height(); ++y) {
        for (int x = 0; x + 1 < sketch->width(); ++x)
            striped += std::abs(qGray(sketch->pixel(x, y)) - 128) > 32;
    }
    EXPECT_EQ(striped, 0) << "pixels of a stripe rather than of a block's average";
}

INSTANTIATE_TEST_SUITE_P(Remainders, PairSketchTest,
                         ::testing::Values(SketchSize{"WholeBlocks", 480, 320}, SketchSize{"ThreeOver", 483, 323},
                                           SketchSize{"FourOver", 484, 324}, SketchSize{"SevenOver", 487, 327},
                                           SketchSize{"FourOverAcross", 484, 320}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
