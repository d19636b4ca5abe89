// A caption of several lines: the anchor places the whole block and its lines
// align on the anchor's own side.
#include "support/printers.h"
#include "support/image_fixtures.h"

#include "glyphane/pair_preview.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

struct AnchorCase {
    const char* name;
    TextAnchor anchor;
    int column;  // 0 left, 1 centre, 2 right: where the lines align
    int row;     // 0 top, 1 middle, 2 bottom
};

const AnchorCase kAnchors[] = {
    {"TopLeft", TextAnchor::kTopLeft, 0, 0},       {"Top", TextAnchor::kTop, 1, 0},
    {"TopRight", TextAnchor::kTopRight, 2, 0},     {"Left", TextAnchor::kLeft, 0, 1},
    {"Center", TextAnchor::kCenter, 1, 1},         {"Right", TextAnchor::kRight, 2, 1},
    {"BottomLeft", TextAnchor::kBottomLeft, 0, 2}, {"Bottom", TextAnchor::kBottom, 1, 2},
    {"BottomRight", TextAnchor::kBottomRight, 2, 2},
};

void PrintTo(const AnchorCase& c, std::ostream* out) { *out << c.name; }

struct LookCase {
    const char* name;
    TextLook look;
};

const LookCase kLooks[] = {
    {"Plain", {}},
    {"Outlined", {.outlineWidth = 2, .outlineColor = MakeColorRef(255, 0, 0)}},
};

void PrintTo(const LookCase& c, std::ostream* out) { *out << c.name; }

// The ink of one line: its rows and columns, inclusive.
struct Ink {
    int top = -1, bottom = -1, left = -1, right = -1;
    double Centre() const { return (left + right) / 2.0; }
};

// The lines of ink on a black picture: bands of rows with ink, parted by rows with none.
std::vector<Ink> InkLines(const QImage& image)
{
    std::vector<Ink> lines;
    bool inLine = false;
    for (int y = 0; y < image.height(); ++y) {
        int left = -1, right = -1;
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != qRgb(0, 0, 0)) {
                left = left < 0 ? x : left;
                right = x;
            }
        }
        if (left < 0) {
            inLine = false;
            continue;
        }
        if (!inLine)
            lines.push_back({y, y, left, right});
        inLine = true;
        Ink& line = lines.back();
        line.bottom = y;
        line.left = std::min(line.left, left);
        line.right = std::max(line.right, right);
    }
    return lines;
}

class CaptionLinesTest : public ::testing::TestWithParam<std::tuple<AnchorCase, LookCase>> {};

TEST_P(CaptionLinesTest, EachLineAlignsOnTheAnchorsSide)
{
    const auto& [anchor, look] = GetParam();
    QImage image(500, 300, QImage::Format_RGB32);
    image.fill(Qt::black);
    image.setDotsPerMeterX(DotsPerMeter(96));
    image.setDotsPerMeterY(DotsPerMeter(96));
    OverlayFields fields{.posXText = "12", .posYText = "12", .textSizeText = "20", .look = look.look};
    fields.look.textColor = MakeColorRef(255, 255, 255);
    fields.look.anchor = anchor.anchor;
    // H has the same side bearings on both sides: the lines' ink lines up as their
    // advances do.
    const QImage drawn = CaptionPairImage(image, "HH\nHHHHHHHH", fields);
    const std::vector<Ink> lines = InkLines(drawn);
    ASSERT_EQ(lines.size(), 2u);
    const Ink& first = lines[0];
    const Ink& second = lines[1];
    ASSERT_GT(second.right - second.left, 3 * (first.right - first.left));
    const double lineHeight = CaptionLineHeight(image, fields);
    switch (anchor.column) {
    case 0:
        EXPECT_LE(std::abs(first.left - second.left), 1);
        EXPECT_NEAR(second.left, 12, 4);
        break;
    case 1:
        EXPECT_LE(std::abs(first.Centre() - second.Centre()), 1);
        EXPECT_NEAR(second.Centre(), 250 + 12, 2);
        break;
    default:
        EXPECT_LE(std::abs(first.right - second.right), 1);
        EXPECT_NEAR(second.right, 500 - 12, 4);
        break;
    }
    switch (anchor.row) {
    case 0:
        EXPECT_GE(first.top, 12);
        EXPECT_LE(first.top, 12 + lineHeight / 2);
        break;
    case 1:
        EXPECT_NEAR((first.top + second.bottom) / 2.0, 150 + 12, lineHeight / 2);
        break;
    default:
        EXPECT_LE(second.bottom, 300 - 12);
        EXPECT_GE(second.bottom, 300 - 12 - lineHeight / 2);
        break;
    }
    // The reach holds the whole block.
    const QRect reach = CaptionReach(image, "HH\nHHHHHHHH", fields);
    EXPECT_TRUE(reach.contains(QRect(QPoint(second.left, first.top), QPoint(second.right, second.bottom))));
}

INSTANTIATE_TEST_SUITE_P(Anchors, CaptionLinesTest, ::testing::Combine(::testing::ValuesIn(kAnchors), ::testing::ValuesIn(kLooks)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name;
                         });

} // namespace
