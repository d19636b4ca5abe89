/*
 * Checks how a pixel rectangle maps to a span of MCUs, how that span grows by one MCU on each
 * side, and how it maps back to pixels. Each table row runs through the three steps in turn, on a
 * 203 × 117 grid with its own MCU size. A separate test covers rectangles that touch no MCU.
 */
#include "jpeg/mcu_grid.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct SpanCase {
    const char* name;
    QSize mcu;
    QRect pixels;
    // Right and bottom are exclusive: pixel 15 with 16-pixel MCUs gives 0 to 1.
    McuSpan touched;
    McuSpan margin;
    // Clipped to the picture: in AtTheFarCorner, MCU columns 10 to 13 start at 160 and end at 203,
    // not 208, so the width is 43.
    QRect marginPixels;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// SpanCase.
void PrintTo(const SpanCase& c, std::ostream* out) { *out << c.name; }

// A picture of 203 × 117 pixels, whose last MCUs are part outside it.
const SpanCase kSpanCases[] = {
    {"OnePixelAtTheCorner", {16, 16}, {0, 0, 1, 1}, {0, 0, 1, 1}, {0, 0, 2, 2}, {0, 0, 32, 32}},
    {"LastPixelOfAnMcu", {16, 16}, {15, 15, 1, 1}, {0, 0, 1, 1}, {0, 0, 2, 2}, {0, 0, 32, 32}},
    {"FirstPixelOfTheNext", {16, 16}, {16, 16, 1, 1}, {1, 1, 2, 2}, {0, 0, 3, 3}, {0, 0, 48, 48}},
    {"AcrossTwoMcus", {16, 8}, {30, 20, 4, 10}, {1, 2, 3, 4}, {0, 1, 4, 5}, {0, 8, 64, 32}},
    {"AtTheFarCorner", {16, 16}, {190, 100, 13, 17}, {11, 6, 13, 8}, {10, 5, 13, 8}, {160, 80, 43, 37}},
    {"WiderThanThePicture", {8, 8}, {-5, -5, 500, 500}, {0, 0, 26, 15}, {0, 0, 26, 15}, {0, 0, 203, 117}},
    {"FourByOne", {32, 8}, {40, 60, 30, 3}, {1, 7, 3, 8}, {0, 6, 4, 9}, {0, 48, 128, 24}},
};

class McuSpans : public ::testing::TestWithParam<SpanCase> {};

TEST_P(McuSpans, CoverThePixelsWithAMarginOfOne)
{
    const SpanCase& c = GetParam();
    const McuGrid grid = GridOf(c.mcu, {203, 117});
    const McuSpan touched = McusTouching(grid, c.pixels);
    EXPECT_EQ((QRect(touched.left, touched.top, touched.right - touched.left, touched.bottom - touched.top)),
              (QRect(c.touched.left, c.touched.top, c.touched.right - c.touched.left, c.touched.bottom - c.touched.top)));
    // Starts from the computed span, so a wrong result above can fail the later checks too.
    const McuSpan margin = WithMargin(grid, touched);
    EXPECT_EQ((QRect(margin.left, margin.top, margin.right - margin.left, margin.bottom - margin.top)),
              (QRect(c.margin.left, c.margin.top, c.margin.right - c.margin.left, c.margin.bottom - c.margin.top)));
    EXPECT_EQ(PixelsOf(grid, margin), c.marginPixels);
}

// Row names become test names, so they must be unique and hold no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(Spans, McuSpans, ::testing::ValuesIn(kSpanCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(McuSpans, NothingOutsideThePicture)
{
    EXPECT_TRUE(McusTouching(GridOf({16, 16}, {203, 117}), QRect(300, 0, 10, 10)).IsEmpty());
    // A default QRect has zero width and height.
    EXPECT_TRUE(McusTouching(GridOf({16, 16}, {203, 117}), QRect()).IsEmpty());
}

} // namespace
