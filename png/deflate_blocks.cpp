#include "png/deflate_blocks.h"

#include <QtEndian>

#include <algorithm>
#include <array>
#include <cstring>

// Written by hand: libdeflate neither leaves a stream open nor tells where its
// blocks begin, and zlib's inflate, which can stop at each block (Z_BLOCK), also
// writes out every byte it decodes. Here only the codes are read, and nothing is
// decoded into bytes. libdeflate ends a block every 14 KB or so of a photograph's
// rows, so building a block's tables must cost little beside reading its codes:
// each table is indexed by a few bits, and the rare longer codes are read one bit
// at a time.

namespace {

constexpr int kMaxCodeLength = 15;
constexpr int kLitLenSymbols = 288;
constexpr int kDistanceSymbols = 32;
constexpr int kEndOfBlock = 256;
constexpr int kFirstLength = 257;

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

// What a code stands for, as far as walking past it goes.
enum class CodeKind : std::uint8_t {
    Slow,       // longer than the table's index, or leading nowhere: read bit by bit
    Plain,      // a literal, or a distance
    Length,     // a distance code follows
    EndOfBlock,
};

// One table entry: the code's kind and the bits it takes, its extra bits included.
struct CodeEntry {
    CodeKind kind;
    std::uint8_t bits;
};

// A canonical Huffman code, read bit by bit by counting codes length by length,
// as RFC 1951's own decoder does.
class CanonicalCode {
public:
    // False if the lengths over-subscribe the code.
    bool Build(std::span<const std::uint8_t> lengths)
    {
        count_.fill(0);
        for (const std::uint8_t length : lengths)
            ++count_[length];
        count_[0] = 0;
        int left = 1;
        for (int length = 1; length <= kMaxCodeLength; ++length) {
            left = 2 * left - count_[length];
            if (left < 0)
                return false;
        }
        std::array<std::uint16_t, kMaxCodeLength + 2> offset{};
        for (int length = 1; length <= kMaxCodeLength; ++length)
            offset[length + 1] = static_cast<std::uint16_t>(offset[length] + count_[length]);
        for (std::size_t symbol = 0; symbol < lengths.size(); ++symbol)
            if (lengths[symbol] != 0)
                symbols_[offset[lengths[symbol]]++] = static_cast<std::uint16_t>(symbol);
        return true;
    }

    // The next code's symbol, or -1 where no code leads; its bits skipped, not
    // its extra bits. The reader holds at least 15 bits.
    int Decode(BitReader& reader) const
    {
        std::uint64_t bits = reader.Peek();
        int code = 0;
        int first = 0;
        int index = 0;
        for (int length = 1; length <= kMaxCodeLength; ++length, bits >>= 1) {
            code |= static_cast<int>(bits & 1);
            const int count = count_[length];
            if (code - first < count) {
                reader.Skip(length);
                return symbols_[static_cast<std::size_t>(index + code - first)];
            }
            index += count;
            first = (first + count) << 1;
            code <<= 1;
        }
        return -1;
    }

    // Calls visit(symbol, code, length) for each code of up to `maxLength` bits.
    template <typename Visit>
    void ForEachCode(int maxLength, Visit visit) const
    {
        unsigned code = 0;
        std::size_t sorted = 0;
        for (int length = 1; length <= maxLength; ++length, code <<= 1) {
            for (int i = 0; i < count_[length]; ++i, ++code)
                visit(symbols_[sorted++], code, length);
        }
    }

private:
    std::array<std::uint16_t, kMaxCodeLength + 1> count_;
    std::array<std::uint16_t, kLitLenSymbols> symbols_;
};

using KindOf = CodeKind (*)(int symbol);
using ExtraBitsOf = int (*)(int symbol);

// A code whose symbols have kinds and extra bits: codes of up to kTableBits bits
// are read in one look-up, longer ones bit by bit.
class CodeTable {
public:
    static constexpr int kTableBits = 10;

    CodeTable(KindOf kindOf, ExtraBitsOf extraBitsOf) : kindOf_(kindOf), extraBitsOf_(extraBitsOf) {}

    // False if the lengths over-subscribe the code.
    bool Build(std::span<const std::uint8_t> lengths)
    {
        if (!code_.Build(lengths))
            return false;
        entries_.fill(CodeEntry{CodeKind::Slow, 0});
        code_.ForEachCode(kTableBits, [this](int symbol, unsigned code, int length) {
            const CodeKind kind = kindOf_(symbol);
            if (kind == CodeKind::Slow)
                return;
            const CodeEntry entry{kind, static_cast<std::uint8_t>(length + extraBitsOf_(symbol))};
            // Deflate sends a code's bits from its highest; the table is indexed
            // by them as read, lowest first.
            for (std::size_t at = Reverse(code, length); at < entries_.size(); at += std::size_t{1} << length)
                entries_[at] = entry;
        });
        return true;
    }

