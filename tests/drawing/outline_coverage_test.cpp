// The outline worked out from the distance to the letters (OutlineCoverage): its
// coverage against the exact one on shapes whose distance is known, and against the
// outline Qt's stroker drew before, on letters.
#include "drawing/outline_coverage.h"
#include "drawing/text_font.h"
#include "image/decode_stop.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <numbers>
#include <optional>
#include <string>

namespace {

QImage Filled(const QPainterPath& shape, QSize size)
{
    QImage image(size, QImage::Format_Alpha8);
    image.fill(0);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(shape, Qt::black);
    return image;
}

// The outline as it was drawn before the distance gave it: the shape's edges
// stroked with a round-joined pen twice the outline's width, the shape filled
// under it, by Qt's stroker and rasteriser.
QImage Stroked(const QPainterPath& shape, QSize size, double width)
{
    QImage image = Filled(shape, size);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.strokePath(shape, QPen(Qt::black, 2 * width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    return image;
}

struct Closeness {
    int largest = 0;       // the largest difference, in levels of 255
    double withinOne = 1;  // the share of the pixels either touches that are within one level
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
            close += difference <= 1;
        }
    }
    if (touched > 0)
        closeness.withinOne = double(close) / touched;
    return closeness;
}

// A shape whose distance from any point is known exactly, and a path that follows
// it within a ten-thousandth of a pixel.
struct ExactShape {
    const char* name;
    std::function<double(QPointF)> distance;  // 0 inside
    std::function<QPainterPath()> path;
};

QPainterPath Disk(QPointF centre, double radius)
{
    QPolygonF polygon;
    constexpr int kCorners = 720;
    for (int i = 0; i < kCorners; ++i) {
        const double angle = 2 * std::numbers::pi * i / kCorners;
        polygon << centre + radius * QPointF(std::cos(angle), std::sin(angle));
    }
    QPainterPath path;
    path.addPolygon(polygon);
    path.closeSubpath();
    return path;
}

double DiskDistance(QPointF point, QPointF centre, double radius)
{
    return std::max(0.0, std::hypot(point.x() - centre.x(), point.y() - centre.y()) - radius);
}

// A square of side 2 × `half` about `centre`, turned by `angle`.
double SquareDistance(QPointF point, QPointF centre, double half, double angle)
{
    const QPointF d = point - centre;
    const double u = std::abs(d.x() * std::cos(angle) + d.y() * std::sin(angle)) - half;
    const double v = std::abs(-d.x() * std::sin(angle) + d.y() * std::cos(angle)) - half;
    return std::hypot(std::max(u, 0.0), std::max(v, 0.0));
}

QPainterPath Square(QPointF centre, double half, double angle)
{
    QPolygonF polygon;
    for (const QPointF corner : {QPointF(-1, -1), QPointF(1, -1), QPointF(1, 1), QPointF(-1, 1)}) {
        const QPointF c = half * corner;
        polygon << centre + QPointF(c.x() * std::cos(angle) - c.y() * std::sin(angle),
                                    c.x() * std::sin(angle) + c.y() * std::cos(angle));
    }
    QPainterPath path;
    path.addPolygon(polygon);
    path.closeSubpath();
    return path;
}

const QPointF kCentre(400.3, 400.7);

const ExactShape kShapes[] = {
    {"Disk", [](QPointF p) { return DiskDistance(p, kCentre, 10); }, [] { return Disk(kCentre, 10); }},
    {"TurnedSquare", [](QPointF p) { return SquareDistance(p, kCentre, 20, 0.3); },
     [] { return Square(kCentre, 20, 0.3); }},
    // Two shapes side by side: where the outline's edges meet between them, the
    // nearest edge changes from one to the other.
    {"TwoDisks",
     [](QPointF p) {
         return std::min(DiskDistance(p, kCentre - QPointF(30, 0), 8), DiskDistance(p, kCentre + QPointF(30, 4), 8));
     },
     [] { return Disk(kCentre - QPointF(30, 0), 8).united(Disk(kCentre + QPointF(30, 4), 8)); }},
};

// The exact share of a pixel within `width` of the shape, from 64 × 64 points in it.
int ExactCoverage(const ExactShape& shape, int x, int y, double width)
{
    constexpr int kSteps = 64;
    int inside = 0;
    for (int j = 0; j < kSteps; ++j) {
        for (int i = 0; i < kSteps; ++i)
            inside += shape.distance(QPointF(x + (i + 0.5) / kSteps, y + (j + 0.5) / kSteps)) <= width;
    }
    return static_cast<int>(std::lround(255.0 * inside / (kSteps * kSteps)));
}

QImage ExactOutline(const ExactShape& shape, QSize size, double width)
{
    QImage image(size, QImage::Format_Alpha8);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            const double centre = shape.distance(QPointF(x + 0.5, y + 0.5));
            image.scanLine(y)[x] = centre < width - 1 ? 255 : centre > width + 1 ? 0 : ExactCoverage(shape, x, y, width);
        }
    }
    return image;
}

