#include "metadata/exiv2_errors.h"
#include "metadata/file_bytes.h"
#include "metadata/format_blocks.h"

#include <exiv2/exif.hpp>
#include <exiv2/tags.hpp>

#include <set>

using namespace std::string_view_literals;

namespace {

// A TIFF file's first directory describes its pixels; of it, only the tags that
// describe the photograph mean anything to another file. The orientation is applied
// to the output's pixels, so it is left behind too.
bool DescribesThePhotograph(const Exiv2::Exifdatum& datum)
{
    static const std::set<std::string> kImageTags = {"Artist",   "Copyright", "DateTime", "ImageDescription",
                                                     "Make",     "Model",     "Software"};
    const std::string group = datum.groupName();
    if (group == "Image")
        return kImageTags.count(datum.tagName()) != 0;
    return group == "Photo" || group == "GPSInfo" || group == "Iop" || group == "MakerNote"
        || Exiv2::ExifTags::isMakerGroup(group);
}

// The bytes of a tag's value as they stand in the file.
std::vector<std::uint8_t> ValueBytes(const Exiv2::Exifdatum& datum, Exiv2::ByteOrder order)
{
    std::vector<std::uint8_t> bytes(datum.size());
    datum.copy(bytes.data(), order);
    return bytes;
}

} // namespace

// exiv2 reads a whole TIFF file's directories as EXIF: XMP and IPTC are the values
// of two of their tags.
void ReadTiffBlocks(FileBytes file, PhotoMetadata& metadata)
{
    metadata.orientationApplied = true;
    if (StartsWith(file, "II+\0"sv) || StartsWith(file, "MM\0+"sv)) {
        ReadBigTiffBlocks(file, metadata);
        return;
    }
    try {
        const Exiv2Errors errors;
        Exiv2::ExifData tags;
        const Exiv2::ByteOrder order =
            Exiv2::ExifParser::decode(tags, file.data(), static_cast<std::uint32_t>(file.size()));
        if (order == Exiv2::invalidByteOrder || errors.Any()) {
            metadata.damagedLeftOut |= kExifBlock;
            return;
        }
        metadata.colourRead = true;
        Exiv2::ExifData photograph;
        for (const Exiv2::Exifdatum& datum : tags) {
            if (datum.key() == "Exif.Image.XMLPacket")
                metadata.xmp = ToString(ValueBytes(datum, order));
            else if (datum.key() == "Exif.Image.IPTCNAA")
                metadata.iptc = ValueBytes(datum, order);
            else if (datum.key() == "Exif.Image.ImageResources")
                metadata.photoshop = ValueBytes(datum, order);
            else if (datum.key() == "Exif.Image.InterColorProfile")
                metadata.iccProfile = ValueBytes(datum, order);
            else if (DescribesThePhotograph(datum))
                photograph.add(datum);
        }
        if (photograph.empty())
            return;
        Exiv2::Blob exif;
        Exiv2::ExifParser::encode(exif, order, photograph);
        metadata.exif = std::move(exif);
    } catch (const std::exception&) {
        metadata.damagedLeftOut |= kExifBlock;
    }
}
