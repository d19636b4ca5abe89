/*
 * Converts between QColor and ColorRef channel by channel; alpha is dropped.
 */
#include "app/color_ref.h"

ColorRef ToColorRef(const QColor& color)
{
    return MakeColorRef(static_cast<std::uint8_t>(color.red()), static_cast<std::uint8_t>(color.green()),
                        static_cast<std::uint8_t>(color.blue()));
}

QColor FromColorRef(ColorRef color)
{
    // Red is the lowest byte: 0x0000FF gives pure red, fully opaque.
    return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                  static_cast<int>((color >> 16) & 0xFF));
}
