#pragma once

#include "metadata/file_bytes.h"

#include <cstdint>

inline constexpr std::uint8_t kJpegApp1 = 0xE1;
inline constexpr std::uint8_t kJpegApp2 = 0xE2;
inline constexpr std::uint8_t kJpegApp13 = 0xED;
inline constexpr std::uint8_t kJpegComment = 0xFE;

// Calls `visit(marker, segment)` for each segment of the JPEG file before its image
// data, `segment` being its bytes after the length, in the file's order. Markers
// that stand alone (the start of the image, TEM, the restarts) and fill bytes are
// stepped over; the walk ends at the first scan, at the end of the image, and where
// a length runs past the file, so a file cut anywhere is read safely.
template <typename Visit>
void ForEachJpegSegment(FileBytes file, Visit visit)
{
    constexpr std::uint8_t kStartOfScan = 0xDA, kEndOfImage = 0xD9;
    const auto standsAlone = [](std::uint8_t marker) {
        return marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7);
    };
    std::size_t at = 2;
    while (at + 4 <= file.size() && file[at] == 0xFF) {
        const std::uint8_t marker = file[at + 1];
        if (marker == 0xFF || standsAlone(marker)) {
            at += marker == 0xFF ? 1 : 2;
            continue;
        }
        if (marker == kStartOfScan || marker == kEndOfImage)
            return;
        const std::size_t length = BigEndian16(file, at + 2);
        if (length < 2 || at + 2 + length > file.size())
            return;
        visit(marker, file.subspan(at + 4, length - 2));
        at += 2 + length;
    }
}
