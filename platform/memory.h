#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// The memory this program could still claim, in bytes: the smaller of the system's
// available memory (MemAvailable: free memory and the caches the kernel would give
// up) and the room left under the memory limit of the program's control group, or
// of any group above it, cgroup v1 or v2. Nothing when neither can be learnt.
std::optional<std::uint64_t> AvailableMemory();

// The same, read from the files under `root` instead of "/": a folder laid out as
// /proc and /sys/fs/cgroup are.
std::optional<std::uint64_t> AvailableMemoryUnder(const QString& root);
