#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// A text chunk (tEXt, zTXt or iTXt) of another PNG file, carried over as it was.
struct PngTextChunk {
    std::array<char, 5> type;  // four letters and a terminating zero
    std::vector<std::uint8_t> data;

    bool operator==(const PngTextChunk&) const = default;
};

// What an output carries besides its pixels, its ICC profile and its size, each
// written where PNG readers look for it, before the image data. Empty members
// write nothing.
struct PngMetadata {
    // pHYs from the image's dots per metre; false for an image whose source recorded
    // no resolution, since pHYs has no way to say "unknown".
    bool resolution = true;
    // EXIF as a TIFF structure (byte-order mark first): the eXIf chunk.
    std::vector<std::uint8_t> exif;
    // One XMP packet: iTXt « XML:com.adobe.xmp », uncompressed, as XMP readers expect.
    std::string xmp;
    // IPTC IIM datasets: zTXt « Raw profile type iptc », as ImageMagick writes it and
    // exiftool reads it.
    std::vector<std::uint8_t> iptc;
    // A PNG source's own text chunks, as they were.
    std::vector<PngTextChunk> texts;
    // iTXt « Comment » chunks, in this order: a source's comments, then the caption.
    std::vector<QString> comments;
};
