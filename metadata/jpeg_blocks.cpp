#include "metadata/file_bytes.h"
#include "metadata/format_blocks.h"

#include <exiv2/jpgimage.hpp>

#include <map>

using namespace std::string_view_literals;

namespace {

constexpr std::uint8_t kApp1 = 0xE1;
constexpr std::uint8_t kApp2 = 0xE2;
constexpr std::uint8_t kApp13 = 0xED;
constexpr std::uint8_t kComment = 0xFE;
constexpr std::uint8_t kStartOfScan = 0xDA;
constexpr std::uint8_t kEndOfImage = 0xD9;

// "Exif", a zero and a pad byte (a zero too, but some writers put 0xFF there).
constexpr std::string_view kExifHeader = "Exif\0"sv;
constexpr std::size_t kExifHeaderBytes = 6;
constexpr std::string_view kXmpHeader = "http://ns.adobe.com/xap/1.0/\0"sv;
constexpr std::string_view kExtendedXmpHeader = "http://ns.adobe.com/xmp/extension/\0"sv;
constexpr std::string_view kPhotoshopHeader = "Photoshop 3.0\0"sv;
constexpr std::string_view kProfileHeader = "ICC_PROFILE\0"sv;

// Markers that stand alone, without a length: the start of the image, TEM and the
// restart markers.
bool StandsAlone(std::uint8_t marker)
{
    return marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7);
}

// An XMP packet too large for one APP1 segment goes on in segments of its own,
// each with the packet's GUID, its whole length and the offset of its piece; the
// main packet names the GUID in xmpNote:HasExtendedXMP.
class ExtendedXmp {
public:
    explicit ExtendedXmp(std::size_t fileSize) : fileSize_(fileSize) {}

    void Add(FileBytes segment)
    {
        constexpr std::size_t kGuidBytes = 32;
        constexpr std::size_t kHead = kGuidBytes + 8;
        if (segment.size() < kHead)
            return;
        Packet& packet = packets_[ToString(segment.first(kGuidBytes))];
        const std::uint32_t length = BigEndian32(segment, kGuidBytes);
        const std::uint32_t offset = BigEndian32(segment, kGuidBytes + 4);
        const FileBytes piece = segment.subspan(kHead);
        // Packets longer together than the file cannot be made of its segments;
        // nothing is claimed for them.
        const bool first = packet.bytes.empty();
        if ((first && length > fileSize_ - claimed_) || (!first && packet.bytes.size() != length)
            || offset > length || piece.size() > length - offset) {
            packet.broken = true;
            return;
        }
        if (first)
            claimed_ += length;
        packet.bytes.resize(length);
        std::copy(piece.begin(), piece.end(), packet.bytes.begin() + offset);
        packet.covered += piece.size();
    }

    // The packet whose GUID the main packet names; damaged where its pieces do not
    // make it up exactly.
    void PutInto(PhotoMetadata& metadata)
    {
        for (auto& [guid, packet] : packets_) {
            if (metadata.xmp.find(guid) == std::string::npos)
                continue;
            if (packet.broken || packet.covered != packet.bytes.size())
                metadata.damagedLeftOut |= kXmpBlock;
            else
                metadata.extendedXmp = std::move(packet.bytes);
            return;
        }
    }

private:
    struct Packet {
        std::string bytes;
        std::size_t covered = 0;
        bool broken = false;
    };
    std::size_t fileSize_;
    std::size_t claimed_ = 0;
    std::map<std::string, Packet> packets_;
};

// An ICC profile too large for one APP2 segment goes on in others, each with its
// number, counted from 1, and their count; they are joined in number order, as
// libjpeg joins them for the decoder.
class ProfilePieces {
public:
    void Add(FileBytes segment)
    {
        if (segment.size() < 2 || segment[0] == 0 || segment[1] == 0 || (count_ != 0 && segment[1] != count_)
            || !pieces_.emplace(segment[0], segment.subspan(2)).second)
            broken_ = true;
        count_ = segment.size() < 2 ? count_ : segment[1];
    }

    void PutInto(PhotoMetadata& metadata) const
    {
        if (count_ == 0 && !broken_)
            return;
        if (broken_ || pieces_.size() != count_ || pieces_.rbegin()->first != count_) {
            metadata.damagedLeftOut |= kIccProfileBlock;
            return;
        }
        for (const auto& [number, piece] : pieces_)
            metadata.iccProfile.insert(metadata.iccProfile.end(), piece.begin(), piece.end());
    }

private:
    std::map<std::uint8_t, FileBytes> pieces_;
    std::uint8_t count_ = 0;
    bool broken_ = false;
};

// Photoshop's image resources may run over several APP13 segments; IPTC is one of
// them.
void TakeIptc(const std::vector<std::uint8_t>& resources, PhotoMetadata& metadata)
{
    if (resources.empty())
        return;
    const Exiv2::byte* record = nullptr;
    uint32_t headerBytes = 0;
    uint32_t iptcBytes = 0;
    const int found = Exiv2::Photoshop::locateIptcIrb(resources.data(), static_cast<long>(resources.size()),
                                                       &record, &headerBytes, &iptcBytes);
    if (found == 0 && record != nullptr) {
        const auto* iptc = record + headerBytes;
        metadata.iptc.assign(iptc, iptc + iptcBytes);
    } else if (found < 0) {
        metadata.damagedLeftOut |= kIptcBlock;
    }
}

} // namespace

void ReadJpegBlocks(FileBytes file, PhotoMetadata& metadata)
{
    metadata.orientationApplied = true;
    metadata.colourRead = true;
    ExtendedXmp extended(file.size());
    ProfilePieces profile;
    std::vector<std::uint8_t> photoshop;
    std::size_t at = 2;
    while (at + 4 <= file.size() && file[at] == 0xFF) {
        const std::uint8_t marker = file[at + 1];
        if (marker == 0xFF || StandsAlone(marker)) {
            at += marker == 0xFF ? 1 : 2;
            continue;
        }
        if (marker == kStartOfScan || marker == kEndOfImage)
            break;
        const std::size_t length = BigEndian16(file, at + 2);
        if (length < 2 || at + 2 + length > file.size())
            break;
        const FileBytes segment = file.subspan(at + 4, length - 2);
        if (marker == kApp1 && StartsWith(segment, kExifHeader) && metadata.exif.empty())
            metadata.exif = ToVector(From(segment, kExifHeaderBytes));
        else if (marker == kApp1 && StartsWith(segment, kXmpHeader) && metadata.xmp.empty())
            metadata.xmp = ToString(From(segment, kXmpHeader.size()));
        else if (marker == kApp1 && StartsWith(segment, kExtendedXmpHeader))
            extended.Add(From(segment, kExtendedXmpHeader.size()));
        else if (marker == kApp13 && StartsWith(segment, kPhotoshopHeader))
            photoshop.insert(photoshop.end(), segment.begin() + kPhotoshopHeader.size(), segment.end());
        else if (marker == kApp2 && StartsWith(segment, kProfileHeader))
            profile.Add(From(segment, kProfileHeader.size()));
        else if (marker == kComment)
            metadata.comments.push_back(ToString(segment));
        at += 2 + length;
    }
    extended.PutInto(metadata);
    profile.PutInto(metadata);
    TakeIptc(photoshop, metadata);
    metadata.photoshop = std::move(photoshop);
}
