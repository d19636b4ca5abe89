#pragma once

#include <libdeflate.h>

#include <memory>

struct CompressorFree {
    void operator()(libdeflate_compressor* compressor) const { libdeflate_free_compressor(compressor); }
};

// A libdeflate compressor, freed with its owner.
using Compressor = std::unique_ptr<libdeflate_compressor, CompressorFree>;
