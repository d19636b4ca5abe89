#include "support/printers.h"
#include "support/image_fixtures.h"

#include "glyphane/pair_preview.h"
#include "drawing/text_font.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

// The pair's image as the run decodes it, from a file the test writes.
struct Source {
    const char* name;
    std::function<bool(const QString& path)> write;
};

bool WritePng(const QString& path, int width, int height, int dpi)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(qRgb(20, 30, 40));
    image.setDotsPerMeterX(DotsPerMeter(dpi));
    image.setDotsPerMeterY(DotsPerMeter(dpi));
    return WriteImage(image, path, "png");
}

// 90 × 160 as stored, turned a quarter by its EXIF orientation: 160 × 90 as drawn on.
bool WriteTurnedJpeg(const QString& path)
{
    CmykJpeg jpeg{90, 160, false, 6, 72, std::vector<std::uint8_t>(90 * 160 * 4, 0), false};
    for (std::size_t i = 3; i < jpeg.samples.size(); i += 4)
        jpeg.samples[i] = 200;
    return WriteCmykJpeg(jpeg, path);
}

const Source kSources[] = {
    {"Landscape", [](const QString& path) { return WritePng(path, 400, 240, 96); }},
    {"Portrait", [](const QString& path) { return WritePng(path, 240, 400, 72); }},
    {"ExifTurned", WriteTurnedJpeg},
};

struct AnchorCase {
    const char* name;
    TextAnchor anchor;
    // Where the anchor lies across the image and down it: 0 at the start, 1/2 in
    // the middle, 1 at the end; the box's point of its own is the same fraction.
    double across;
    double down;
};

void PrintTo(const Source& source, std::ostream* out)
{
    *out << source.name;
}

void PrintTo(const AnchorCase& anchor, std::ostream* out)
{
    *out << anchor.name;
}

const AnchorCase kAnchors[] = {
    {"TopLeft", TextAnchor::kTopLeft, 0, 0},       {"Top", TextAnchor::kTop, 0.5, 0},
    {"TopRight", TextAnchor::kTopRight, 1, 0},     {"Left", TextAnchor::kLeft, 0, 0.5},
    {"Center", TextAnchor::kCenter, 0.5, 0.5},     {"Right", TextAnchor::kRight, 1, 0.5},
    {"BottomLeft", TextAnchor::kBottomLeft, 0, 1}, {"Bottom", TextAnchor::kBottom, 0.5, 1},
    {"BottomRight", TextAnchor::kBottomRight, 1, 1},
};

// From an edge's anchor the offset points inwards; from a middle one, along the
// image's axis.
double Placed(double fraction, double offset, double box, double image)
{
    if (fraction == 0)
        return offset;
    if (fraction == 1)
        return image - offset - box;
    return (image - box) / 2 + offset;
}

class AnchorTest : public ::testing::TestWithParam<std::tuple<Source, AnchorCase>> {};

// The ink of `text` captioned on the image at `path` from `anchor`, where the
// placement's rule puts it.
void ExpectInkPlaced(const QString& path, const std::string& text, const AnchorCase& anchor)
{
    const std::optional<QImage> image = LoadPairImage({path.toStdString(), text}).image;
    ASSERT_TRUE(image);
    const OverlayFields fields{.posXText = "13", .posYText = "7", .textSizeText = "14",
                               .look = {.textColor = MakeColorRef(255, 255, 255), .anchor = anchor.anchor}};
    const QRect ink = ChangedPixels(*image, CaptionPairImage(*image, text, fields));

    const QFontMetricsF metrics(*TextFont({.textSize = 14}, QImage(), {}), &*image);
    const QString letters = QStringLiteral("HH");
    const double left = Placed(anchor.across, 13, metrics.horizontalAdvance(letters), image->width());
    const double top = Placed(anchor.down, 7, metrics.ascent() + metrics.descent(), image->height());
    const double right = left + metrics.horizontalAdvance(letters);
    const double baseline = top + metrics.ascent();
    ASSERT_FALSE(ink.isEmpty());
    // Anti-aliased edges reach up to a pixel past the outline's exact place.
    EXPECT_NEAR(ink.left(), left + metrics.leftBearing('H'), 1.0);
    EXPECT_NEAR(ink.right() + 1, right - metrics.rightBearing('H'), 1.0);
    EXPECT_NEAR(ink.top(), baseline - metrics.capHeight(), 1.0);
    EXPECT_NEAR(ink.bottom() + 1, baseline, 1.0);
}

