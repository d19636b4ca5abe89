#pragma once

#include "platform/pages.h"

#include <libdeflate.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// One zlib stream made of slices compressed each on its own, so that several
// threads can share the work while the bytes stay those of one thread.
//
// The input is cut into slices of kZlibSliceBytes (the last one shorter), and
// each is compressed by libdeflate as a whole deflate stream. Every slice but the
// last is then left open: its final block's BFINAL bit is cleared and an empty
// stored block (00 00 FF FF, as zlib's sync flush writes) brings it to a byte
// boundary, where the next slice's stream begins. The zlib header comes first, the
// Adler-32 of the whole input last. A slice starts with no dictionary, so its
// first matches cannot reach into the slice before: on photographs the stream is
// 0.05 % larger than one libdeflate call's, and an input of one slice gives
// exactly that call's bytes.

// Chosen by measurement (bench/README.md): larger slices gain almost nothing in
// size and leave threads idle on mid-size images.
inline constexpr std::size_t kZlibSliceBytes = std::size_t{1} << 20;

// A share of the stream, in stream order.
struct ZlibPiece {
    PageBuffer bytes;
    std::size_t size;

    std::span<const std::uint8_t> view() const { return {bytes.data(), size}; }
};

// The zlib stream of `input`, in one call of `compressor`: one piece. Nothing if
// libdeflate fails. Throws std::bad_alloc when memory runs short.
std::optional<std::vector<ZlibPiece>> CompressWhole(libdeflate_compressor* compressor,
                                                    std::span<const std::uint8_t> input);

// The zlib stream of `input` at libdeflate `level`, compressed on the calling
// thread and up to `threads` - 1 more; the same bytes for any `threads`. Nothing
// if libdeflate fails. Throws std::bad_alloc when memory runs short, whichever
// thread ran short.
std::optional<std::vector<ZlibPiece>> CompressInSlices(std::span<const std::uint8_t> input,
                                                       int level, unsigned threads);
