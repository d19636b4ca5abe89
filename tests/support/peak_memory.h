#pragma once

#include <cstdint>
#include <functional>
#include <optional>

// How much more resident memory this process held at its peak while `work` ran
// than just before, in bytes: Linux's high-water mark, reset first. Nothing where
// the kernel does not let the process reset it. A test process runs one test at a
// time, so the growth is that test's own. From the start of a process that links
// it, malloc maps every large block on its own, and once it has measured, no huge
// page backs its memory, so that the growth is what the work held, in pages of
// 4 KiB (peak_memory.cpp).
std::optional<std::int64_t> PeakResidentGrowth(const std::function<void()>& work);
