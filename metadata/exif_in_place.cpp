// Written by hand rather than with exiv2: exiv2 writes a changed EXIF block anew
// whole, moving every value and rewriting maker notes from what it understood of
// them (an earlier editor's shifted offsets come out garbled), and it refuses to
// write a block it complained of anywhere, such as a thumbnail directory's link
// past the end. Changing an output's Orientation and dimensions only needs the
// entries of a few directories, patched where they stand.
#include "metadata/exif_in_place.h"

#include "metadata/tiff_entry.h"

#include <QtEndian>

#include <set>

namespace {

constexpr std::size_t kEntryBytes = 12;

enum Type : std::uint16_t { kShort = 3, kLong = 4, kIfd = 13 };

enum Tag : std::uint16_t {
    kImageWidth = 0x0100,
    kImageLength = 0x0101,
    kOrientation = 0x0112,
    kExifDirectory = 0x8769,
    kGpsDirectory = 0x8825,
    kPixelXDimension = 0xA002,
    kPixelYDimension = 0xA003,
    kInteroperabilityDirectory = 0xA005,
};

class TiffBytes {
public:
    explicit TiffBytes(std::vector<std::uint8_t>& bytes) : bytes_(bytes), little_(bytes.size() >= 2 && bytes[0] == 'I') {}

    bool Holds(std::uint64_t at, std::uint64_t size) const { return at <= bytes_.size() && size <= bytes_.size() - at; }

    std::uint16_t Read16(std::size_t at) const { return ReadTiffNumber<std::uint16_t>(bytes_, at, little_); }
    std::uint32_t Read32(std::size_t at) const { return ReadTiffNumber<std::uint32_t>(bytes_, at, little_); }
    TiffEntry<std::uint32_t> ReadEntry(std::size_t at) const { return ReadTiffEntry<std::uint32_t>(bytes_, at, little_); }
    void Write16(std::size_t at, std::uint16_t value)
    {
        little_ ? qToLittleEndian(value, bytes_.data() + at) : qToBigEndian(value, bytes_.data() + at);
    }
    void Write32(std::size_t at, std::uint32_t value)
    {
        little_ ? qToLittleEndian(value, bytes_.data() + at) : qToBigEndian(value, bytes_.data() + at);
    }

    bool WellStarted() const
    {
        return Holds(0, 8) && (StartsAs("II") || StartsAs("MM")) && Read16(2) == 42;
    }

private:
    bool StartsAs(const char (&mark)[3]) const { return bytes_[0] == mark[0] && bytes_[1] == mark[1]; }

    std::vector<std::uint8_t>& bytes_;
    bool little_;
};

struct Entry {
    std::size_t at;  // of its tag, in the block
    std::uint16_t directory;  // the tag of the link to its directory; 0 in the first
    std::uint16_t tag;
    std::uint16_t type;
    std::uint32_t count;
};

// A directory's entries, each value within the block; nothing where the directory
// or a value lies past the end.
std::optional<std::vector<Entry>> ReadDirectory(const TiffBytes& tiff, std::uint32_t offset, std::uint16_t link)
{
    if (!tiff.Holds(offset, 2))
        return std::nullopt;
    const std::uint16_t count = tiff.Read16(offset);
    if (!tiff.Holds(offset + 2, std::uint64_t{count} * kEntryBytes + 4))
        return std::nullopt;
    std::vector<Entry> entries;
    for (std::size_t at = offset + 2; entries.size() < count; at += kEntryBytes) {
        const TiffEntry<std::uint32_t> read = tiff.ReadEntry(at);
        const Entry entry{at, link, read.tag, read.type, read.count};
        const std::uint64_t bytes = TiffTypeBytes<std::uint32_t>(entry.type) * entry.count;
        if (bytes > 4 && !tiff.Holds(read.offset, bytes))
            return std::nullopt;
        entries.push_back(entry);
    }
    return entries;
}

// The directories an output's changes lie in, walked with every link checked.
class Directories {
public:
    explicit Directories(TiffBytes& tiff) : tiff_(tiff) {}

