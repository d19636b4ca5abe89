#include "metadata/file_bytes.h"
#include "metadata/format_blocks.h"

#include <optional>


namespace {

constexpr std::size_t kScreenEnd = 13;  // the signature and the logical screen
constexpr std::uint8_t kExtension = 0x21;
constexpr std::uint8_t kImage = 0x2C;
constexpr std::uint8_t kComment = 0xFE;
constexpr std::uint8_t kApplication = 0xFF;
// An application extension whose first sub-block is this holds an XMP packet
// written raw, its bytes read as sub-block lengths until a trailer of 258 bytes
// (01 FF FE ... 01 00 00) walks any reader to the terminator.
constexpr std::string_view kXmpApplication = "\x0BXMP DataXMP";
constexpr std::string_view kXmpTrailerStart = "\x01\xFF\xFE\xFD";
constexpr std::size_t kImageDescriptorBytes = 10;

// A colour table follows where bit 7 of the flags is set; bits 0-2 give its size.
std::size_t ColourTableBytes(std::uint8_t flags)
{
    return (flags & 0x80) != 0 ? 3 * (std::size_t{2} << (flags & 7)) : 0;
}

// Walks the data sub-blocks from `at`, appending their bytes to `content` if
// given; where they end, past their terminator, or nothing where the file does.
std::optional<std::size_t> SkipSubBlocks(FileBytes file, std::size_t at, std::string* content)
{
    while (at < file.size()) {
        const std::size_t size = file[at];
        if (size == 0)
            return at + 1;
        if (size > file.size() - at - 1)
            return std::nullopt;
        if (content != nullptr)
            content->append(ToString(file.subspan(at + 1, size)));
        at += 1 + size;
    }
    return std::nullopt;
}

// The XMP packet of an application extension whose data starts at `at`, if it is one.
void TakeXmp(FileBytes file, std::size_t at, std::size_t end, PhotoMetadata& metadata)
{
    const FileBytes data = file.subspan(at, end - at);
    if (!StartsWith(data, kXmpApplication) || !metadata.xmp.empty())
        return;
    const std::string packet = ToString(From(data, kXmpApplication.size()));
    const std::size_t trailer = packet.find(kXmpTrailerStart);
    if (trailer != std::string::npos)
        metadata.xmp = packet.substr(0, trailer);
}

} // namespace

void ReadGifBlocks(FileBytes file, PhotoMetadata& metadata)
{
    if (file.size() < kScreenEnd)
        return;
    std::optional<std::size_t> at = kScreenEnd + ColourTableBytes(file[10]);
    while (at && *at + 1 < file.size()) {
        const std::uint8_t introducer = file[*at];
        if (introducer == kExtension) {
            std::string comment;
            const bool isComment = file[*at + 1] == kComment;
            const std::size_t data = *at + 2;
            at = SkipSubBlocks(file, data, isComment ? &comment : nullptr);
            if (at && isComment)
                metadata.comments.push_back(std::move(comment));
            else if (at && file[data - 1] == kApplication)
                TakeXmp(file, data, *at, metadata);
        } else if (introducer == kImage && *at + kImageDescriptorBytes < file.size()) {
            // The descriptor, its colour table, the LZW code size, the data.
            const std::size_t data = *at + kImageDescriptorBytes + ColourTableBytes(file[*at + 9]) + 1;
            at = SkipSubBlocks(file, data, nullptr);
        } else {
            return;
        }
    }
}
