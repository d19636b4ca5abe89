#include "app/picture_scale.h"
#include "app/preview_drawing.h"
#include "glyphane/pair_preview.h"
#include "support/image_fixtures.h"

#include <gtest/gtest.h>

#include <QRgba64>

#include <cmath>
#include <ostream>

namespace {

// Each picture pixel is the area average of the image pixels under it, computed here
// in floating point from the areas' edges, apart from the scaler's whole numbers.
QRgb AreaAverage(const QImage& image, QSize picture, int column, int row)
{
    const double scaleX = double(image.width()) / picture.width();
    const double scaleY = double(image.height()) / picture.height();
    const double left = column * scaleX, right = (column + 1) * scaleX;
    const double top = row * scaleY, bottom = (row + 1) * scaleY;
    double sums[3] = {0, 0, 0};
    for (int y = int(std::floor(top)); y < int(std::ceil(bottom)); ++y) {
        for (int x = int(std::floor(left)); x < int(std::ceil(right)); ++x) {
            const double weight = (std::min(right, x + 1.0) - std::max(left, double(x)))
                                  * (std::min(bottom, y + 1.0) - std::max(top, double(y)));
            const QRgb pixel = image.pixel(x, y);
            sums[0] += weight * qRed(pixel);
            sums[1] += weight * qGreen(pixel);
            sums[2] += weight * qBlue(pixel);
        }
    }
    const double area = scaleX * scaleY;
    return qRgb(int(std::lround(sums[0] / area)), int(std::lround(sums[1] / area)), int(std::lround(sums[2] / area)));
}

QImage Noise(QSize size, QImage::Format format = QImage::Format_RGB32)
{
    QImage image(size, QImage::Format_ARGB32);
    const bool alpha = QImage::toPixelFormat(format).alphaUsage() == QPixelFormat::UsesAlpha;
    quint32 state = 12345;
    for (int y = 0; y < size.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            state = state * 1664525u + 1013904223u;
            row[x] = qRgba(state >> 24, (state >> 16) & 0xFF, (state >> 8) & 0xFF, alpha ? (state & 0xFF) : 255);
        }
    }
    return image.convertToFormat(format);
}