    // The next code's entry, its bits skipped; Slow with no bits skipped where
    // the code is longer than the table's index or leads nowhere. The reader
    // holds at least 15 bits.
    CodeEntry Next(BitReader& reader) const
    {
        const CodeEntry entry = entries_[reader.Peek() & (entries_.size() - 1)];
        reader.Skip(entry.bits);
        return entry;
    }

    // The kind of the code whose entry Next gave, its bits and extra bits
    // skipped, read bit by bit where the look-up could not tell it. The reader
    // holds at least 20 bits.
    CodeKind Finish(BitReader& reader, CodeEntry entry) const
    {
        if (entry.kind != CodeKind::Slow)
            return entry.kind;
        const int symbol = code_.Decode(reader);
        if (symbol < 0)
            return CodeKind::Slow;
        reader.Skip(extraBitsOf_(symbol));
        return kindOf_(symbol);
    }

private:
    static unsigned Reverse(unsigned code, int length)
    {
        unsigned reversed = 0;
        for (int i = 0; i < length; ++i, code >>= 1)
            reversed = reversed << 1 | (code & 1);
        return reversed;
    }

    KindOf kindOf_;
    ExtraBitsOf extraBitsOf_;
    CanonicalCode code_;
    std::array<CodeEntry, std::size_t{1} << kTableBits> entries_;
};

CodeKind LitLenKind(int symbol)
{
    if (symbol < kEndOfBlock)
        return CodeKind::Plain;
    if (symbol == kEndOfBlock)
        return CodeKind::EndOfBlock;
    // 286 and 287 have codes in the fixed code but never occur.
    return symbol < kLitLenSymbols - 2 ? CodeKind::Length : CodeKind::Slow;
}

int LitLenExtraBits(int symbol)
{
    return symbol < kFirstLength ? 0 : kLengthExtraBits[static_cast<std::size_t>(symbol - kFirstLength)];
}

CodeKind DistanceKind(int symbol)
{
    return symbol < kDistanceSymbols - 2 ? CodeKind::Plain : CodeKind::Slow;
}

int DistanceExtraBits(int symbol) { return kDistanceExtraBits[static_cast<std::size_t>(symbol)]; }

struct BlockCodes {
    CodeTable litLen{LitLenKind, LitLenExtraBits};
    CodeTable distance{DistanceKind, DistanceExtraBits};

    bool Build(std::span<const std::uint8_t> litLenLengths, std::span<const std::uint8_t> distanceLengths)
    {
        return litLen.Build(litLenLengths) && distance.Build(distanceLengths);
    }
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
    return codes.Build(litLen, distance);
}

bool ReadDynamicCodes(BitReader& reader, BlockCodes& codes)
{
    const unsigned litLenCount = reader.Read(5) + 257;
    const unsigned distanceCount = reader.Read(5) + 1;
    const unsigned codeLengthCount = reader.Read(4) + 4;
    std::array<std::uint8_t, 19> codeLengthLengths{};
    for (unsigned i = 0; i < codeLengthCount; ++i)
        codeLengthLengths[kCodeLengthOrder[i]] = static_cast<std::uint8_t>(reader.Read(3));
    // A few dozen codes a block: read bit by bit, with no table to fill.
    CanonicalCode codeLengthCode;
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
    return codes.Build(all.first(litLenCount), all.subspan(litLenCount));
}

// Reads codes up to the end-of-block code. False at a code that leads nowhere.
bool SkipCodes(BitReader& reader, const BlockCodes& codes)
{
    // Literals come in long runs and the table reads one in at most kTableBits
    // bits: five of them fit in one refill of 56 bits.
    constexpr int kLiteralsPerRefill = 5;
    static_assert(kLiteralsPerRefill * CodeTable::kTableBits <= 56);
    while (!reader.Overran()) {
        reader.Refill();
        CodeEntry entry = codes.litLen.Next(reader);
        for (int i = 1; i < kLiteralsPerRefill && entry.kind == CodeKind::Plain; ++i)
            entry = codes.litLen.Next(reader);
        if (entry.kind == CodeKind::Plain)
            continue;
        // Enough for the longest length code, its extra bits, a distance code and
        // its extra bits: 15 + 5 + 15 + 13.
        reader.Refill();
        switch (codes.litLen.Finish(reader, entry)) {
        case CodeKind::Plain: break;
        case CodeKind::EndOfBlock: return true;
        case CodeKind::Slow: return false;
        case CodeKind::Length:
            if (codes.distance.Finish(reader, codes.distance.Next(reader)) != CodeKind::Plain)
                return false;
            break;
        }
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
    BlockCodes codes;
    for (;;) {
        const std::size_t headerBit = reader.bit();
        const bool final = reader.Read(1) != 0;
        bool ok = false;
        switch (reader.Read(2)) {
        case 0: ok = SkipStored(reader); break;
        case 1: ok = BuildFixedCodes(codes) && SkipCodes(reader, codes); break;
        case 2: ok = ReadDynamicCodes(reader, codes) && SkipCodes(reader, codes); break;
        default: break;
        }
        if (!ok || reader.Overran())
            return std::nullopt;
        if (final)
            return DeflateFinalBlock{headerBit, reader.bit()};
    }
}
