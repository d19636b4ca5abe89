#include "glyphane/overlay_settings.h"

#include "platform/c_locale_number.h"

#include <cfloat>
#include <cmath>

namespace {

// Rounds to the nearest float as IEEE arithmetic does, out-of-range values to
// infinity; a plain cast of such a double would be undefined behaviour.
float NarrowToFloat(double value)
{
    constexpr double kFirstOverflowing = double{FLT_MAX} + 0x1p103;  // FLT_MAX + half an ulp
    if (std::fabs(value) >= kFirstOverflowing)
        return std::signbit(value) ? -INFINITY : INFINITY;
    return static_cast<float>(value);
}

float ParseNumber(const QString& text)
{
    return NarrowToFloat(ParseCLocaleNumber(text));
}

} // namespace

OverlaySettings ParseOverlaySettings(const OverlayFields& fields)
{
    return {.posX = ParseNumber(fields.posXText),
            .posY = ParseNumber(fields.posYText),
            .textSize = ParseNumber(fields.textSizeText),
            .look = fields.look};
}