// Sizes where the image's pixels fall whole, in halves and in awkward fractions into
// the picture's, shrunk and enlarged.
TEST(PictureScale, EachPixelIsTheAreaAverageOfTheImageUnderIt)
{
    const QSize cases[][2] = {
        {{8, 6}, {4, 3}}, {{9, 6}, {6, 4}}, {{97, 61}, {13, 7}}, {{5, 3}, {12, 11}}, {{7, 7}, {7, 7}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1×%2 to %3×%4").arg(c[0].width()).arg(c[0].height()).arg(c[1].width()).arg(c[1].height()).toStdString());
        const QImage image = Noise(c[0]);
        const QImage picture = PictureScale(c[0], c[1]).ScaleWhole(image);
        ASSERT_EQ(picture.size(), c[1]);
        for (int y = 0; y < c[1].height(); ++y) {
            for (int x = 0; x < c[1].width(); ++x) {
                const QRgb expected = AreaAverage(image, c[1], x, y);
                const QRgb got = picture.pixel(x, y);
                // The average is rounded once, from whole numbers: a half may go either way here.
                ASSERT_LE(std::abs(qRed(got) - qRed(expected)) + std::abs(qGreen(got) - qGreen(expected))
                              + std::abs(qBlue(got) - qBlue(expected)), 1)
                    << "at " << x << ", " << y;
            }
        }
    }
}

// A part made alone from the pixels under it is the same as in the whole picture,
// whatever the part, and the pixels a rectangle of the image reaches are all found.
TEST(PictureScale, APartIsItsPlaceInTheWhole)
{
    const QImage image = Noise({301, 203}, QImage::Format_ARGB32);
    const PictureScale scale(image.size(), {97, 53});
    const QImage whole = scale.ScaleWhole(image);
    for (const QRect part : {QRect(0, 0, 1, 1), QRect(10, 5, 20, 9), QRect(90, 40, 7, 13), QRect(0, 0, 97, 53)}) {
        const QRect under = scale.ImageRectUnder(part);
        EXPECT_EQ(scale.Scale(image.copy(under), under.topLeft(), part), whole.copy(part));
    }
    for (const QRect area : {QRect(0, 0, 1, 1), QRect(150, 100, 3, 2), QRect(299, 201, 2, 2)}) {
        const QRect over = scale.PictureRectOver(area);
        QImage changed = image;
        changed.setPixel(area.topLeft(), qRgba(1, 2, 3, 200));
        changed.setPixel(area.bottomRight(), qRgba(250, 2, 3, 100));
        const QImage picture = scale.ScaleWhole(changed);
        for (int y = 0; y < whole.height(); ++y) {
            for (int x = 0; x < whole.width(); ++x) {
                if (!over.contains(x, y)) {
                    ASSERT_EQ(picture.pixel(x, y), whole.pixel(x, y)) << "at " << x << ", " << y;
                }
            }
        }
    }
}

constexpr char kPlaceText[] = "Plage de l'Espiguette, août 2026 — Été";
// Glyphs that overhang their advances, the hook of ƒ to the left and j's tail below.
constexpr char kOverhangingText[] = "ƒjƒj ƒ";

struct RedrawCase {
    const char* name;
    QSize imageSize;
    QImage::Format format;
    QSize box;
    QString x, y, size;
    const char* text = kPlaceText;
};

void PrintTo(const RedrawCase& row, std::ostream* out)
{
    *out << row.name;
}

class PartialRedraw : public ::testing::TestWithParam<RedrawCase> {};

// The picture drawn from the clean one is the whole captioned image scaled, pixel for
// pixel: the text at each edge, partly outside, and at a size whose box spans many
// picture pixels of a 48-megapixel photograph, and glyphs that overhang their
// advances at a size where the overhang spans many image pixels, on an opaque image
// and on one with alpha.
TEST_P(PartialRedraw, EqualsTheWholeCaptionedImageScaled)
{
    const RedrawCase& c = GetParam();
    QImage image = Noise(c.imageSize, c.format);
    image.setDotsPerMeterX(DotsPerMeter(96));
    image.setDotsPerMeterY(DotsPerMeter(96));
    const std::string text = c.text;
    const OverlayFields fields{c.x, c.y, c.size, MakeColorRef(255, 40, 0)};
    const QImage clean = ScaleToFit(image, c.box);

    const QImage drawn = DrawPreview(image, clean, text, fields);

    const QImage whole = ScaleToFit(CaptionPairImage(image, text, fields), c.box);
    ASSERT_EQ(drawn.size(), whole.size());
    EXPECT_NE(drawn, clean);
    EXPECT_EQ(drawn, whole);
}

const QSize k48Megapixels(8000, 6000);

INSTANTIATE_TEST_SUITE_P(
    Places, PartialRedraw,
    ::testing::Values(
        RedrawCase{"TopLeft", k48Megapixels, QImage::Format_RGB32, {777, 555}, "0", "0", "40"},
        RedrawCase{"RightEdge", k48Megapixels, QImage::Format_RGB32, {777, 555}, "7700", "300", "40"},
        RedrawCase{"BottomEdge", k48Megapixels, QImage::Format_RGB32, {777, 555}, "100", "5960", "40"},
        RedrawCase{"PartlyOutside", k48Megapixels, QImage::Format_RGB32, {777, 555}, "-300", "-20", "40"},
        RedrawCase{"LargeText", k48Megapixels, QImage::Format_RGB32, {800, 600}, "1001", "2003", "300"},
        RedrawCase{"Alpha", {1001, 703}, QImage::Format_ARGB32, {333, 222}, "13", "17", "20"},
        RedrawCase{"Alpha16", {1001, 703}, QImage::Format_RGBA64, {333, 222}, "600", "650", "20"},
        RedrawCase{"Enlarged", {120, 60}, QImage::Format_RGB32, {777, 555}, "3", "4", "8"},
        RedrawCase{"OverhangingGlyphs", {4000, 3000}, QImage::Format_RGB32, {800, 600}, "900", "400", "600",
                   kOverhangingText},
        RedrawCase{"OverhangingGlyphsAlpha", {4000, 3000}, QImage::Format_ARGB32, {800, 600}, "900", "400", "600",
                   kOverhangingText}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

struct StandInCase {
    const char* name;
    int dpi;
    QString x, y, size;
};

void PrintTo(const StandInCase& row, std::ostream* out)
{
    *out << row.name;
}

class StandIn : public ::testing::TestWithParam<StandInCase> {};

// The text drawn straight onto the clean picture covers, within a pixel or two, the
// picture pixels the exact picture's text covers: its place and size follow the
// picture's scale and the image's resolution (ScaleToFit gives the clean picture).
TEST_P(StandIn, CoversWhatTheExactPictureCovers)
{
    const StandInCase& c = GetParam();
    QImage image(3000, 2000, QImage::Format_RGB32);
    image.fill(Qt::black);
    image.setDotsPerMeterX(DotsPerMeter(c.dpi));
    image.setDotsPerMeterY(DotsPerMeter(c.dpi));
    const std::string text = "Plage de l'Espiguette";
    const OverlayFields fields{c.x, c.y, c.size, MakeColorRef(255, 255, 255)};
    const QImage clean = ScaleToFit(image, {800, 600});

    const QRect standIn = ChangedPixels(clean, CaptionPicture(clean, image.size(), text, fields));
    const QRect exact = ChangedPixels(clean, DrawPreview(image, clean, text, fields));

    ASSERT_FALSE(exact.isEmpty());
    // Advances rounded to whole pixels at the picture's small size make a line a few
    // hundredths shorter or longer.
    const double along = 2 + 0.03 * exact.width();
    const struct {
        int got, expected;
        double within;
    } edges[] = {{standIn.left(), exact.left(), 2}, {standIn.top(), exact.top(), 2},
                 {standIn.right(), exact.right(), along}, {standIn.bottom(), exact.bottom(), 2}};
    for (const auto& edge : edges) {
        EXPECT_NEAR(edge.got, edge.expected, edge.within)
            << "stand-in " << standIn.x() << ", " << standIn.y() << " " << standIn.width() << "×" << standIn.height()
            << "; exact " << exact.x() << ", " << exact.y() << " " << exact.width() << "×" << exact.height();
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, StandIn,
                         ::testing::Values(StandInCase{"Small", 96, "100", "200", "12"},
                                           StandInCase{"Large", 96, "400", "500", "300"},
                                           StandInCase{"At300Dpi", 300, "1200", "900", "40"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