    // The first directory's entries, its sub-directories' after them; false where
    // one is damaged or reached twice.
    bool Walk(std::uint32_t first)
    {
        first_ = first;
        return Add(first, 0);
    }

    const std::vector<Entry>& Entries() const { return entries_; }
    // Where the first directory's link to the next (the thumbnail's) is stored.
    std::size_t NextLinkAt() const { return first_ + 2 + std::size_t{tiff_.Read16(first_)} * kEntryBytes; }

private:
    bool Add(std::uint32_t offset, std::uint16_t link)
    {
        if (!visited_.insert(offset).second)
            return false;
        const std::optional<std::vector<Entry>> entries = ReadDirectory(tiff_, offset, link);
        if (!entries)
            return false;
        entries_.insert(entries_.end(), entries->begin(), entries->end());
        for (const Entry& entry : *entries) {
            if (entry.tag != kExifDirectory && entry.tag != kGpsDirectory && entry.tag != kInteroperabilityDirectory)
                continue;
            if ((entry.type != kLong && entry.type != kIfd) || entry.count != 1
                || !Add(tiff_.Read32(entry.at + 8), entry.tag))
                return false;
        }
        return true;
    }

    TiffBytes& tiff_;
    std::uint32_t first_ = 0;
    std::set<std::uint32_t> visited_;
    std::vector<Entry> entries_;
};

// The entry's one value where it is a SHORT or a LONG held in the entry.
std::optional<std::uint32_t> InlineNumber(const TiffBytes& tiff, const Entry& entry)
{
    if (entry.count != 1)
        return std::nullopt;
    if (entry.type == kShort)
        return tiff.Read16(entry.at + 8);
    if (entry.type == kLong)
        return tiff.Read32(entry.at + 8);
    return std::nullopt;
}

// Makes the entry one number held in itself, unless it is that already: a SHORT
// where `shortOnly` or where it was one and the value fits, else a LONG. Any value
// stored elsewhere is left where it was, unreferenced.
void SetNumber(TiffBytes& tiff, const Entry& entry, std::uint32_t value, bool shortOnly)
{
    if (InlineNumber(tiff, entry) == value)
        return;
    const bool asShort = shortOnly || (entry.type == kShort && value <= 0xFFFF);
    tiff.Write16(entry.at + 2, asShort ? kShort : kLong);
    tiff.Write32(entry.at + 4, 1);
    tiff.Write32(entry.at + 8, 0);
    if (asShort)
        tiff.Write16(entry.at + 8, static_cast<std::uint16_t>(value));
    else
        tiff.Write32(entry.at + 8, value);
}

} // namespace

std::optional<std::vector<std::uint8_t>> EditExifInPlace(std::vector<std::uint8_t> exif, QSize size, bool upright)
{
    TiffBytes tiff(exif);
    if (!tiff.WellStarted())
        return std::nullopt;
    Directories directories(tiff);
    if (!directories.Walk(tiff.Read32(4)))
        return std::nullopt;
    const auto width = static_cast<std::uint32_t>(size.width());
    const auto height = static_cast<std::uint32_t>(size.height());
    bool turned = false;
    for (const Entry& entry : directories.Entries()) {
        const bool first = entry.directory == 0;
        const bool inExif = entry.directory == kExifDirectory;
        if (first && entry.tag == kOrientation && upright) {
            // Any orientation but 1 (as stored) was applied to the pixels.
            turned = InlineNumber(tiff, entry) != 1;
            SetNumber(tiff, entry, 1, true);
        } else if ((first && entry.tag == kImageWidth) || (inExif && entry.tag == kPixelXDimension)) {
            SetNumber(tiff, entry, width, false);
        } else if ((first && entry.tag == kImageLength) || (inExif && entry.tag == kPixelYDimension)) {
            SetNumber(tiff, entry, height, false);
        }
    }
    if (turned)
        tiff.Write32(directories.NextLinkAt(), 0);
    // A hostile block can lay one directory over another's entries, which an edit
    // would then change: what is written must walk whole again.
    if (!Directories(tiff).Walk(tiff.Read32(4)))
        return std::nullopt;
    return exif;
}
