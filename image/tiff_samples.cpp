/*
 * Turns the stored samples of decoded TIFF rows into channel levels. The constructor works out the
 * level of every possible value once, when samples are integers of at most 16 bits. Read then
 * extracts each sample's bits and looks them up; with an empty table it computes each level on the
 * spot.
 */
#include "image/tiff_samples.h"

#include <QFloat16>

#include <bit>
#include <cmath>
#include <cstring>

namespace {

// Integers of up to this many bits are scaled through a table of every value.
constexpr std::uint16_t kTabledBits = 16;

// bits must be below 64, since a shift by the full width is undefined.
std::uint64_t Largest(std::uint16_t bits)
{
    return (std::uint64_t{1} << bits) - 1;
}

// A sample's bits as stored; `index` counts samples from the row's start.
std::uint64_t RawSample(const std::uint8_t* row, std::size_t index, std::uint16_t bits)
{
    switch (bits) {
    case 8:
        return row[index];
    // Copied with memcpy because the sample's address need not be aligned for its type.
    case 16: {
        std::uint16_t value;
        std::memcpy(&value, row + 2 * index, sizeof value);
        return value;
    }
    case 24: // libtiff gives 24-bit samples in the machine's order, little-endian here
        return std::uint64_t{row[3 * index]} | std::uint64_t{row[3 * index + 1]} << 8
            | std::uint64_t{row[3 * index + 2]} << 16;
    case 32: {
        std::uint32_t value;
        std::memcpy(&value, row + 4 * index, sizeof value);
        return value;
    }
    case 64: {
        std::uint64_t value;
        std::memcpy(&value, row + 8 * index, sizeof value);
        return value;
    }
    default: {
        // Packed: the sample spans at most five bytes, all of them within the row.
        const std::size_t bit = index * bits;
        const std::size_t lastBit = bit + bits - 1;
        std::uint64_t window = 0;
        for (std::size_t byte = bit / 8; byte <= lastBit / 8; ++byte)
            window = window << 8 | row[byte];
        // The shift drops the bits after the sample, the mask those before it. For 12-bit sample
        // 0, lastBit is 11, so bytes 0 and 1 are read and a shift by 4 discards the start of
        // sample 1.
        return (window >> (7 - lastBit % 8)) & Largest(bits);
    }
    }
}

double FloatSample(std::uint64_t raw, std::uint16_t bits)
{
    if (bits == 16) {
        return static_cast<float>(std::bit_cast<qfloat16>(static_cast<std::uint16_t>(raw)));
    }
    if (bits == 32) {
        const auto single = static_cast<std::uint32_t>(raw);
        float value;
        std::memcpy(&value, &single, sizeof value);
        return value;
    }
    double value;
    std::memcpy(&value, &raw, sizeof value);
    return value;
}

} // namespace

SampleLevels::SampleLevels(const TiffLayout& layout, bool colour)
    : numbers_(layout.numbers), bits_(layout.bits), max_(layout.deep() ? 65535 : 255),
      inverted_(colour && layout.whiteIsZero)
{
    // The table left empty is what tells Read to call Level for each sample.
    if (numbers_ == TiffNumbers::kFloat || bits_ > kTabledBits)
        return;
    table_.resize(std::size_t{1} << bits_);
    const bool index = colour && layout.colours == TiffColours::kPalette;
    for (std::size_t raw = 0; raw < table_.size(); ++raw)
        table_[raw] = index ? static_cast<std::uint16_t>(raw) : Level(raw);
}

std::uint16_t SampleLevels::Level(std::uint64_t raw) const
{
    std::uint64_t level = 0;
    if (numbers_ == TiffNumbers::kFloat) {
        const double value = FloatSample(raw, bits_);
        // The negated test sends NaN to 0, as NaN fails every comparison; testing for 1 before
        // rounding keeps infinity out of lround.
        level = !(value > 0) ? 0 : value >= 1 ? max_ : static_cast<std::uint64_t>(std::lround(value * max_));
    } else {
        // At 8 bits, -128 (0x80) becomes 0, -1 (0xFF) becomes 127 and 127 becomes 255.
        if (numbers_ == TiffNumbers::kSigned)
            raw ^= std::uint64_t{1} << (bits_ - 1); // two's complement, offset by half the range
        // Adding half the divisor rounds to nearest: 3-bit 4 with max_ 255 gives (1020 + 3) / 7 =
        // 146.
        level = bits_ == 32 ? raw / 65537 : (raw * max_ + Largest(bits_) / 2) / Largest(bits_);
    }
    return static_cast<std::uint16_t>(inverted_ ? max_ - level : level);
}

void SampleLevels::Read(const std::uint8_t* row, std::size_t first, std::size_t count, std::size_t stride,
                        std::uint16_t* levels, std::size_t levelStride) const
{
    if (!table_.empty()) {
        // Raw values here are below 2^bits_, the table's size, so the lookup stays in range.
        for (std::size_t i = 0; i < count; ++i)
            levels[i * levelStride] = table_[RawSample(row, first + i * stride, bits_)];
        return;
    }
    for (std::size_t i = 0; i < count; ++i)
        levels[i * levelStride] = Level(RawSample(row, first + i * stride, bits_));
}
