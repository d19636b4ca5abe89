#include "image/gif_blocks.h"
#include "metadata/file_bytes.h"
#include "metadata/format_blocks.h"

namespace {

constexpr std::uint8_t kComment = 0xFE;
constexpr std::uint8_t kApplication = 0xFF;
// An application extension whose first sub-block is this holds an XMP packet
// written raw, its bytes read as sub-block lengths until a trailer of 258 bytes
// (01 FF FE ... 01 00 00) walks any reader to the terminator.
constexpr std::string_view kXmpApplication = "\x0BXMP DataXMP";
constexpr std::string_view kXmpTrailerStart = "\x01\xFF\xFE\xFD";
constexpr std::size_t kImageDescriptorBytes = 10;

// The XMP packet of an application extension whose data are `data`, if it is one.
void TakeXmp(FileBytes data, PhotoMetadata& metadata)
{
    if (!StartsWith(data, kXmpApplication) || !metadata.xmp.empty())
        return;
    const std::string packet = ToString(From(data, kXmpApplication.size()));
    const std::size_t trailer = packet.find(kXmpTrailerStart);
    if (trailer != std::string::npos)
        metadata.xmp = packet.substr(0, trailer);
}

// An extension's sub-blocks, a comment's bytes or an application's XMP taken from
// them; false where the file ends first.
bool ReadExtension(GifBlocks& blocks, FileBytes file, PhotoMetadata& metadata)
{
    const std::uint8_t label = blocks.Byte(1);
    blocks.Skip(2);
    const std::size_t data = blocks.At();
    std::string comment;
    if (!blocks.SkipSubBlocks(label == kComment ? &comment : nullptr))
        return false;
    if (label == kComment)
        metadata.comments.push_back(std::move(comment));
    else if (label == kApplication)
        TakeXmp(file.subspan(data, blocks.At() - data), metadata);
    return true;
}

} // namespace

void ReadGifBlocks(FileBytes file, PhotoMetadata& metadata)
{
    GifBlocks blocks(file);
    if (!blocks.Has(GifBlocks::kScreenEnd))
        return;
    const std::uint8_t screenFlags = blocks.Byte(10);
    blocks.Skip(GifBlocks::kScreenEnd);
    blocks.SkipColourTable(screenFlags);
    while (blocks.Has(2)) {
        const std::uint8_t introducer = blocks.Byte();
        if (introducer == GifBlocks::kExtension) {
            if (!ReadExtension(blocks, file, metadata))
                return;
        } else if (introducer == GifBlocks::kImage && blocks.Has(kImageDescriptorBytes)) {
            // The descriptor, its colour table, the LZW code size, the data.
            const std::uint8_t imageFlags = blocks.Byte(9);
            blocks.Skip(kImageDescriptorBytes);
            blocks.SkipColourTable(imageFlags);
            blocks.Skip(1);
            if (!blocks.SkipSubBlocks())
                return;
        } else {
            return;
        }
    }
}
