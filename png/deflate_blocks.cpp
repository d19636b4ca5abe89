#include "png/deflate_blocks.h"

#include <QtEndian>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

// Written by hand: libdeflate neither leaves a stream open nor tells where its
// blocks begin, and zlib's inflate, which can stop at each block (Z_BLOCK), also
// writes out every byte it decodes: 20 % of libdeflate's compression time on a
// photograph, against 17 % for this walk (bench/README.md). Only the codes are
// read here; nothing is decoded into bytes.

namespace {

constexpr int kMaxCodeLength = 15;
constexpr int kLitLenSymbols = 288;
constexpr int kDistanceSymbols = 32;
constexpr int kEndOfBlock = 256;

// Extra bits after length symbols 257 to 287 and after distance symbols 0 to 31;
// the last two of each never occur in a well-formed stream.
constexpr std::array<std::uint8_t, 31> kLengthExtraBits = {
    0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0, 0, 0};
constexpr std::array<std::uint8_t, kDistanceSymbols> kDistanceExtraBits = {
    0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 0, 0};

// The order in which a dynamic block's header gives the code-length code's lengths.
constexpr std::array<std::uint8_t, 19> kCodeLengthOrder = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5,
                                                           11, 4, 12, 3, 13, 2, 14, 1, 15};

// Reads bits lowest first through a 64-bit buffer refilled a word at a time, so
// that a code costs a table look-up and a shift.
class BitReader {
public:
    explicit BitReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    // At least 56 bits in the buffer, zeros past the end.
    void Refill()
    {
        if (next_ + 8 <= bytes_.size()) {
            std::uint64_t word;
            std::memcpy(&word, bytes_.data() + next_, 8);
            buffer_ |= qFromLittleEndian(word) << available_;
            next_ += (63 - available_) >> 3;
            available_ |= 56;
            return;
        }
        while (available_ <= 56) {
            const std::uint64_t byte = next_ < bytes_.size() ? bytes_[next_] : 0;
            buffer_ |= byte << available_;
            ++next_;
            available_ += 8;
        }
    }

    // The buffered bits; Refill first where fewer than needed may be left.
    std::uint64_t Peek() const { return buffer_; }

    void Skip(int count)
    {
        buffer_ >>= count;
        available_ -= count;
    }

    unsigned Read(int count)
    {
        if (available_ < count)
            Refill();
        const auto value = static_cast<unsigned>(buffer_ & ((std::uint64_t{1} << count) - 1));
        Skip(count);
        return value;
    }

    void SkipToByte() { Skip(available_ % 8); }

    // Skips whole bytes; the reader is on a byte boundary.
    void SkipBytes(std::size_t count)
    {
        next_ = bit() / 8 + count;
        buffer_ = 0;
        available_ = 0;
    }

    std::size_t bit() const { return 8 * next_ - static_cast<std::size_t>(available_); }
    bool Overran() const { return bit() > 8 * bytes_.size(); }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t next_ = 0;
    std::uint64_t buffer_ = 0;
    int available_ = 0;
};

// A canonical Huffman code as one table indexed by the next `bits` bits of the
// stream: each entry holds the symbol and its code's length, zero where no code
// leads (a code that is not complete).
class HuffmanTable {
public:
    // False if the lengths over-subscribe the code.
    bool Build(std::span<const std::uint8_t> lengths)
    {
        std::array<int, kMaxCodeLength + 1> count{};
        for (const std::uint8_t length : lengths)
            ++count[length];
        count[0] = 0;
        bits_ = 1;
        for (int length = 1; length <= kMaxCodeLength; ++length)
            if (count[length] != 0)
                bits_ = length;
        std::array<unsigned, kMaxCodeLength + 1> next{};
        unsigned code = 0;
        for (int length = 1; length <= kMaxCodeLength; ++length) {
            code = (code + count[length - 1]) << 1;
            next[length] = code;
            if (code + count[length] > (1u << length))
                return false;
        }
        const std::size_t size = std::size_t{1} << bits_;
        std::fill_n(entries_.begin(), size, 0);
        for (std::size_t symbol = 0; symbol < lengths.size(); ++symbol) {
            const int length = lengths[symbol];
            if (length == 0)
                continue;
            // Deflate sends a code's bits from its highest; the table is indexed by
            // them as read, lowest first.
            const unsigned reversed = Reverse(next[length]++, length);
            const auto entry = static_cast<std::uint16_t>(symbol << 4 | static_cast<unsigned>(length));
            for (std::size_t at = reversed; at < size; at += std::size_t{1} << length)
                entries_[at] = entry;
        }
        return true;
    }

    // The next symbol, or -1 where no code leads. The reader holds at least 15 bits.
    int Decode(BitReader& reader) const
    {
        const std::uint16_t entry = entries_[reader.Peek() & ((std::uint64_t{1} << bits_) - 1)];
        const int length = entry & 15;
        if (length == 0)
            return -1;
        reader.Skip(length);
        return entry >> 4;
    }

private:
    static unsigned Reverse(unsigned code, int length)
    {
        unsigned reversed = 0;
        for (int i = 0; i < length; ++i, code >>= 1)
            reversed = reversed << 1 | (code & 1);
        return reversed;
    }

