#include "metadata/metadata_memory.h"

#include "metadata/file_bytes.h"
#include "metadata/photo_metadata.h"

using namespace std::string_view_literals;

namespace {

// What reading a block, making it true for the output and writing it hold at their
// peak, in tenths of the block's bytes. For a 64×48 PNG whose XMP inflates to 14 MB,
// glyphane-batch -j 1's peak (/usr/bin/time, release build) above its peak on a 1×1
// image was 2.6 times the packet for one nested too deep (the inflated text and the
// copy the metadata keeps: the nesting is found and the packet refused at once), 2.9
// for a million small properties (the rewritten packet beside them), and 4.2 for one
// text of 14 MB: the XML reader holds a text whole, in UTF-16. Four times the most
// the chunk may inflate to (here 5 % above the packet) is the costliest shape's, and
// covers the image fuzzer's count of the bytes asked for (5.6 times this packet, the
// room its text grew into included) within its margin (bench/README.md, "The
// metadata's share of the estimate").
constexpr std::uint64_t kHeldTenths = 40;

// deflate's longest output for a byte of input: 258 bytes from a code of under two
// bits.
constexpr std::uint64_t kLargestInflation = 1032;

// A PNG's chunks that hold metadata: as stored, and inflated where they may be
// compressed (zTXt, and iTXt whose flag a walk of the chunk's text would find).
std::uint64_t PngMetadataBytes(FileBytes file)
{
    std::uint64_t bytes = 0;
    for (std::size_t at = 8; at + 12 <= file.size();) {
        const std::size_t length = BigEndian32(file, at);
        if (length > file.size() - at - 12)
            break;
        const FileBytes type = file.subspan(at + 4, 4);
        if (StartsWith(type, "IEND"sv))
            break;
        if (StartsWith(type, "zTXt"sv) || StartsWith(type, "iTXt"sv))
            bytes += length + std::min<std::uint64_t>(length * kLargestInflation, kLargestMetadataBlock);
        else if (StartsWith(type, "tEXt"sv) || StartsWith(type, "eXIf"sv))
            bytes += length;
        at += 12 + length;
    }
    return bytes;
}

// A JPEG's segments that hold metadata (APP1: EXIF, XMP and extended XMP; APP13:
// IPTC; COM), up to its image data, walked as ReadJpegBlocks walks them.
std::uint64_t JpegMetadataBytes(FileBytes file)
{
    constexpr std::uint8_t kApp1 = 0xE1, kApp13 = 0xED, kComment = 0xFE, kStartOfScan = 0xDA, kEndOfImage = 0xD9;
    // The start of the image, TEM and the restart markers have no length.
    const auto standsAlone = [](std::uint8_t marker) {
        return marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7);
    };
    std::uint64_t bytes = 0;
    std::size_t at = 2;
    while (at + 4 <= file.size() && file[at] == 0xFF) {
        const std::uint8_t marker = file[at + 1];
        if (marker == 0xFF || standsAlone(marker)) {
            at += marker == 0xFF ? 1 : 2;
            continue;
        }
        if (marker == kStartOfScan || marker == kEndOfImage)
            break;
        const std::size_t length = BigEndian16(file, at + 2);
        if (length < 2 || at + 2 + length > file.size())
            break;
        if (marker == kApp1 || marker == kApp13 || marker == kComment)
            bytes += length;
        at += 2 + length;
    }
    return bytes;
}

// A WebP's EXIF and XMP chunks.
std::uint64_t WebpMetadataBytes(FileBytes file)
{
    std::uint64_t bytes = 0;
    for (std::size_t at = 12; at + 8 <= file.size();) {
        const std::size_t length = LittleEndian32(file, at + 4);
        if (length > file.size() - at - 8)
            break;
        if (StartsWith(From(file, at), "EXIF"sv) || StartsWith(From(file, at), "XMP "sv))
            bytes += length;
        at += 8 + length + (length & 1);
    }
    return bytes;
}

// exiv2 decodes a TIFF's XMP packet with its XMP toolkit as it reads the file's
// directories, whether or not it is used (the packet's bytes are taken as they are
// and edited without exiv2), into a tree that costs far more than the packet: for
// 14 MB packets in a 64×48 TIFF, glyphane-batch -j 1's peak above its peak on a 1×1
// image was 10 times the packet for one text, 25 for elements nested two million
// deep, 39 for a million small properties and 43 for a bag of 600,000 keywords
// (bench/README.md, "The metadata's share of the estimate").
constexpr std::uint64_t kToolkitTimes = 45;

// The bytes of the value of each of the first directory's entries with `tag`, read
// in the file's byte order; at most the file's size.
std::uint64_t TiffValueBytes(FileBytes file, std::uint16_t tag)
{
    constexpr std::size_t kEntryBytes = 12;
    // The bytes of one value of each TIFF type, 1 (BYTE) to 12 (DOUBLE).
    constexpr std::uint64_t kTypeBytes[] = {1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
    const bool little = StartsWith(file, "II"sv);
    const auto read16 = [&](std::size_t at) { return little ? qFromLittleEndian<std::uint16_t>(file.data() + at)
                                                            : BigEndian16(file, at); };
    const auto read32 = [&](std::size_t at) { return little ? LittleEndian32(file, at) : BigEndian32(file, at); };
    if (file.size() < 8)
        return 0;
    const std::size_t directory = read32(4);
    if (directory > file.size() - 2 || directory < 8)
        return 0;
    const std::size_t entries = read16(directory);
    std::uint64_t bytes = 0;
    for (std::size_t entry = 0; entry < entries; ++entry) {
        const std::size_t at = directory + 2 + entry * kEntryBytes;
        if (at + kEntryBytes > file.size())
            break;
        const std::uint16_t type = read16(at + 2);
        if (read16(at) == tag && type >= 1 && type <= 12)
            bytes += read32(at + 4) * kTypeBytes[type - 1];
    }
    return std::min<std::uint64_t>(bytes, file.size());
}

// A TIFF's XMP (tag 700) at what exiv2's toolkit holds of it, and its IPTC (tag
// 33723).
std::uint64_t TiffMetadataMemory(FileBytes file)
{
    return TiffValueBytes(file, 700) * kToolkitTimes + TiffValueBytes(file, 33723) * kHeldTenths / 10;
}

} // namespace

// Not learnt for a TIFF's EXIF directories, which only exiv2 walks, nor for a GIF,
// whose blocks are extensions among its images' data: in either, no larger than
// the file.
std::uint64_t ExpectedMetadataMemory(std::span<const std::uint8_t> file)
{
    std::uint64_t bytes = 0;
    if (StartsWith(file, "\xFF\xD8"sv))
        bytes = JpegMetadataBytes(file);
    else if (StartsWith(file, "\x89PNG\r\n\x1A\n"sv))
        bytes = PngMetadataBytes(file);
    else if (StartsWith(file, "RIFF"sv) && StartsWith(From(file, 8), "WEBP"sv))
        bytes = WebpMetadataBytes(file);
    else if (StartsWith(file, "II*\0"sv) || StartsWith(file, "MM\0*"sv))
        return TiffMetadataMemory(file);
    return bytes * kHeldTenths / 10;
}
