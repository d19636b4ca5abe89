// exiv2 (0.27) reads no BigTIFF, so a BigTIFF's first directory is walked here for
// the blocks it holds whole: XMP, IPTC and the ICC profile, each one tag's bytes,
// and the orientation the decoder turns its pixels by.
// Its EXIF is a structure of directories exiv2 would have to write anew as a TIFF
// one; where the file has any, the warning says it was left out.
#include "metadata/file_bytes.h"
#include "metadata/format_blocks.h"
#include "metadata/tiff_entry.h"

#include "image/orientation.h"

#include <QtEndian>

namespace {

constexpr std::size_t kHeaderBytes = 16;
constexpr std::size_t kEntryBytes = 20;
constexpr std::uint16_t kShort = 3;

enum Tag : std::uint16_t {
    kImageDescription = 270,
    kMake = 271,
    kModel = 272,
    kOrientation = 274,
    kSoftware = 305,
    kDateTime = 306,
    kArtist = 315,
    kXmp = 700,
    kCopyright = 33432,
    kIptc = 33723,
    kExifDirectory = 34665,
    kIccProfile = 34675,
    kGpsDirectory = 34853,
};

class BigTiff {
public:
    explicit BigTiff(FileBytes file) : file_(file), little_(file[0] == 'I') {}

    bool Holds(std::uint64_t at, std::uint64_t size) const { return at <= file_.size() && size <= file_.size() - at; }
    std::uint16_t Read16(std::size_t at) const { return Read<std::uint16_t>(at); }
    std::uint64_t Read64(std::size_t at) const { return Read<std::uint64_t>(at); }
    FileBytes Bytes(std::size_t at, std::size_t size) const { return file_.subspan(at, size); }
    TiffEntry<std::uint64_t> Entry(std::size_t at) const { return ReadTiffEntry<std::uint64_t>(file_, at, little_); }

private:
    template <typename Number>
    Number Read(std::size_t at) const
    {
        return ReadTiffNumber<Number>(file_, at, little_);
    }

    FileBytes file_;
    bool little_;
};

// What the photograph's EXIF holds in a TIFF's first directory.
bool IsExifTag(std::uint16_t tag)
{
    for (const Tag exif : {kImageDescription, kMake, kModel, kSoftware, kDateTime, kArtist, kCopyright,
                           kExifDirectory, kGpsDirectory}) {
        if (tag == exif)
            return true;
    }
    return false;
}

} // namespace

void ReadBigTiffBlocks(FileBytes file, PhotoMetadata& metadata)
{
    if (file.size() < kHeaderBytes)
        return;
    const BigTiff tiff(file);
    const std::uint64_t directory = tiff.Read64(8);
    if (tiff.Read16(4) != 8 || !tiff.Holds(directory, 8))
        return;
    const std::uint64_t count = tiff.Read64(directory);
    if (count > file.size() / kEntryBytes || !tiff.Holds(directory + 8, count * kEntryBytes)) {
        metadata.damagedLeftOut |= kExifBlock;
        return;
    }
    metadata.colourRead = true;
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::size_t at = directory + 8 + i * kEntryBytes;
        const TiffEntry<std::uint64_t> entry = tiff.Entry(at);
        const std::uint16_t tag = entry.tag;
        const std::uint64_t bytes = TiffTypeBytes<std::uint64_t>(entry.type) * entry.count;
        if (IsExifTag(tag)) {
            metadata.damagedLeftOut |= kExifBlock;
            continue;
        }
        if (tag == kOrientation && entry.type == kShort && entry.count == 1) {
            metadata.turn = TurnOfOrientation(tiff.Read16(at + 12));
            continue;
        }
        if (tag != kXmp && tag != kIptc && tag != kIccProfile)
            continue;
        const std::uint64_t valueAt = bytes <= 8 ? at + 12 : entry.offset;
        if (!tiff.Holds(valueAt, bytes)) {
            metadata.damagedLeftOut |= tag == kXmp ? kXmpBlock : tag == kIptc ? kIptcBlock : kIccProfileBlock;
            continue;
        }
        const FileBytes value = tiff.Bytes(valueAt, bytes);
        if (tag == kXmp)
            metadata.xmp = ToString(value);
        else if (tag == kIptc)
            metadata.iptc = ToVector(value);
        else
            metadata.iccProfile = ToVector(value);
    }
}
