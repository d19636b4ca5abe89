#include "metadata/photo_metadata.h"

#include "metadata/format_blocks.h"

// The format is the decoder's: recognising the file again here, from a list of
// signatures of its own, would read some files' metadata as another format's, or
// none of it.
PhotoMetadata ReadPhotoMetadata(std::span<const std::uint8_t> file, std::string_view format)
{
    PhotoMetadata metadata;
    if (format == "JPEG")
        ReadJpegBlocks(file, metadata);
    else if (format == "PNG")
        ReadPngBlocks(file, metadata);
    else if (format == "TIFF")
        ReadTiffBlocks(file, metadata);
    else if (format == "WebP")
        ReadWebpBlocks(file, metadata);
    else if (format == "GIF")
        ReadGifBlocks(file, metadata);
    return metadata;
}
