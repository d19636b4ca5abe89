#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

// PNG row filters. The first five are PNG's own filter types, with their numbers;
// Adaptive picks one of them per row.
enum class PngFilter : std::uint8_t {
    None = 0,
    Sub = 1,
    Up = 2,
    Average = 3,
    Paeth = 4,
    // Per row, the filter whose output has the smallest sum of absolute values
    // (bytes read as signed), the heuristic the PNG authors recommend.
    Adaptive = 5,
};

// Filters rows of `rowBytes` bytes holding pixels of `bytesPerPixel` bytes.
class PngRowFilter {
public:
    PngRowFilter(PngFilter filter, std::size_t rowBytes, std::size_t bytesPerPixel);

    // Writes 1 + rowBytes bytes to `out`: the filter type, then `row` filtered
    // against `above`, the unfiltered row before it (all zeros for the first row).
    void Filter(const std::uint8_t* row, const std::uint8_t* above, std::uint8_t* out);

private:
    PngFilter filter_;
    std::size_t rowBytes_;
    std::size_t bytesPerPixel_;
    // Adaptive only: one candidate row per PNG filter type, 5 × rowBytes bytes.
    std::unique_ptr<std::uint8_t[]> candidates_;
};
