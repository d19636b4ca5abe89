/*
 * Softens an 8-bit alpha mask in place by running a box blur along its rows, then its columns,
 * three times over, which comes close to a Gaussian. One scratch line serves all the passes.
 */
#include "drawing/alpha_blur.h"

#include <cstdint>
#include <vector>

namespace {

// One box blur of `count` samples `stride` bytes apart: each becomes the mean of
// the 2 × radius + 1 samples around it, kept as a running sum.
void BoxBlurLine(std::uint8_t* samples, int count, std::ptrdiff_t stride, int radius, std::vector<std::uint8_t>& line)
{
    // The samples are overwritten as the window moves, yet their old values must still leave the
    // sum, hence the copy.
    line.assign(static_cast<std::size_t>(count), 0);
    for (int i = 0; i < count; ++i)
        line[static_cast<std::size_t>(i)] = samples[i * stride];
    const int width = 2 * radius + 1;
    int sum = 0;
    for (int i = 0; i < radius && i < count; ++i)
        sum += line[static_cast<std::size_t>(i)];
    for (int i = 0; i < count; ++i) {
        const int entering = i + radius;
        const int leaving = i - radius - 1;
        if (entering < count)
            sum += line[static_cast<std::size_t>(entering)];
        if (leaving >= 0)
            sum -= line[static_cast<std::size_t>(leaving)];
        // Samples beyond the ends count as 0 but the divisor stays whole, so edges fade. Radius 1
        // turns 0, 255, 0 into 85, 85, 85.
        samples[i * stride] = static_cast<std::uint8_t>((sum + width / 2) / width);
    }
}

} // namespace

void BlurAlpha(QImage& mask, int radius)
{
    if (radius <= 0 || mask.format() != QImage::Format_Alpha8)
        return;
    std::vector<std::uint8_t> line;
    const std::ptrdiff_t rowBytes = mask.bytesPerLine();
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < mask.height(); ++y)
            BoxBlurLine(mask.scanLine(y), mask.width(), 1, radius, line);
        std::uint8_t* const top = mask.bits();
        for (int x = 0; x < mask.width(); ++x)
            BoxBlurLine(top + x, mask.height(), rowBytes, radius, line);
    }
}
