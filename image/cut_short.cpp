#include "image/cut_short.h"

#include "image/bmp_file.h"
#include "image/mapped_file.h"

#include <QtEndian>

#include <cstdint>
#include <string_view>

namespace {

constexpr unsigned char kMarker = 0xFF;
constexpr unsigned char kStartOfScan = 0xDA;

// libjpeg decodes a file that ends early as if its end marker had been there, and
// Qt passes on the warning only as a message. The end marker is looked for after
// the headers of the first scan: the headers may hold a thumbnail, end marker and
// all, and the compressed data cannot hold one, as a 0xFF byte there is always
// followed by 0x00 or a restart marker.
bool JpegEndsEarly(std::string_view bytes)
{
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

} // namespace

bool IsCutShort(QFile& file, const QByteArray& fileStart)
{
    if (fileStart.startsWith("BM"))
        return BmpPixelsCutShort(fileStart, file.size());
    if (!fileStart.startsWith("\xFF\xD8"))
        return false;
    const qint64 size = file.size();
    const MappedFile bytes = MapWholeFile(file);
    if (!bytes)
        return false;
    return JpegEndsEarly(std::string_view(reinterpret_cast<const char*>(bytes.get()), static_cast<std::size_t>(size)));
}