// « HH »: flat-sided letters whose ink starts its side bearing in from the box's
// sides, rises to the capital height above the baseline and stops on it; the
// line break that ends the list file's line, LF or CR LF, is no line of the box.
TEST_P(AnchorTest, PutsTheTextsInkWhereTheAnchorSays)
{
    const auto& [source, anchor] = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(source.write(dir.filePath("image")));
    for (const std::string lineEnd : {"\n", "\r\n"}) {
        SCOPED_TRACE(lineEnd.size() == 1 ? "LF" : "CR LF");
        ExpectInkPlaced(dir.filePath("image"), "HH" + lineEnd, anchor);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, AnchorTest, ::testing::Combine(::testing::ValuesIn(kSources), ::testing::ValuesIn(kAnchors)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name;
                         });

class AnchorPointingTest : public ::testing::TestWithParam<AnchorCase> {};

// The x and y a click gives put the anchor point of the text's box, by the
// placement's rule above, within the pixel clicked, on sides of either parity (a
// middle of an odd side lies within its middle pixel). The box's size does not move
// its own anchor point: a box of none stands for every box.
TEST_P(AnchorPointingTest, PutsTheAnchorPointOnThePixelClicked)
{
    const AnchorCase& anchor = GetParam();
    for (const QSize image : {QSize(480, 320), QSize(481, 321)}) {
        for (const QPoint pixel : {QPoint(0, 0), QPoint(1, 2), QPoint(image.width() / 2, image.height() / 2),
                                   QPoint(image.width() - 1, image.height() - 1)}) {
            SCOPED_TRACE(testing::Message() << image.width() << " × " << image.height() << " at " << pixel.x()
                                            << ", " << pixel.y());
            const QPoint offset = OffsetPlacingAnchorAt(anchor.anchor, pixel, image);
            const double x = Placed(anchor.across, offset.x(), 0, image.width());
            const double y = Placed(anchor.down, offset.y(), 0, image.height());
            EXPECT_EQ(std::floor(x), pixel.x());
            EXPECT_EQ(std::floor(y), pixel.y());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Table, AnchorPointingTest, ::testing::ValuesIn(kAnchors),
                         [](const auto& info) { return std::string(info.param.name); });

// The height of the ink of « H », the capital height, in pixels.
int CapitalHeight(const QString& path, const OverlayFields& fields)
{
    const std::optional<QImage> image = LoadPairImage({path.toStdString(), "H"}).image;
    return image ? ChangedPixels(*image, CaptionPairImage(*image, "H", fields)).height() : 0;
}

// A phone's photograph and a scanner's, of other sizes and resolutions, with the
// same share of their shorter sides: their letters are the same share of it too;
// in points, they are not.
TEST(RelativeSize, IsTheSameShareOfTheShorterSideWhateverTheImage)
{
    QTemporaryDir dir;
    ASSERT_TRUE(WritePng(dir.filePath("phone.png"), 900, 1600, 72));
    ASSERT_TRUE(WritePng(dir.filePath("scan.png"), 3000, 2100, 300));
    const OverlayFields percent{
        .textSizeText = "3",
        .look = {.textColor = MakeColorRef(255, 255, 255), .sizeUnit = SizeUnit::kPercentOfShorterSide}};
    const double phone = CapitalHeight(dir.filePath("phone.png"), percent) / 900.0;
    const double scan = CapitalHeight(dir.filePath("scan.png"), percent) / 2100.0;
    // Liberation Sans's capitals are 1409/2048 of its em.
    const double expected = 0.03 * 1409 / 2048;
    EXPECT_NEAR(phone, expected, 1.5 / 900);
    EXPECT_NEAR(scan, expected, 1.5 / 2100);

    const OverlayFields points{.textSizeText = "30", .look = {.textColor = MakeColorRef(255, 255, 255)}};
    EXPECT_GT(std::abs(CapitalHeight(dir.filePath("phone.png"), points) / 900.0
                       - CapitalHeight(dir.filePath("scan.png"), points) / 2100.0),
              0.01);
}

}  // namespace
