#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

// Memory for whole-image data: a byte buffer of any size, released on destruction. Its pages come fresh
// from the system, all zeros, never holding what an earlier image left behind, and
// go back to it when the buffer is destroyed. Memory is only committed when first
// written, so an unwritten tail costs nothing, and a buffer of 2 MiB or more is
// backed by transparent huge pages where the kernel offers them: writing a
// photograph's buffers 4 KiB page by page spent about a fifth of the encoding time
// in page faults (perf, 20-megapixel photograph).
class PageBuffer {
public:
    // Throws std::bad_alloc if the memory cannot be reserved.
    explicit PageBuffer(std::size_t size);

    std::uint8_t* data() const { return bytes_.get(); }
    std::size_t size() const { return size_; }

private:
    struct GiveBack {
        std::size_t reservedSize;
        void operator()(std::uint8_t* bytes) const;
    };
    std::unique_ptr<std::uint8_t[], GiveBack> bytes_;
    std::size_t size_;
};
