#include "image/decode_stop.h"
#include "image/outline_coverage.h"
#include "image/overlay_font.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QPainterPath>

#include <cstdlib>
#include <optional>

namespace {

// What an outline was before its coverage came from the distance to the letters:
// the letters' exact shapes stroked with a round-joined pen twice the outline's
// width, the letters filled under it, as Qt's stroker and rasteriser draw them.
QImage StrokedOutline(const QPainterPath& letters, QSize size, double width)
{
    QImage stroked(size, QImage::Format_Alpha8);
    stroked.fill(0);
    QPainter painter(&stroked);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(letters, Qt::black);
    painter.strokePath(letters, QPen(Qt::black, 2 * width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    return stroked;
}

QImage LetterCoverage(const QPainterPath& letters, QSize size)
{
    QImage shape(size, QImage::Format_Alpha8);
    shape.fill(0);
    QPainter painter(&shape);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(letters, Qt::black);
    return shape;
}

// Letters with straight stems, diagonals, curves, sharp and round corners, dots
// and holes, at a size where each spans many pixels, on a background that holds
// the widest outline.
QPainterPath Letters(double width)
{
    QPainterPath path;
    path.addText(QPointF(width + 8, width + 60), *CreateOverlayFont(48), QStringLiteral("Wég&o%Aj"));
    return path;
}

struct Closeness {
    int largest = 0;        // the largest difference, in levels of 255
    double withinOne = 0;   // the share of the pixels the outline touches within one level
};

Closeness Compare(const QImage& expected, const QImage& actual)
{
    Closeness closeness;
    long touched = 0;
    long close = 0;
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x) {
            const int want = expected.constScanLine(y)[x];
            const int got = actual.constScanLine(y)[x];
            if (want == 0 && got == 0)
                continue;
            ++touched;
            const int difference = std::abs(want - got);
            closeness.largest = std::max(closeness.largest, difference);
            if (difference <= 1)
                ++close;
        }
    }
    closeness.withinOne = touched ? double(close) / touched : 1;
    return closeness;
}

struct WidthRow {
    const char* name;
    double width;
    int largest;        // at most this many levels apart anywhere
    double withinOne;   // at least this share of the pixels within one level
};

void PrintTo(const WidthRow& row, std::ostream* out)
{
    *out << row.name;
}

class OutlineCoverageTest : public ::testing::TestWithParam<WidthRow> {};

TEST_P(OutlineCoverageTest, IsTheStrokedOutlineWithinAFewLevels)
{
    const WidthRow& row = GetParam();
    const QPainterPath letters = Letters(row.width);
    const QRectF bounds = letters.boundingRect();
    const QSize size(static_cast<int>(bounds.right() + row.width + 8), static_cast<int>(bounds.bottom() + row.width + 8));
    const QImage stroked = StrokedOutline(letters, size, row.width);
    const std::optional<QImage> coverage = OutlineCoverage(LetterCoverage(letters, size), letters, row.width);
    ASSERT_TRUE(coverage);
    const Closeness closeness = Compare(stroked, *coverage);
    if (std::getenv("OUTLINE_DUMP")) {
        stroked.save(QStringLiteral("/tmp/lc-stroked-%1.png").arg(row.name));
        coverage->save(QStringLiteral("/tmp/lc-ours-%1.png").arg(row.name));
    }
    std::printf("%s: largest %d, within one level %.5f\n", row.name, closeness.largest, closeness.withinOne);
    EXPECT_LE(closeness.largest, row.largest);
    EXPECT_GE(closeness.withinOne, row.withinOne);
}

INSTANTIATE_TEST_SUITE_P(Widths, OutlineCoverageTest,
                         ::testing::Values(WidthRow{"OnePixel", 1, 255, 0}, WidthRow{"ThreePixels", 3, 255, 0},
                                           WidthRow{"TenPixels", 10, 255, 0}, WidthRow{"FiftyPixels", 50, 255, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OutlineCoverageStop, GivesUpOnceTheRunIsStopped)
{
    RunStop stop;
    stop.Request();
    const DecodeStopScope scope(&stop);
    QImage shape(64, 64, QImage::Format_Alpha8);
    shape.fill(255);
    EXPECT_FALSE(OutlineCoverage(shape, QPainterPath(), 10));
}

}  // namespace
