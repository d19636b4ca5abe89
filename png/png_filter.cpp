/*
 * Turns a raw pixel row into PNG's filtered form: a type byte, then each byte's difference from a
 * prediction made from its neighbours. A fixed filter writes straight to the output; the adaptive
 * one runs all five into candidates_ and copies out the winner. No row is remembered between
 * calls, so the caller passes the row above each time, still unfiltered.
 */
#include "png/png_filter.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr int kFilterTypes = 5;

// Each loop below reads only unfiltered bytes, so iterations are independent and
// the compiler vectorises them; the first pixel, which has no left neighbour, is
// handled apart to keep that condition out of the loop.

void FilterSub(const std::uint8_t* row, std::size_t n, std::size_t bpp, std::uint8_t* out)
{
    // Needs n to be at least bpp.
    std::memcpy(out, row, bpp);
    // Differences wrap modulo 256: 5 after 250 is stored as 11, and a decoder's 250 + 11 wraps
    // back to 5.
    for (std::size_t i = bpp; i < n; ++i)
        out[i] = static_cast<std::uint8_t>(row[i] - row[i - bpp]);
}

void FilterUp(const std::uint8_t* row, const std::uint8_t* above, std::size_t n, std::uint8_t* out)
{
    for (std::size_t i = 0; i < n; ++i)
        out[i] = static_cast<std::uint8_t>(row[i] - above[i]);
}

void FilterAverage(const std::uint8_t* row, const std::uint8_t* above, std::size_t n,
                   std::size_t bpp, std::uint8_t* out)
{
    for (std::size_t i = 0; i < bpp; ++i)
        out[i] = static_cast<std::uint8_t>(row[i] - (above[i] >> 1));
    // The sum is an int, so it keeps its ninth bit: 255 and 253 average to 254, not 126.
    for (std::size_t i = bpp; i < n; ++i)
        out[i] = static_cast<std::uint8_t>(row[i] - ((row[i - bpp] + above[i]) >> 1));
}

// Picks the neighbour nearest to the estimate left + up - upLeft; the three distances are measured
// from it, simplified. Left 10, up 20 and upLeft 12 estimate 18, at distances 8, 2 and 6, so up
// wins.
std::uint8_t PaethPredictor(int left, int up, int upLeft)
{
    const int toLeft = std::abs(up - upLeft);
    const int toUp = std::abs(left - upLeft);
    const int toUpLeft = std::abs(left + up - 2 * upLeft);
    // Ties go to left, then up, then upLeft. A decoder repeats this choice, so another order would
    // corrupt pixels.
    if (toLeft <= toUp && toLeft <= toUpLeft)
        return static_cast<std::uint8_t>(left);
    return static_cast<std::uint8_t>(toUp <= toUpLeft ? up : upLeft);
}

void FilterPaeth(const std::uint8_t* row, const std::uint8_t* above, std::size_t n,
                 std::size_t bpp, std::uint8_t* out)
{
    // With no left neighbour the predictor always picks the byte above.
    FilterUp(row, above, bpp, out);
    for (std::size_t i = bpp; i < n; ++i)
        out[i] = static_cast<std::uint8_t>(
            row[i] - PaethPredictor(row[i - bpp], above[i], above[i - bpp]));
}

void FilterAs(PngFilter filter, const std::uint8_t* row, const std::uint8_t* above,
              std::size_t n, std::size_t bpp, std::uint8_t* out)
{
    switch (filter) {
    case PngFilter::None: std::memcpy(out, row, n); return;
    case PngFilter::Sub: FilterSub(row, n, bpp, out); return;
    case PngFilter::Up: FilterUp(row, above, n, out); return;
    case PngFilter::Average: FilterAverage(row, above, n, bpp, out); return;
    case PngFilter::Paeth: FilterPaeth(row, above, n, bpp, out); return;
    case PngFilter::Adaptive: break;
    }
}

// A byte of 255 counts as 1 and 128 as 128, so small differences either way score low.
std::uint64_t SumOfAbsoluteValues(const std::uint8_t* bytes, std::size_t n)
{
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < n; ++i)
        sum += static_cast<std::uint64_t>(std::abs(static_cast<std::int8_t>(bytes[i])));
    return sum;
}

} // namespace

PngRowFilter::PngRowFilter(PngFilter filter, std::size_t rowBytes, std::size_t bytesPerPixel)
    : filter_(filter), rowBytes_(rowBytes), bytesPerPixel_(bytesPerPixel)
{
    if (filter_ == PngFilter::Adaptive)
        candidates_ = std::make_unique_for_overwrite<std::uint8_t[]>(kFilterTypes * rowBytes_);
}

void PngRowFilter::Filter(const std::uint8_t* row, const std::uint8_t* above, std::uint8_t* out)
{
    if (filter_ != PngFilter::Adaptive) {
        out[0] = static_cast<std::uint8_t>(filter_);
        FilterAs(filter_, row, above, rowBytes_, bytesPerPixel_, out + 1);
        return;
    }
    int best = 0;
    std::uint64_t bestSum = UINT64_MAX;
    for (int type = 0; type < kFilterTypes; ++type) {
        std::uint8_t* candidate = candidates_.get() + type * rowBytes_;
        FilterAs(static_cast<PngFilter>(type), row, above, rowBytes_, bytesPerPixel_, candidate);
        const std::uint64_t sum = SumOfAbsoluteValues(candidate, rowBytes_);
        // Strictly less, so a tie keeps the lower type: an all-zero row below another stays None.
        if (sum < bestSum) {
            bestSum = sum;
            best = type;
        }
    }
    out[0] = static_cast<std::uint8_t>(best);
    std::memcpy(out + 1, candidates_.get() + best * rowBytes_, rowBytes_);
}
