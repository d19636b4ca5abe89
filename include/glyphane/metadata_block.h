#pragma once

// The kinds of metadata block an output may have to leave out, as flags, so that
// a warning can say which went.
enum MetadataBlock : unsigned {
    kExifBlock = 1,
    kXmpBlock = 2,
    kIptcBlock = 4,
    kTextChunkBlock = 8,  // a PNG source's own tEXt, zTXt or iTXt
    kIccProfileBlock = 16,
    kPhotoshopBlock = 32,  // Photoshop's image resources besides IPTC
    kTimeBlock = 64,       // a PNG source's tIME
};
using MetadataBlocks = unsigned;
