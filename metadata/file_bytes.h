#pragma once

#include <QtEndian>

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Small readers of a file's bytes for the format walkers: each checks the bytes are
// there before it reads them, so a file cut anywhere is read safely.
using FileBytes = std::span<const std::uint8_t>;

inline bool StartsWith(FileBytes bytes, std::string_view start)
{
    return bytes.size() >= start.size()
        && std::equal(start.begin(), start.end(), bytes.begin(),
                      [](char expected, std::uint8_t byte) { return static_cast<std::uint8_t>(expected) == byte; });
}

// The bytes from `at` on, or none where `at` is past the end.
inline FileBytes From(FileBytes bytes, std::size_t at)
{
    return bytes.subspan(std::min(at, bytes.size()));
}

inline std::uint32_t BigEndian32(FileBytes bytes, std::size_t at)
{
    return qFromBigEndian<std::uint32_t>(bytes.data() + at);
}

inline std::uint16_t BigEndian16(FileBytes bytes, std::size_t at)
{
    return qFromBigEndian<std::uint16_t>(bytes.data() + at);
}

inline std::uint32_t LittleEndian32(FileBytes bytes, std::size_t at)
{
    return qFromLittleEndian<std::uint32_t>(bytes.data() + at);
}

inline std::vector<std::uint8_t> ToVector(FileBytes bytes)
{
    return {bytes.begin(), bytes.end()};
}

inline std::string ToString(FileBytes bytes)
{
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}
