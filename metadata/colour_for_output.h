#pragma once

#include "glyphane/metadata_block.h"
#include "metadata/photo_metadata.h"
#include "png/png_metadata.h"

// The source's description of its colours as an output carries it: its chunks as
// they were, and its ICC profile as its bytes where it describes RGB, as the
// output's pixels are. A grey profile cannot describe them (libpng refuses it in
// an RGB file): it is left out, `damaged` saying so, and the pixels, grey as they
// were decoded, read as they did in most viewers. A profile of another kind (a
// CMYK JPEG's, whose pixels the decoder converted) no longer applies and is left
// out too; so is one whose header does not give its own length.
PngColour ColourForOutput(const PhotoMetadata& source, MetadataBlocks& damaged);
