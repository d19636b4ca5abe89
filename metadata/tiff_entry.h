#pragma once

#include "metadata/file_bytes.h"

#include <QtEndian>

#include <cstdint>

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
