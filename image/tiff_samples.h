#pragma once

#include "image/tiff_layout.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// How a TIFF file's stored samples become the channel levels of the decoded image:
// 0-255 where it decodes to 8 bits a channel, 0-65535 where it decodes to 16.
//
// The rule, as ImageMagick maps samples to its 16-bit levels (then rounded to 8
// bits where the output has 8):
// - an unsigned sample of n bits, v: round(v × max ÷ (2^n − 1)); at 32 bits,
//   v ÷ 65537 rounded down, as ImageMagick scales 32-bit samples;
// - a signed sample: first offset by 2^(n−1), so that the most negative value is
//   black and the largest white (ImageMagick does so at 16 bits; at 8 and 32 bits
//   it reads the bits as unsigned, which puts −1 above 127);
// - a floating-point sample (16, 32 or 64 bits), v: round(v × max), 0 below 0 or
//   for NaN, max above 1: the nominal range of floating-point samples is 0 to 1;
// - a MinIsWhite grey sample is inverted once scaled;
// - a palette index is kept as it is, to be looked up.
class SampleLevels {
public:
    // Levels for the samples in `layout`'s colour (`colour` true) or other places.
    SampleLevels(const TiffLayout& layout, bool colour);

    // The levels of `count` samples of a decoded row: samples first, first +
    // stride, first + 2 × stride... (packed most significant bit first at sizes
    // other than 8, 16, 24, 32 and 64 bits, in the machine's byte order at those),
    // written to levels[0], levels[levelStride]...
    void Read(const std::uint8_t* row, std::size_t first, std::size_t count, std::size_t stride,
              std::uint16_t* levels, std::size_t levelStride) const;

private:
    std::uint16_t Level(std::uint64_t raw) const;

    TiffNumbers numbers_;
    std::uint16_t bits_;
    std::uint32_t max_;
    bool inverted_;
    // For integers of up to 16 bits, the level of each stored value.
    std::vector<std::uint16_t> table_;
};
