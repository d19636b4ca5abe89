/*
 * Searches one ascending table from either end to step a zoom, and maps places on a scaled picture
 * back to image pixels.
 */
#include "app/zoom_ladder.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr std::array kLadder = {1.0 / 4, 1.0 / 3, 1.0 / 2, 2.0 / 3, 1.0, 2.0, 3.0, 4.0, 6.0, 8.0, 12.0, 16.0};

// A zoom reached by arithmetic, say from a fitted picture, counts as the step it
// rounds to within this.
constexpr qreal kSameZoom = 1e-6;

}  // namespace

qreal ZoomInFrom(qreal zoom)
{
    // The tolerance skips the step already reached: 0.9999999 goes to 2, not 1.
    const auto* next = std::find_if(kLadder.begin(), kLadder.end(), [&](qreal step) { return step > zoom + kSameZoom; });
    return next != kLadder.end() ? *next : zoom;
}

qreal ZoomOutFrom(qreal zoom, qreal fit)
{
    const auto below = std::find_if(kLadder.rbegin(), kLadder.rend(), [&](qreal step) { return step < zoom - kSameZoom; });
    if (below != kLadder.rend())
        return *below;
    return fit < zoom - kSameZoom ? fit : zoom;
}

QString ZoomText(qreal zoom)
{
    return QStringLiteral("%1 %").arg(std::lround(zoom * 100));
}

int ImagePixelAlong(qreal offset, int pictureLength, int imageLength)
{
    // Needs both lengths above 0. For 100 pixels shown over 400, offset 399 gives 99; offset 400
    // gives 100, clamped to 99.
    const qreal pixel = std::floor(offset * imageLength / pictureLength);
    return static_cast<int>(std::clamp<qreal>(pixel, 0, imageLength - 1));
}
