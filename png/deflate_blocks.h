#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

// Where a raw deflate stream's last block lies, in bits from the stream's first
// byte (bit 0 is the first byte's lowest bit, deflate's own order).
struct DeflateFinalBlock {
    std::size_t headerBit; // the block's BFINAL bit, the first bit of the block
    std::size_t endBit;    // the bit after its end-of-block code
};

// Walks the blocks of `stream`, a whole raw deflate stream as libdeflate writes
// it, to its final block. Nothing if the stream is not well formed or runs past
// its last byte.
std::optional<DeflateFinalBlock> FindFinalBlock(std::span<const std::uint8_t> stream);
