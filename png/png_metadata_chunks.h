#pragma once

#include "png/png_metadata.h"

#include <QIODevice>

#include <libdeflate.h>

// Writes the chunks of `metadata` but pHYs, in the order PngMetadata lists them;
// `compressor` compresses the IPTC profile. False if `out` refuses a write or a
// chunk would exceed PNG's limit.
bool WriteMetadataChunks(QIODevice& out, const PngMetadata& metadata, libdeflate_compressor* compressor);

// The text of a « Raw profile type NAME » chunk holding `bytes`, as ImageMagick
// writes it: a line break, NAME, a line break, the byte count in eight columns,
// then the bytes in hexadecimal, 36 to a line, each line after a line break, and a
// last line break.
std::string RawProfileText(const char* name, const std::vector<std::uint8_t>& bytes);
