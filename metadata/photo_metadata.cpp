/*
 * Picks a block reader by the file's leading bytes and returns what it gathers; an unrecognised
 * file, or one too short to tell, gives an empty PhotoMetadata.
 */
#include "metadata/photo_metadata.h"

#include "metadata/file_bytes.h"
#include "metadata/format_blocks.h"

using namespace std::string_view_literals;

namespace {

bool IsWebp(FileBytes file)
{
    // Bytes 4 to 7, the RIFF size, lie between the two marks and are not compared.
    return StartsWith(file, "RIFF"sv) && StartsWith(From(file, 8), "WEBP"sv);
}

} // namespace

PhotoMetadata ReadPhotoMetadata(std::span<const std::uint8_t> file)
{
    PhotoMetadata metadata;
    if (StartsWith(file, "\xFF\xD8"sv))
        ReadJpegBlocks(file, metadata);
    else if (StartsWith(file, "\x89PNG\r\n\x1A\n"sv))
        ReadPngBlocks(file, metadata);
    else if (StartsWith(file, "II*\0"sv) || StartsWith(file, "MM\0*"sv))
        ReadTiffBlocks(file, metadata);
    else if (IsWebp(file))
        ReadWebpBlocks(file, metadata);
    else if (StartsWith(file, "GIF87a"sv) || StartsWith(file, "GIF89a"sv))
        ReadGifBlocks(file, metadata);
    return metadata;
}
