/*
 * Checks two things: that the pieces CompressInSlices returns join into one zlib stream, the same
 * for 1, 2 and 7 threads, and that FindFinalBlock locates the last block of a raw deflate stream
 * so that more blocks can follow it. Generators build inputs of a requested size from fixed seeds,
 * so a failing case comes back with the same bytes. Tables pair them with sizes and levels, and
 * the tests judge each result by inflating it with zlib and comparing it with the input. Window
 * bits choose the framing: positive for a zlib stream, negative for raw deflate.
 */
#include "png/deflate_blocks.h"
#include "png/sliced_deflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <QRandomGenerator>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

using ByteVector = std::vector<std::uint8_t>;

// ---- Inputs --------------------------------------------------------------------

ByteVector Zeros(std::size_t size) { return ByteVector(size, 0); }

// Deflate gains nothing: libdeflate stores it.
ByteVector Random(std::size_t size)
{
    ByteVector bytes(size);
    QRandomGenerator random(11);
    std::generate(bytes.begin(), bytes.end(), [&] { return static_cast<std::uint8_t>(random.generate()); });
    return bytes;
}

// Small differences, as filtered photograph rows are: literals, a few matches.
ByteVector PhotoRows(std::size_t size)
{
    ByteVector bytes(size);
    QRandomGenerator random(5);
    // Draws run from -9 to 9 and wrap in the cast, so -1 is stored as 255; each 997th byte is
    // shifted up by 2.
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(random.bounded(-9, 10) + (i % 997 == 0 ? 2 : 0));
    return bytes;
}

// Copies of earlier bytes of every length and distance deflate has, between
// random literals.
ByteVector Matches(std::size_t size)
{
    ByteVector bytes(size);
    QRandomGenerator random(3);
    for (std::size_t at = 0; at < size;) {
        // Lengths run from 3 to 258, cut to what is left of the buffer. The result is at least 1,
        // since the loop runs only while at < size.
        const std::size_t length = std::min<std::size_t>(random.bounded(3, 259), size - at);
        const std::size_t distance = random.bounded(1, 32769);
        // The copy would start before the buffer. A literal goes in instead, which also moves the
        // loop on; the first byte is bound to come this way, as distance is at least 1.
        if (distance > at) {
            bytes[at++] = static_cast<std::uint8_t>(random.generate());
            continue;
        }
        // Byte by byte on purpose: with distance below length the source overlaps bytes just
        // written. Distance 1 and length 5 repeats the previous byte five times.
        for (std::size_t i = 0; i < length; ++i, ++at)
            bytes[at] = bytes[at - distance];
        // A random byte over the copy's last one separates it from the next copy.
        bytes[at - 1] = static_cast<std::uint8_t>(random.generate());
    }
    return bytes;
}

// Byte values and match distances each far more frequent than the next: the
// rarest get codes longer than a decoder's first table look-up reads.
ByteVector Skewed(std::size_t size)
{
    ByteVector bytes(size);
    QRandomGenerator random(7);
    // Goes one higher with probability 2/3 and stops at limit - 1: 0 comes up in 1/3 of the draws,
    // 1 in 2/9, 2 in 4/27.
    const auto geometric = [&](int limit) {
        int value = 0;
        while (value + 1 < limit && random.bounded(3) != 0)
            ++value;
        return value;
    };
    for (std::size_t at = 0; at < size;) {
        // Powers of two from 1 to 32768, the farthest back deflate can reach; short distances are
        // the common ones.
        const std::size_t distance = std::size_t{1} << geometric(16);
        // Three draws in four give a literal, as does a distance reaching before the start.
        if (random.bounded(4) != 0 || distance > at) {
            bytes[at++] = static_cast<std::uint8_t>(geometric(256));
            continue;
        }
        const std::size_t length = 3 + random.bounded(20u);
        for (std::size_t i = 0; i < length && at < size; ++i, ++at)
            bytes[at] = bytes[at - distance];
    }
    return bytes;
}

