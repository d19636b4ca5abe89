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

// A chunk of another PNG file carried over as it was: sRGB, gAMA, cHRM.
struct PngChunkCopy {
    std::array<char, 5> type;  // four letters and a terminating zero
    std::vector<std::uint8_t> data;

    bool operator==(const PngChunkCopy&) const = default;
};

// How the source described its pixels' colours, carried as it stood rather than
// as Qt understood it: Qt makes a profile up for a PNG's sRGB, gAMA and cHRM, and
// leaves out the profiles it will not use (version 4, input devices') though the
// pixels are not converted.
struct PngColour {
    // The source's own description was read, and is written even where empty;
    // false writes the image's colour space as Qt read it.
    bool fromSource = false;
    std::vector<std::uint8_t> iccProfile;  // an RGB profile, as its bytes: iCCP
    std::vector<PngChunkCopy> chunks;      // a PNG source's sRGB, gAMA and cHRM
};

// What an output carries besides its pixels and its size, each
// written where PNG readers look for it, before the image data. Empty members
// write nothing.
struct PngMetadata {
    // pHYs from the image's dots per metre; false for an image whose source recorded
    // no resolution, since pHYs has no way to say "unknown".
    bool resolution = true;
    // iCCP, sRGB, gAMA, cHRM.
    PngColour colour;
    // EXIF as a TIFF structure (byte-order mark first): the eXIf chunk.
    std::vector<std::uint8_t> exif;
    // One XMP packet: iTXt « XML:com.adobe.xmp », uncompressed, as XMP readers expect.
    std::string xmp;
    // IPTC IIM datasets: zTXt « Raw profile type iptc », as ImageMagick writes it and
    // exiftool reads it.
    std::vector<std::uint8_t> iptc;
    // Photoshop's image resources: zTXt « Raw profile type 8bim », as ImageMagick
    // writes it and exiftool reads it.
    std::vector<std::uint8_t> photoshop;
    // A PNG source's tIME, as it was.
    std::vector<std::uint8_t> time;
    // A PNG source's own text chunks, as they were.
    std::vector<PngTextChunk> texts;
    // iTXt « Comment » chunks, in this order: a source's comments, then the caption.
    std::vector<QString> comments;
};
