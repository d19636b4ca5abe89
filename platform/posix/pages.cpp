#include "platform/pages.h"

#include <algorithm>
#include <new>

#include <sys/mman.h>

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

// Whole huge pages, so that the kernel can back all of the buffer with them. A
// buffer smaller than one gets small pages: a huge page would be cleared whole
// for a thumbnail's few bytes. At least one byte, as mmap maps nothing for none.
std::size_t MappedSize(std::size_t size)
{
    if (size < kHugePage)
        return std::max<std::size_t>(size, 1);
    const std::size_t rounded = (size + kHugePage - 1) / kHugePage * kHugePage;
    if (rounded < size)
        throw std::bad_alloc();
    return rounded;
}

// Fresh, zeroed pages from the system, committed only when written.
std::uint8_t* MapAnonymous(std::size_t size)
{
    void* mapped = mmap(nullptr, size, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    return static_cast<std::uint8_t*>(mapped);
}

// One huge page more than needed is mapped, and what lies outside the aligned
// middle given back, so that the buffer starts on a huge-page boundary.
std::uint8_t* MapHuge(std::size_t mappedSize)
{
    if (mappedSize + kHugePage < mappedSize)
        throw std::bad_alloc();
    std::uint8_t* start = MapAnonymous(mappedSize + kHugePage);
    const auto address = reinterpret_cast<std::uintptr_t>(start);
    const std::size_t head = (kHugePage - address % kHugePage) % kHugePage;
    if (head > 0)
        munmap(start, head);
    munmap(start + head + mappedSize, kHugePage - head);
    // Only advice: without huge pages the buffer works the same, just slower.
    madvise(start + head, mappedSize, MADV_HUGEPAGE);
    return start + head;
}

} // namespace

PageBuffer::PageBuffer(std::size_t size)
    : bytes_(nullptr, GiveBack{MappedSize(size)}), size_(size)
{
    const std::size_t mappedSize = bytes_.get_deleter().reservedSize;
    bytes_.reset(mappedSize < kHugePage ? MapAnonymous(mappedSize) : MapHuge(mappedSize));
}

void PageBuffer::GiveBack::operator()(std::uint8_t* bytes) const { munmap(bytes, reservedSize); }