// Concatenates in the order given, which has to be stream order.
ByteVector Joined(const std::vector<ZlibPiece>& pieces)
{
    ByteVector stream;
    for (const ZlibPiece& piece : pieces)
        stream.insert(stream.end(), piece.view().begin(), piece.view().end());
    return stream;
}

// zlib's own reading of `stream`, which checks the Adler-32; "" if it reads
// exactly `expected` and the stream ends there.
std::string InflateAgainst(const ByteVector& stream, const ByteVector& expected, int windowBits)
{
    z_stream z{};
    // Positive windowBits expects the zlib header and Adler-32. Negative ones read raw deflate,
    // which has neither, so only the bytes and the end are checked.
    if (inflateInit2(&z, windowBits) != Z_OK)
        return "inflateInit2 failed";
    // The spare byte lets a stream that is one byte too long show up as a difference, and gives
    // inflate a real buffer when `expected` is empty.
    ByteVector out(expected.size() + 1);
    z.next_in = const_cast<std::uint8_t*>(stream.data());
    z.avail_in = static_cast<uInt>(stream.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int result = inflate(&z, Z_FINISH);
    const std::size_t produced = out.size() - z.avail_out;
    const bool consumedAll = z.avail_in == 0;
    inflateEnd(&z);
    // With Z_FINISH the whole stream must be read in this single call; a truncated one ends in
    // another code, such as Z_BUF_ERROR.
    if (result != Z_STREAM_END)
        return "inflate gave " + std::to_string(result) + " after " + std::to_string(produced) + " bytes";
    if (!consumedAll)
        return "bytes left after the stream's end";
    out.resize(produced);
    return out == expected ? "" : "other bytes, " + std::to_string(produced);
}

struct InputCase {
    const char* name;
    std::function<ByteVector(std::size_t)> make;
};

// GoogleTest picks this overload up and shows the case's name in its messages.
void PrintTo(const InputCase& inputCase, std::ostream* out) { *out << inputCase.name; }

const InputCase kInputs[] = {
    {"Zeros", Zeros}, {"Random", Random}, {"PhotoRows", PhotoRows}, {"Matches", Matches}, {"Skewed", Skewed}};

// ---- One stream from slices ---------------------------------------------------

struct SizeCase {
    const char* name;
    std::size_t size;
};

// Sizes on both sides of a slice boundary, where the number of slices changes.
const SizeCase kSizes[] = {
    {"OneByte", 1},
    {"OneByteShortOfASlice", kZlibSliceBytes - 1},
    {"OneSlice", kZlibSliceBytes},
    {"OneByteMoreThanASlice", kZlibSliceBytes + 1},
    {"SeveralSlices", 3 * kZlibSliceBytes + 777},
};

class SlicedDeflate : public ::testing::TestWithParam<std::tuple<InputCase, SizeCase>> {};

TEST_P(SlicedDeflate, IsOneZlibStreamWhateverTheThreads)
{
    const auto& [input, size] = GetParam();
    const ByteVector data = input.make(size.size);
    // Rounds up: one byte more than a slice gives 2, while an exact slice stays at 1.
    const std::size_t slices = (data.size() + kZlibSliceBytes - 1) / kZlibSliceBytes;
    ByteVector oneThread;
    // One thread has to come first: its stream is the reference the other two are compared with.
    for (const unsigned threads : {1u, 2u, 7u}) {
        SCOPED_TRACE(threads);
        const auto pieces = CompressInSlices(data, 5, threads);
        ASSERT_TRUE(pieces);
        EXPECT_EQ(pieces->size(), slices);
        const ByteVector stream = Joined(*pieces);
        if (threads == 1)
            oneThread = stream;
        EXPECT_TRUE(stream == oneThread);
        EXPECT_EQ(InflateAgainst(stream, data, MAX_WBITS), "");
    }
}

// Every input meets every size. Names such as Zeros_OneByte must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Inputs, SlicedDeflate,
                         ::testing::Combine(::testing::ValuesIn(kInputs), ::testing::ValuesIn(kSizes)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_"
                                 + std::get<1>(info.param).name;
                         });

