#include "drawing/alpha_blur.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace {

// A mask as exact numbers, row by row.
using Exact = std::vector<std::vector<double>>;

// One box blur along a line, with nothing beyond its ends: each sample the mean of
// the 2 × radius + 1 around it, worked out sample by sample rather than as a
// running sum.
std::vector<double> ExactBox(const std::vector<double>& line, int radius)
{
    const int count = static_cast<int>(line.size());
    std::vector<double> blurred(line.size());
    for (int i = 0; i < count; ++i) {
        double sum = 0;
        for (int j = std::max(0, i - radius); j <= std::min(count - 1, i + radius); ++j)
            sum += line[static_cast<std::size_t>(j)];
        blurred[static_cast<std::size_t>(i)] = sum / (2 * radius + 1);
    }
    return blurred;
}

// Three box blurs across and then down, without rounding.
Exact ExactBlur(Exact mask, int radius)
{
    const std::size_t height = mask.size();
    const std::size_t width = mask.front().size();
    for (int pass = 0; pass < 3; ++pass) {
        for (std::vector<double>& row : mask)
            row = ExactBox(row, radius);
        for (std::size_t x = 0; x < width; ++x) {
            std::vector<double> column(height);
            for (std::size_t y = 0; y < height; ++y)
                column[y] = mask[y][x];
            column = ExactBox(column, radius);
            for (std::size_t y = 0; y < height; ++y)
                mask[y][x] = column[y];
        }
    }
    return mask;
}

struct BlurCase {
    const char* name;
    int width;
    int height;
    int radius;
    // The mask's alpha at each pixel, with room left around it for the blur's spread.
    std::function<int(int x, int y)> alpha;
};

void PrintTo(const BlurCase& row, std::ostream* out)
{
    *out << row.name;
}

const BlurCase kBlurs[] = {
    {"SmallSquare", 21, 21, 1, [](int x, int y) { return x >= 8 && x < 12 && y >= 8 && y < 12 ? 255 : 0; }},
    {"StripesOfTwoShades", 48, 40, 2,
     [](int x, int y) { return x >= 14 && x < 34 && y >= 12 && y < 28 ? ((x / 3 + y / 2) % 2 == 0 ? 255 : 60) : 0; }},
    // As the shadow of 100-point letters blurs: a radius of 5 over strokes wider than it.
    {"WideStrokes", 90, 60, 5,
     [](int x, int y) { return (x >= 20 && x < 34 && y >= 16 && y < 44) || (x >= 40 && x < 70 && y >= 24 && y < 31) ? 255 : 0; }},
};

class BlurTest : public ::testing::TestWithParam<BlurCase> {};

// Each pixel is the three box blurs' exact value rounded, give or take the rounding
// of each of the six passes; and the blur only spreads the alpha, so the mask
// holds as much of it as before.
TEST_P(BlurTest, IsThreeBoxBlursAndKeepsTheMasksAlpha)
{
    const BlurCase& row = GetParam();
    QImage mask(row.width, row.height, QImage::Format_Alpha8);
    Exact exact(static_cast<std::size_t>(row.height), std::vector<double>(static_cast<std::size_t>(row.width)));
    double before = 0;
    for (int y = 0; y < row.height; ++y) {
        for (int x = 0; x < row.width; ++x) {
            const int alpha = row.alpha(x, y);
            mask.scanLine(y)[x] = static_cast<uchar>(alpha);
            exact[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = alpha;
            before += alpha;
        }
    }
    BlurAlpha(mask, row.radius);
    exact = ExactBlur(exact, row.radius);
    double after = 0;
    for (int y = 0; y < row.height; ++y) {
        for (int x = 0; x < row.width; ++x) {
            const int blurred = mask.constScanLine(y)[x];
            ASSERT_NEAR(blurred, exact[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)], 1.5) << x << ", " << y;
            after += blurred;
        }
    }
    EXPECT_NEAR(after / before, 1, 0.005);
}

INSTANTIATE_TEST_SUITE_P(Masks, BlurTest, ::testing::ValuesIn(kBlurs),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
