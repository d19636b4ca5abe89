#pragma once

#include <atomic>

// Asks a run to stop: once requested, no further pair starts; the pairs under way
// are finished and written, so no output is ever left half-written. Requesting is
// a lock-free store, safe from any thread and from a signal handler.
class RunStop {
public:
    void Request() { requested_.store(true, std::memory_order_relaxed); }
    bool Requested() const { return requested_.load(std::memory_order_relaxed); }

private:
    static_assert(std::atomic<bool>::is_always_lock_free);
    std::atomic<bool> requested_ = false;
};
