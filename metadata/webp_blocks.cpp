/*
 * Walks a WebP's RIFF chunks once, in file order, copying out the EXIF, XMP and ICC profile; the
 * first non-empty chunk of each kind wins.
 */
#include "metadata/file_bytes.h"
#include "metadata/format_blocks.h"

using namespace std::string_view_literals;

namespace {

constexpr std::size_t kRiffHeaderBytes = 12;  // "RIFF", the size, "WEBP"
// Some writers put JPEG's APP1 header before the TIFF structure.
constexpr std::string_view kExifHeader = "Exif\0"sv;
// One more than kExifHeader's five: the sixth byte is dropped without being compared.
constexpr std::size_t kExifHeaderBytes = 6;

} // namespace

void ReadWebpBlocks(FileBytes file, PhotoMetadata& metadata)
{
    metadata.colourRead = true;
    std::size_t at = kRiffHeaderBytes;
    while (at + 8 <= file.size()) {
        const std::size_t length = LittleEndian32(file, at + 4);
        // The loop's condition keeps this subtraction from wrapping. A chunk claiming more bytes
        // than remain ends the walk, and blocks already taken stay.
        if (length > file.size() - at - 8)
            break;
        const FileBytes data = file.subspan(at + 8, length);
        if (StartsWith(From(file, at), "EXIF"sv) && metadata.exif.empty())
            metadata.exif = ToVector(StartsWith(data, kExifHeader) ? From(data, kExifHeaderBytes) : data);
        else if (StartsWith(From(file, at), "XMP "sv) && metadata.xmp.empty())
            metadata.xmp = ToString(data);
        else if (StartsWith(From(file, at), "ICCP"sv) && metadata.iccProfile.empty())
            metadata.iccProfile = ToVector(data);
        // Chunks are padded to an even length.
        at += 8 + length + (length & 1);
    }
}
