#pragma once

#include <cstdint>
#include <span>

// The memory that reading an image file's metadata and making it true for its
// output (ReadPhotoMetadata, MetadataForOutput) is expected to hold at its peak,
// learnt from the file's structure without reading a block: the bytes of the blocks
// it keeps, a PNG text chunk's as inflated at most (deflate gives at most 1032 bytes
// a byte, and never more than kLargestMetadataBlock), times what their reading,
// editing and writing hold beside them: a JPEG's, PNG's and WebP's, and a TIFF's
// XMP and IPTC; a GIF's metadata and a TIFF's EXIF are not learnt: see the code.
std::uint64_t ExpectedMetadataMemory(std::span<const std::uint8_t> file);
