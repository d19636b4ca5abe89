#pragma once

#include "glyphane/metadata_block.h"
#include "png/png_metadata.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The blocks of metadata an image file carries besides its pixels, as they stand
// in the file, before anything is made true for an output (output_metadata.h).
// Each is empty where the file has none.
struct PhotoMetadata {
    // EXIF as a TIFF structure, byte-order mark first (as JPEG's APP1 after its
    // "Exif" header, PNG's eXIf and WebP's EXIF chunk hold it).
    std::vector<std::uint8_t> exif;
    // The main XMP packet, and a JPEG's extended XMP put back together whole.
    std::string xmp;
    std::string extendedXmp;
    // IPTC IIM datasets, without Photoshop's resource around them.
    std::vector<std::uint8_t> iptc;
    // Photoshop's image resources, IPTC's among them (a JPEG's APP13 joined, a
    // PNG's « Raw profile type 8bim », a TIFF's tag 34377).
    std::vector<std::uint8_t> photoshop;
    // A PNG's tIME, its seven bytes.
    std::vector<std::uint8_t> time;
    // A PNG's text chunks other than those holding the blocks above.
    std::vector<PngTextChunk> texts;
    // How the pixels' colours are described: the ICC profile whole (a JPEG's APP2
    // pieces joined, a PNG's iCCP inflated, a TIFF's tag 34675, a WebP's ICCP),
    // and a PNG's sRGB, gAMA and cHRM; `colourRead` where the walker knows where
    // its format keeps them, so that none found means none there.
    std::vector<std::uint8_t> iccProfile;
    std::vector<PngChunkCopy> colourChunks;
    bool colourRead = false;
    // JPEG COM segments and GIF comment extensions, their bytes as stored.
    std::vector<std::string> comments;
    // The image readers turn this format's pixels as its orientation tag says (a
    // JPEG's EXIF Orientation, a TIFF's own tag), so the output's are upright.
    bool orientationApplied = false;
    // The blocks found damaged (cut short, their compression broken) and left out.
    MetadataBlocks damagedLeftOut = 0;
};

// Reads the metadata of an image file whose whole content is `file`, by the format
// its decoder recognised, named as the image readers name it (ImageFormat::name):
// "JPEG", "PNG", "TIFF" (BigTIFF too), "WebP" and "GIF". Other formats carry
// nothing this program keeps. Never
// reads outside `file`, and no block may claim more memory than `file`'s size
// (or, compressed in a PNG text chunk, kLargestMetadataBlock).
PhotoMetadata ReadPhotoMetadata(std::span<const std::uint8_t> file, std::string_view format);

// No block of metadata decompressed from a PNG text chunk may be larger: far more
// than any camera or editor writes, small beside an image's pixels.
inline constexpr std::size_t kLargestMetadataBlock = std::size_t{16} << 20;
