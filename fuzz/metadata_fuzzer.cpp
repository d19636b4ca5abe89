// The metadata of arbitrary bytes, read and made true for an output: each format's
// walk over its file, exiv2 on every block found. Nothing may be read outside the
// input, and what is kept must be whole again for exiv2.
#include "metadata/output_metadata.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The bytes as each format's walker would be given them.
    for (const char* format : {"JPEG", "PNG", "TIFF", "WebP", "GIF"}) {
        const PhotoMetadata source = ReadPhotoMetadata({data, size}, format);
        const OutputMetadata output = MetadataForOutput(source, QSize(480, 640));
        // An output's blocks are read again as a source's, from its eXIf and its XMP.
        PhotoMetadata again;
        again.exif = output.chunks.exif;
        again.xmp = output.chunks.xmp;
        again.iptc = output.chunks.iptc;
        if (MetadataForOutput(again, QSize(480, 640)).damagedLeftOut && !output.damagedLeftOut)
            std::abort();
    }
    return 0;
}
