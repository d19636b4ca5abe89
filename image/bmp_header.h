#pragma once

#include <QByteArray>

#include <array>
#include <cstdint>
#include <optional>

// What a BMP file's headers say, read from its first bytes: Windows' info headers
// (40 bytes and the larger V2 to V5 ones) and OS/2's (12 and 64 bytes).
struct BmpHeader {
    std::uint32_t pixelsOffset = 0;
    std::uint32_t infoSize = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;   // negative when rows are stored top to bottom
    std::uint16_t bitCount = 0;
    std::uint32_t compression = 0;
    // Red, green, blue and alpha, when the pixels are bit fields; alpha 0 where
    // the file has none. A 16-bit file without bit fields stores 5-5-5.
    std::optional<std::array<std::uint32_t, 4>> masks;
    std::int32_t dotsPerMeterX = 0; // 0 where the file records none
    std::int32_t dotsPerMeterY = 0;

    static constexpr std::uint32_t kUncompressed = 0;
    static constexpr std::uint32_t kRle8 = 1;
    static constexpr std::uint32_t kRle4 = 2;

    // OS/2 1.x's 12 bytes, or 2.x's 16 to 64 (64 in full).
    bool Os2() const { return infoSize < 40 || infoSize == 64; }
    std::int64_t Rows() const { return height < 0 ? -std::int64_t{height} : height; }
    // Stored rows are padded to 32 bits.
    std::int64_t RowBytes() const { return (std::int64_t{width} * bitCount + 31) / 32 * 4; }
};

// Nothing when `fileStart` (the file's first bytes, up to a 40-byte info header
// and four masks) is not the start of a BMP file or is too short for the headers
// it announces.
std::optional<BmpHeader> ParseBmpHeader(const QByteArray& fileStart);
