#include "png/sliced_deflate.h"

#include "png/deflate_blocks.h"
#include "png/libdeflate_compressor.h"

#include <QtEndian>

#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

using Bytes = std::span<const std::uint8_t>;

constexpr std::size_t kZlibHeaderBytes = 2;
constexpr std::size_t kAdlerBytes = 4;
// What ends an open slice: an empty stored block, whose header is three zero
// bits, then zero bits up to the byte boundary, then its length and the length's
// complement. The bits after a slice's end-of-block code are zeros up to the byte
// boundary, so the header takes three of them, or a byte of its own where fewer
// are left.
constexpr std::size_t kStoredHeaderBits = 3;
constexpr std::array<std::uint8_t, 4> kEmptyStoredBlock = {0x00, 0x00, 0xff, 0xff};
constexpr std::array<std::uint8_t, 5> kEmptyStoredBlockOnNewByte = {0x00, 0x00, 0x00, 0xff, 0xff};
// Where the last slice's Adler-32 goes, once it is known.
constexpr std::array<std::uint8_t, kAdlerBytes> kAdlerPlace = {};

// Leaves the deflate stream `stream` open: clears its final block's BFINAL bit
// and gives the bytes to append that end it on a byte boundary. Nothing if the
// stream cannot be walked.
std::optional<Bytes> LeaveOpen(std::span<std::uint8_t> stream)
{
    const std::optional<DeflateFinalBlock> final = FindFinalBlock(stream);
    if (!final || (final->endBit + 7) / 8 != stream.size())
        return std::nullopt;
    stream[final->headerBit / 8] &= static_cast<std::uint8_t>(~(1u << final->headerBit % 8));
    if (8 * stream.size() - final->endBit < kStoredHeaderBits)
        return kEmptyStoredBlockOnNewByte;
    return kEmptyStoredBlock;
}

// The slices of one input, compressed by whichever threads call Work.
class SliceCompression {
public:
    SliceCompression(Bytes input, int level)
        : input_(input), level_(level),
          pieces_(std::max<std::size_t>(1, (input.size() + kZlibSliceBytes - 1) / kZlibSliceBytes))
    {
    }

    std::size_t sliceCount() const { return pieces_.size(); }

    // Compresses slices until none is left or one has failed.
    void Work()
    {
        try {
            const Compressor compressor(libdeflate_alloc_compressor(level_));
            if (!compressor)
                throw std::bad_alloc();
            for (std::size_t slice = next_++; slice < pieces_.size() && !failed_; slice = next_++) {
                if (!Compress(slice, compressor.get()))
                    failed_ = true;
            }
        } catch (...) {
            const std::scoped_lock lock(errorMutex_);
            if (!error_)
                error_ = std::current_exception();
            failed_ = true;
        }
    }

    // The pieces, with the Adler-32 `adler` of the input at the end, once every
    // thread has stopped working.
    std::optional<std::vector<ZlibPiece>> Finish(std::uint32_t adler)
    {
        if (error_)
            std::rethrow_exception(error_);
        if (failed_)
            return std::nullopt;
        std::vector<ZlibPiece> pieces;
        pieces.reserve(pieces_.size());
        for (std::optional<ZlibPiece>& piece : pieces_)
            pieces.push_back(std::move(*piece));
        ZlibPiece& last = pieces.back();
        qToBigEndian(adler, last.bytes.data() + last.size - kAdlerBytes);
        return pieces;
    }

private:
    bool Compress(std::size_t slice, libdeflate_compressor* compressor)
    {
        const std::size_t begin = slice * kZlibSliceBytes;
        const Bytes input = input_.subspan(begin, std::min(kZlibSliceBytes, input_.size() - begin));
        // Sized for the worst case; only the pages written are committed.
        PageBuffer bytes(libdeflate_zlib_compress_bound(compressor, input.size()) + kEmptyStoredBlockOnNewByte.size());
        // The first slice is compressed as a zlib stream, for libdeflate's header;
        // the closing bytes are written over its Adler-32, that of the slice alone.
        const bool first = slice == 0;
        const std::size_t written = first
            ? libdeflate_zlib_compress(compressor, input.data(), input.size(), bytes.data(), bytes.size())
            : libdeflate_deflate_compress(compressor, input.data(), input.size(), bytes.data(), bytes.size());
        if (written == 0)
            return false;
        const std::size_t head = first ? kZlibHeaderBytes : 0;
        const std::span<std::uint8_t> stream(bytes.data() + head, written - head - (first ? kAdlerBytes : 0));
        const std::optional<Bytes> closing = slice + 1 == pieces_.size() ? kAdlerPlace : LeaveOpen(stream);
        if (!closing)
            return false;
        std::copy(closing->begin(), closing->end(), stream.end());
        pieces_[slice].emplace(ZlibPiece{std::move(bytes), head + stream.size() + closing->size()});
        return true;
    }

    Bytes input_;
    int level_;
    std::vector<std::optional<ZlibPiece>> pieces_; // each filled by the thread that compressed it
    std::atomic<std::size_t> next_ = 0;
    std::atomic<bool> failed_ = false;
    std::mutex errorMutex_;
    std::exception_ptr error_;
};

} // namespace

std::optional<std::vector<ZlibPiece>> CompressWhole(libdeflate_compressor* compressor, Bytes input)
{
    // Sized for the worst case, a little over the input, but only the pages
    // libdeflate writes are committed: it costs what the compressed data takes.
    PageBuffer buffer(libdeflate_zlib_compress_bound(compressor, input.size()));
    const std::size_t size =
        libdeflate_zlib_compress(compressor, input.data(), input.size(), buffer.data(), buffer.size());
    if (size == 0)
        return std::nullopt;
    std::vector<ZlibPiece> pieces;
    pieces.push_back({std::move(buffer), size});
    return pieces;
}

std::optional<std::vector<ZlibPiece>> CompressInSlices(Bytes input, int level, unsigned threads)
{
    SliceCompression compression(input, level);
    std::uint32_t adler = 1;
    {
        // More threads than cores only take turns, each with its compressor's
        // tables to bring back into the cache: 7 threads on 2 cores took 12 %
        // longer than 2 (bench/README.md).
        const unsigned cores = std::max(std::thread::hardware_concurrency(), 1u);
        const std::size_t helperCount =
            std::min<std::size_t>({std::max(threads, 1u), cores, compression.sliceCount()}) - 1;
        std::vector<std::jthread> helpers;
        for (std::size_t i = 0; i < helperCount; ++i) {
            // Fewer threads give the same bytes, only later.
            try {
                helpers.emplace_back([&compression] { compression.Work(); });
            } catch (const std::system_error&) {
                break;
            }
        }
        // One pass over the whole input, while the helpers start: Adler-32 runs
        // at memory speed, a small share of the compression's time.
        if (!input.empty())
            adler = libdeflate_adler32(adler, input.data(), input.size());
        compression.Work();
    }
    return compression.Finish(adler);
}