    std::array<std::uint16_t, std::size_t{1} << kMaxCodeLength> entries_;
    int bits_ = 1;
};

struct BlockCodes {
    HuffmanTable litLen;
    HuffmanTable distance;
};

bool BuildFixedCodes(BlockCodes& codes)
{
    std::array<std::uint8_t, kLitLenSymbols> litLen{};
    std::fill(litLen.begin(), litLen.begin() + 144, 8);
    std::fill(litLen.begin() + 144, litLen.begin() + 256, 9);
    std::fill(litLen.begin() + 256, litLen.begin() + 280, 7);
    std::fill(litLen.begin() + 280, litLen.end(), 8);
    std::array<std::uint8_t, kDistanceSymbols> distance;
    distance.fill(5);
    return codes.litLen.Build(litLen) && codes.distance.Build(distance);
}

bool ReadDynamicCodes(BitReader& reader, BlockCodes& codes)
{
    const unsigned litLenCount = reader.Read(5) + 257;
    const unsigned distanceCount = reader.Read(5) + 1;
    const unsigned codeLengthCount = reader.Read(4) + 4;
    std::array<std::uint8_t, 19> codeLengthLengths{};
    for (unsigned i = 0; i < codeLengthCount; ++i)
        codeLengthLengths[kCodeLengthOrder[i]] = static_cast<std::uint8_t>(reader.Read(3));
    HuffmanTable codeLengthCode;
    if (!codeLengthCode.Build(codeLengthLengths))
        return false;

    // Literal/length and distance lengths form one sequence: a run may cross from
    // one to the other.
    std::array<std::uint8_t, kLitLenSymbols + kDistanceSymbols> lengths{};
    const unsigned total = litLenCount + distanceCount;
    for (unsigned at = 0; at < total;) {
        reader.Refill();
        const int symbol = codeLengthCode.Decode(reader);
        if (symbol < 0)
            return false;
        if (symbol < 16) {
            lengths[at++] = static_cast<std::uint8_t>(symbol);
            continue;
        }
        std::uint8_t repeated = 0;
        unsigned run = 0;
        if (symbol == 16) {
            if (at == 0)
                return false;
            repeated = lengths[at - 1];
            run = 3 + reader.Read(2);
        } else {
            run = symbol == 17 ? 3 + reader.Read(3) : 11 + reader.Read(7);
        }
        if (at + run > total)
            return false;
        std::fill_n(lengths.begin() + at, run, repeated);
        at += run;
    }
    const std::span<const std::uint8_t> all(lengths.data(), total);
    return codes.litLen.Build(all.first(litLenCount)) && codes.distance.Build(all.subspan(litLenCount));
}

// Reads codes up to the end-of-block code. False at a code that leads nowhere.
bool SkipCodes(BitReader& reader, const BlockCodes& codes)
{
    while (!reader.Overran()) {
        // Enough for the longest length code, its extra bits, a distance code and
        // its extra bits: 15 + 5 + 15 + 13.
        reader.Refill();
        const int symbol = codes.litLen.Decode(reader);
        if (symbol < 0)
            return false;
        if (symbol < kEndOfBlock)
            continue;
        if (symbol == kEndOfBlock)
            return true;
        reader.Skip(kLengthExtraBits[static_cast<std::size_t>(symbol - 257)]);
        const int distance = codes.distance.Decode(reader);
        if (distance < 0)
            return false;
        reader.Skip(kDistanceExtraBits[static_cast<std::size_t>(distance)]);
    }
    return false;
}

bool SkipStored(BitReader& reader)
{
    reader.SkipToByte();
    const unsigned length = reader.Read(16);
    if ((reader.Read(16) ^ length) != 0xffff)
        return false;
    reader.SkipBytes(length);
    return true;
}

} // namespace

std::optional<DeflateFinalBlock> FindFinalBlock(std::span<const std::uint8_t> stream)
{
    BitReader reader(stream);
    // Two tables of 32 K entries each: too large for the stack of every thread.
    const auto codes = std::make_unique<BlockCodes>();
    for (;;) {
        const std::size_t headerBit = reader.bit();
        const bool final = reader.Read(1) != 0;
        bool ok = false;
        switch (reader.Read(2)) {
        case 0: ok = SkipStored(reader); break;
        case 1: ok = BuildFixedCodes(*codes) && SkipCodes(reader, *codes); break;
        case 2: ok = ReadDynamicCodes(reader, *codes) && SkipCodes(reader, *codes); break;
        default: break;
        }
        if (!ok || reader.Overran())
            return std::nullopt;
        if (final)
            return DeflateFinalBlock{headerBit, reader.bit()};
    }
}