// Rounding up gives 0 slices here, so the test leaves the number of pieces open and asks only for
// a readable stream.
TEST(SlicedDeflateEmpty, IsAnEmptyZlibStream)
{
    const auto pieces = CompressInSlices({}, 5, 2);
    ASSERT_TRUE(pieces);
    EXPECT_EQ(InflateAgainst(Joined(*pieces), {}, MAX_WBITS), "");
}

// ---- The final block --------------------------------------------------------

// A raw deflate stream of `data` written by zlib, a second encoder: fixed codes
// for short inputs, stored blocks at level 0, dynamic ones otherwise.
ByteVector ZlibDeflate(const ByteVector& data, int level)
{
    z_stream z{};
    // Negative window bits leave out the zlib header and checksum, so the output's first bit is
    // the first block's header.
    deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // deflateBound, asked after deflateInit2, is enough room for one deflate call with Z_FINISH to
    // complete.
    ByteVector out(deflateBound(&z, static_cast<uLong>(data.size())));
    z.next_in = const_cast<std::uint8_t*>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(out.size() - z.avail_out);
    deflateEnd(&z);
    return out;
}

struct StreamCase {
    const char* name;
    std::function<ByteVector(std::size_t)> make;
    std::size_t size;
    int level;
};

void PrintTo(const StreamCase& streamCase, std::ostream* out) { *out << streamCase.name; }

const StreamCase kStreams[] = {
    {"FixedCodes", Matches, 40, 6},
    {"Stored", Random, 200000, 0},
    {"StoredEmpty", Zeros, 0, 0},
    {"DynamicLiterals", PhotoRows, 300000, 6},
    {"DynamicMatches", Matches, 300000, 9},
    {"ManyDynamicBlocks", PhotoRows, 2000000, 1},
    {"LongCodes", Skewed, 300000, 9},
};

class FinalBlock : public ::testing::TestWithParam<StreamCase> {};

// With the final bit found and cleared, the stream goes on into what follows:
// here an empty stored block, then a final empty block of fixed codes.
TEST_P(FinalBlock, IsFoundWhereTheStreamCanBeLeftOpen)
{
    const StreamCase& param = GetParam();
    const ByteVector data = param.make(param.size);
    ByteVector stream = ZlibDeflate(data, param.level);
    const auto final = FindFinalBlock(stream);
    ASSERT_TRUE(final);
    // endBit is one past the block's last bit, so only padding of at most 7 bits may follow: an
    // endBit of 77 means 10 bytes.
    EXPECT_EQ((final->endBit + 7) / 8, stream.size());
    ASSERT_TRUE(stream[final->headerBit / 8] >> final->headerBit % 8 & 1);

    // Deflate numbers bits from the lowest of each byte: headerBit 19 is bit 3 of byte 2, cleared
    // by the mask 0xF7.
    stream[final->headerBit / 8] &= static_cast<std::uint8_t>(~(1u << final->headerBit % 8));
    // The stored block's three header bits are zeros taken from the padding. In 10 bytes an endBit
    // of 77 leaves just enough; 78 leaves two, so a zero byte is added.
    if (8 * stream.size() - final->endBit < 3)
        stream.push_back(0);
    // 00 00 ff ff is the stored block's length 0 and its complement. 03 00 holds the final bit,
    // type 1 and the seven-bit end-of-block code.
    for (const std::uint8_t byte : {0x00, 0x00, 0xff, 0xff, 0x03, 0x00})
        stream.push_back(byte);
    EXPECT_EQ(InflateAgainst(stream, data, -MAX_WBITS), "");
}

INSTANTIATE_TEST_SUITE_P(Kinds, FinalBlock, ::testing::ValuesIn(kStreams),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FinalBlockOfBrokenStream, IsNotFound)
{
    const ByteVector data = PhotoRows(100000);
    const ByteVector stream = ZlibDeflate(data, 6);
    // Only the first half is kept, so the final block's end is cut away.
    EXPECT_FALSE(FindFinalBlock(ByteVector(stream.begin(), stream.end() - stream.size() / 2)));
    EXPECT_FALSE(FindFinalBlock(ByteVector{0x07})); // block type 3, which deflate has not
}

} // namespace
