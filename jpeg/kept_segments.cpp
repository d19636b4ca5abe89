/*
 * Chooses the segments a JPEG output carries, by filtering the source's list in place and then
 * adding to it. Segments are recognised by their marker and the signature their bytes begin with.
 */
#include "jpeg/kept_segments.h"

#include <exiv2/exiv2.hpp>

#include <algorithm>

namespace {

// The length is given because signatures may hold NUL bytes, at which a plain C string would end.
bool Starts(const JpegSegment& segment, int marker, const char* signature, qsizetype length)
{
    return segment.marker == marker && segment.bytes.startsWith(QByteArray(signature, length));
}

bool IsMpfIndex(const JpegSegment& segment)
{
    return Starts(segment, JPEG_APP0 + 2, "MPF\0", 4);
}

bool NeededByThePicture(const JpegSegment& segment)
{
    return Starts(segment, JPEG_APP0, "JFIF\0", 5) || Starts(segment, JPEG_APP0 + 2, "ICC_PROFILE\0", 12)
           || Starts(segment, JPEG_APP0 + 14, "Adobe", 5);
}

// EXIF's APP1 with the Orientation tag alone, written by exiv2.
JpegSegment OrientationAlone(int exifOrientation)
{
    Exiv2::ExifData exif;
    exif["Exif.Image.Orientation"] = static_cast<std::uint16_t>(exifOrientation);
    Exiv2::Blob tiff;
    Exiv2::ExifParser::encode(tiff, Exiv2::bigEndian, exif);
    // EXIF's signature is six bytes, both NULs included; the TIFF data follows at once.
    QByteArray bytes("Exif\0\0", 6);
    bytes.append(reinterpret_cast<const char*>(tiff.data()), static_cast<qsizetype>(tiff.size()));
    return {JPEG_APP0 + 1, bytes};
}

} // namespace

std::vector<JpegSegment> OutputSegments(std::vector<JpegSegment> source, bool keepMetadata, int exifOrientation,
                                        const QString& caption)
{
    std::erase_if(source, IsMpfIndex);
    // With the metadata kept, `exifOrientation` is not used: the source's own segments stay as
    // they are.
    if (!keepMetadata) {
        std::erase_if(source, [](const JpegSegment& segment) { return !NeededByThePicture(segment); });
        if (exifOrientation != 1) {
            // EXIF's place is first, after JFIF's where there is one.
            const auto afterJfif = std::find_if(source.begin(), source.end(),
                                                [](const JpegSegment& segment) { return segment.marker != JPEG_APP0; });
            // For orientation 6, JFIF and ICC become JFIF, EXIF, ICC; with no JFIF, the EXIF
            // segment goes first.
            source.insert(afterJfif, OrientationAlone(exifOrientation));
        }
    }
    if (!caption.isEmpty())
        source.push_back({JPEG_COM, caption.toUtf8()});
    return source;
}
