#include "overlay/huge_page_buffer.h"

#include <cstdlib>
#include <new>

#include <sys/mman.h>

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

std::uint8_t* Allocate(std::size_t size)
{
    // Whole huge pages, aligned to one, so that the kernel can back all of it.
    const std::size_t rounded = (size + kHugePage - 1) / kHugePage * kHugePage;
    if (rounded < size)
        throw std::bad_alloc();
    void* bytes = std::aligned_alloc(kHugePage, rounded);
    if (!bytes)
        throw std::bad_alloc();
    // Only advice: without huge pages the buffer works the same, just slower.
    madvise(bytes, rounded, MADV_HUGEPAGE);
    return static_cast<std::uint8_t*>(bytes);
}

} // namespace

HugePageBuffer::HugePageBuffer(std::size_t size) : bytes_(Allocate(size)), size_(size) {}

void HugePageBuffer::Free::operator()(std::uint8_t* bytes) const { std::free(bytes); }
