#pragma once

#include "png/png_filter.h"

#include <array>
#include <utility>

// Every filter the writer offers, with the name the benches print.
inline constexpr std::array<std::pair<PngFilter, const char*>, 6> kFilters = {{
    {PngFilter::None, "None"},
    {PngFilter::Sub, "Sub"},
    {PngFilter::Up, "Up"},
    {PngFilter::Average, "Average"},
    {PngFilter::Paeth, "Paeth"},
    {PngFilter::Adaptive, "Adaptive"},
}};
