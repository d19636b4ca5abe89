#pragma once

#include <QtEndian>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

// A GIF file's bytes, read block by block from the start: the image reader walks
// them to the first image's end, the metadata reader to the comments and the XMP.
// Reading past the end is never done: Has() says what is there.
class GifBlocks {
public:
    static constexpr std::size_t kScreenEnd = 13; // the signature and the logical screen
    static constexpr std::uint8_t kExtension = 0x21;
    static constexpr std::uint8_t kImage = 0x2C;
    static constexpr std::uint8_t kColourTableFlag = 0x80;

    explicit GifBlocks(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    bool Has(std::size_t count) const { return at_ + count <= bytes_.size(); }
    std::size_t At() const { return at_; }
    std::uint8_t Byte(std::size_t offset = 0) const { return bytes_[at_ + offset]; }
    int Little16(std::size_t offset) const { return qFromLittleEndian<quint16>(bytes_.data() + at_ + offset); }
    void Skip(std::size_t count) { at_ += count; }

    // A colour table whose presence and size `flags` give.
    void SkipColourTable(std::uint8_t flags)
    {
        if (flags & kColourTableFlag)
            at_ += 3 * (std::size_t{2} << (flags & 7));
    }

    // Data sub-blocks up to and with the empty one that ends them, their bytes
    // appended to `content` where given; false if the file ends first.
    bool SkipSubBlocks(std::string* content = nullptr)
    {
        while (Has(1)) {
            const std::size_t size = Byte();
            if (content != nullptr && Has(1 + size))
                content->append(reinterpret_cast<const char*>(bytes_.data() + at_ + 1), size);
            at_ += 1 + size;
            if (size == 0)
                return true;
        }
        return false;
    }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
};
