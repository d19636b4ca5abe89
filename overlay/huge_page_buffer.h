#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

// A byte buffer for whole-image data, released on destruction. Its pages come fresh
// from the system, all zeros, never holding what an earlier image left behind, and
// go back to it when the buffer is destroyed. Memory is only committed when first
// written, so an unwritten tail costs nothing, and a buffer of 2 MiB or more is
// backed by transparent huge pages where the kernel offers them: writing a
// photograph's buffers 4 KiB page by page spent about a fifth of the encoding time
// in page faults (perf, 20-megapixel photograph).
class HugePageBuffer {
public:
    // Throws std::bad_alloc if the memory cannot be reserved.
    explicit HugePageBuffer(std::size_t size);

    std::uint8_t* data() const { return bytes_.get(); }
    std::size_t size() const { return size_; }

private:
    struct Unmap {
        std::size_t mappedSize;
        void operator()(std::uint8_t* bytes) const;
    };
    std::unique_ptr<std::uint8_t[], Unmap> bytes_;
    std::size_t size_;
};
