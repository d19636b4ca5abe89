#pragma once

#include "glyphane/metadata_block.h"

#include <cstdint>
#include <vector>

// Photoshop's image resources as an output carries them (« Raw profile type 8bim »):
// each as it stood but IPTC's, which the output carries in a chunk of its own, and
// the thumbnails, pictures of the photograph without its caption (turned still, for
// a turned one). Nothing where none is left; nothing and `damaged` where the
// resources cannot be walked whole.
std::vector<std::uint8_t> PhotoshopForOutput(const std::vector<std::uint8_t>& resources, MetadataBlocks& damaged);
