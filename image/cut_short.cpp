#include "image/cut_short.h"

#include <QtEndian>

#include <cstdint>
#include <string_view>

namespace {

constexpr unsigned char kMarker = 0xFF;
constexpr unsigned char kStartOfScan = 0xDA;

} // namespace

// The end marker is looked for after the headers of the first scan: the headers
// may hold a thumbnail, end marker and all, and the compressed data cannot hold
// one, as a 0xFF byte there is always followed by 0x00 or a restart marker.
bool JpegEndsEarly(std::span<const uchar> jpeg)
{
    const std::string_view bytes(reinterpret_cast<const char*>(jpeg.data()), jpeg.size());
    std::size_t at = 2; // past the start-of-image marker
    while (at + 4 <= bytes.size()) {
        if (static_cast<unsigned char>(bytes[at]) != kMarker)
            return false; // not a layout we judge
        const auto marker = static_cast<unsigned char>(bytes[at + 1]);
        if (marker == kMarker) {
            ++at; // fill byte
            continue;
        }
        const std::size_t length = qFromBigEndian<quint16>(bytes.data() + at + 2);
        at += 2 + length;
        if (marker == kStartOfScan)
            return bytes.find("\xFF\xD9", at) == std::string_view::npos;
    }
    return true;
}
