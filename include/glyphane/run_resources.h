#pragma once

#include "glyphane/run_share.h"

#include <cstdint>
#include <optional>

// The cores of the machine, at least one: the jobs of a run that uses them all.
unsigned CoreCount();

// What a run may take of the machine.
struct RunResources {
    // How many pairs are worked on side by side, each on a thread of its own.
    unsigned jobs = 1;
    // The memory, in bytes, that the pairs under way may hold together, each pair
    // counted from what its image's header declares before it is decoded (the
    // decoded image, and what decoding it and writing its PNG add). A pair that needs more than
    // the whole budget still runs, alone. None: three quarters of the memory
    // available to the program when the run starts (the system's, or its control
    // group's where that is less).
    std::optional<std::uint64_t> memoryBudget = std::nullopt;
    // The part of the list this run does (PairsOfShare); the whole list by default.
    RunShare share = {};
};