struct ExactRow {
    ExactShape shape;
    double width;
};

void PrintTo(const ExactRow& row, std::ostream* out) { *out << row.shape.name << " " << row.width; }

class OutlineAgainstExact : public ::testing::TestWithParam<ExactRow> {};

// Within one level almost everywhere (the sampled oracle itself is within a level
// or two of the exact coverage), and within a few levels but for two kinds of
// pixel: about a corner of a thin outline, whose edge curves within the pixel,
// and where the edges of two shapes' outlines meet in a point (9 and 25 levels
// measured). Qt's stroker is off by up to 141 levels here (strokerLargest).
TEST_P(OutlineAgainstExact, IsTheExactCoverage)
{
    const ExactRow& row = GetParam();
    const QSize size(800, 800);
    const QPainterPath path = row.shape.path();
    const std::optional<QImage> coverage = OutlineCoverage(Filled(path, size), path, row.width);
    ASSERT_TRUE(coverage);
    const QImage exact = ExactOutline(row.shape, size, row.width);
    const Closeness ours = Compare(exact, *coverage);
    const Closeness stroker = Compare(exact, Stroked(path, size, row.width));
    RecordProperty("largest", ours.largest);
    RecordProperty("withinOne", std::to_string(ours.withinOne));
    RecordProperty("strokerLargest", stroker.largest);
    RecordProperty("strokerWithinOne", std::to_string(stroker.withinOne));
    EXPECT_LE(ours.largest, 32);
    EXPECT_GE(ours.withinOne, 0.97);
}

std::vector<ExactRow> ExactRows()
{
    std::vector<ExactRow> rows;
    for (const ExactShape& shape : kShapes) {
        for (const double width : {3.0, 10.0, 50.0, 300.0})
            rows.push_back({shape, width});
    }
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Shapes, OutlineAgainstExact, ::testing::ValuesIn(ExactRows()), [](const auto& info) {
    return std::string(info.param.shape.name) + std::to_string(static_cast<int>(info.param.width)) + "Pixels";
});

// Letters with straight stems, diagonals, curves, sharp and round corners, dots
// and holes, at a size where each spans many pixels, with room for the outline.
QPainterPath Letters(double width)
{
    QPainterPath path;
    path.addText(QPointF(width + 8, width + 60), *TextFont({.textSize = 48}, QImage(), {}), QStringLiteral("Wég&o%Aj"));
    return path;
}

struct StrokedRow {
    const char* name;
    double width;
    int largest;       // at most this many levels apart anywhere
    double withinOne;  // at least this share of the pixels within one level
};

void PrintTo(const StrokedRow& row, std::ostream* out) { *out << row.name; }

class OutlineAgainstStroker : public ::testing::TestWithParam<StrokedRow> {};

// How close the outline is to the one Qt's stroker drew before, on letters. The
// stroker's own curves are off the exact outline by up to a third of a pixel (tens
// of levels: see OutlineAgainstExact's strokerLargest), so the two cannot agree to
// one level everywhere; they do on all but the edges' few percent of pixels, ever
// more so as the outline widens. Up to 10 pixels the drawing keeps the stroker
// (text_drawing.cpp), whose pixels stay exactly today's.
TEST_P(OutlineAgainstStroker, IsTheStrokedOutlineButForItsEdges)
{
    const StrokedRow& row = GetParam();
    const QPainterPath letters = Letters(row.width);
    const QRectF bounds = letters.boundingRect();
    const QSize size(static_cast<int>(bounds.right() + row.width + 8), static_cast<int>(bounds.bottom() + row.width + 8));
    const std::optional<QImage> coverage = OutlineCoverage(Filled(letters, size), letters, row.width);
    ASSERT_TRUE(coverage);
    const Closeness closeness = Compare(Stroked(letters, size, row.width), *coverage);
    RecordProperty("largest", closeness.largest);
    RecordProperty("withinOne", std::to_string(closeness.withinOne));
    EXPECT_LE(closeness.largest, row.largest);
    EXPECT_GE(closeness.withinOne, row.withinOne);
}

INSTANTIATE_TEST_SUITE_P(Widths, OutlineAgainstStroker,
                         ::testing::Values(StrokedRow{"OnePixel", 1, 130, 0.78}, StrokedRow{"ThreePixels", 3, 130, 0.86},
                                           StrokedRow{"TenPixels", 10, 130, 0.95},
                                           StrokedRow{"FiftyPixels", 50, 160, 0.98}),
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
