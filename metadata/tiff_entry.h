#pragma once

#include "metadata/file_bytes.h"

#include <QtEndian>

#include <cstdint>
#include <iterator>

// One entry of a TIFF directory, read in one place for the classic TIFF walker and
// the BigTIFF one: its tag, type and count, and its value field read as an offset.
// `Wide` is the width of the count and of the value field: 4 bytes in a classic
// TIFF, 8 in a BigTIFF. The caller has checked the entry's bytes are there.
template <typename Wide>
struct TiffEntry {
    std::uint16_t tag;
    std::uint16_t type;
    Wide count;
    Wide offset;
};

// The bytes of one value of each type; 0 for a type the file's kind of TIFF does not
// define, whose values a reader skips. Types 16 to 18 (8-byte integers and
// directory offsets) are BigTIFF's alone, so a classic TIFF's reader skips them.
template <typename Wide>
std::uint64_t TiffTypeBytes(std::uint16_t type)
{
    constexpr std::uint8_t kBytes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4, 0, 0, 8, 8, 8};
    constexpr std::size_t kClassicTypes = 14;
    constexpr std::size_t defined = sizeof(Wide) == 8 ? std::size(kBytes) : kClassicTypes;
    return type < defined ? kBytes[type] : 0;
}

template <typename Number>
Number ReadTiffNumber(FileBytes bytes, std::size_t at, bool little)
{
    return little ? qFromLittleEndian<Number>(bytes.data() + at) : qFromBigEndian<Number>(bytes.data() + at);
}

template <typename Wide>
TiffEntry<Wide> ReadTiffEntry(FileBytes bytes, std::size_t at, bool little)
{
    return {ReadTiffNumber<std::uint16_t>(bytes, at, little), ReadTiffNumber<std::uint16_t>(bytes, at + 2, little),
            ReadTiffNumber<Wide>(bytes, at + 4, little), ReadTiffNumber<Wide>(bytes, at + 4 + sizeof(Wide), little)};
}
