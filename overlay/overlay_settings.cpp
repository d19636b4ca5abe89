#include "overlay/overlay_settings.h"

#include <cfloat>
#include <cmath>
#include <cwchar>
#include <locale.h>
#include <string>

namespace {

// The "C" locale, made once: strtod under the user's locale would read "12,5" as
// 12.5 under a French one, and the fields' numbers must not depend on it.
locale_t CLocale()
{
    static const locale_t locale = ::newlocale(LC_ALL_MASK, "C", locale_t{});
    return locale;
}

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
    const std::wstring wide = text.toStdWString();
    return NarrowToFloat(::wcstod_l(wide.c_str(), nullptr, CLocale()));
}

} // namespace

OverlaySettings ParseOverlaySettings(const QString& posXText, const QString& posYText,
                                     const QString& textSizeText, ColorRef textColor)
{
    return {ParseNumber(posXText), ParseNumber(posYText), ParseNumber(textSizeText), textColor};
}
