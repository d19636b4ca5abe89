/*
 * Runs a trial compression for each candidate filter: the sample's bands are filtered into one
 * contiguous buffer, compressed as a single raw deflate stream, and only the resulting size is
 * kept. Band positions depend on the height alone, so every filter is judged on the same rows.
 */
#include "png/filter_trial.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

// The rows of the sample's bands: the first row of each band and how many follow.
std::vector<std::pair<int, int>> SampleBands(int height)
{
    if (height <= kTrialBands * kTrialBandRows)
        return {{0, height}};
    std::vector<std::pair<int, int>> bands;
    // Widened to 64 bits because height times band can overflow an int. A height of 1000 starts
    // bands at 0, 125, 250 and so on to 875; above 256 rows, starts are at least 32 apart, so
    // bands never overlap.
    for (int band = 0; band < kTrialBands; ++band)
        bands.emplace_back(static_cast<int>(std::int64_t{height} * band / kTrialBands), kTrialBandRows);
    return bands;
}

// The sample's rows filtered with `filter`, each against the image's row above it.
std::vector<std::uint8_t> FilteredSample(const QImage& image, const PngPixelLayout& layout, PngFilter filter)
{
    // The extra byte is the filter type that PNG puts before each row.
    const std::size_t filteredRowBytes = 1 + layout.bytesPerPixel * static_cast<std::size_t>(image.width());
    std::vector<std::uint8_t> sample;
    for (const auto& [first, count] : SampleBands(image.height())) {
        const std::size_t at = sample.size();
        sample.resize(at + static_cast<std::size_t>(count) * filteredRowBytes);
        FilterPngRows(image, layout, filter, first, count, sample.data() + at);
    }
    return sample;
}

} // namespace

PngFilter FilterOfSmallestSample(const QImage& image, const PngPixelLayout& layout,
                                 std::span<const PngFilter> filters, libdeflate_compressor* compressor)
{
    // `filters` must not be empty.
    PngFilter best = filters.front();
    std::size_t bestSize = SIZE_MAX;
    for (const PngFilter filter : filters) {
        const std::vector<std::uint8_t> sample = FilteredSample(image, layout, filter);
        std::vector<std::uint8_t> compressed(libdeflate_deflate_compress_bound(compressor, sample.size()));
        const std::size_t size = libdeflate_deflate_compress(compressor, sample.data(), sample.size(),
                                                             compressed.data(), compressed.size());
        // libdeflate returns 0 when the output does not fit, which must not pass for the smallest
        // size.
        if (size != 0 && size < bestSize) {
            best = filter;
            bestSize = size;
        }
    }
    return best;
}
