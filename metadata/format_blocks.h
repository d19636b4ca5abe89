#pragma once

#include "metadata/photo_metadata.h"

#include <cstdint>
#include <span>

// One reader per format that carries metadata, each walking its file's own
// structure (segments, chunks, blocks) to the blocks PhotoMetadata holds. Each
// stops where the file is cut short, keeping the blocks whole by then.
void ReadJpegBlocks(std::span<const std::uint8_t> file, PhotoMetadata& metadata);
void ReadPngBlocks(std::span<const std::uint8_t> file, PhotoMetadata& metadata);
void ReadWebpBlocks(std::span<const std::uint8_t> file, PhotoMetadata& metadata);
void ReadGifBlocks(std::span<const std::uint8_t> file, PhotoMetadata& metadata);
void ReadTiffBlocks(std::span<const std::uint8_t> file, PhotoMetadata& metadata);
void ReadBigTiffBlocks(std::span<const std::uint8_t> file, PhotoMetadata& metadata);
