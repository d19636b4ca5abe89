#include "metadata/exif_for_output.h"

#include "metadata/exif_in_place.h"
#include "metadata/exiv2_errors.h"

#include <exiv2/exif.hpp>

namespace {

bool SetIfPresent(Exiv2::ExifData& exif, const char* key, std::uint32_t value)
{
    const auto tag = exif.findKey(Exiv2::ExifKey(key));
    if (tag == exif.end() || tag->toLong() == static_cast<long>(value))
        return false;
    // The type the file used, where the value still fits it.
    if (tag->typeId() == Exiv2::unsignedShort && value <= 0xFFFF)
        *tag = static_cast<std::uint16_t>(value);
    else
        *tag = value;
    return true;
}

// Whether exiv2 reads the EXIF structure whole, with no damage reported.
bool ReadsWhole(const std::vector<std::uint8_t>& exif, Exiv2::ExifData& tags, Exiv2::ByteOrder& order)
{
    const Exiv2Errors errors;
    order = Exiv2::ExifParser::decode(tags, exif.data(), static_cast<std::uint32_t>(exif.size()));
    return order != Exiv2::invalidByteOrder && !errors.Any();
}

// The block with the changes made, in place where they fit (exiv2 then leaves the
// rest of its bytes as they were), else written anew.
std::vector<std::uint8_t> Rewritten(std::vector<std::uint8_t> exif, Exiv2::ByteOrder order,
                                    const Exiv2::ExifData& tags)
{
    Exiv2::Blob rewritten;
    if (Exiv2::ExifParser::encode(rewritten, exif.data(), static_cast<std::uint32_t>(exif.size()), order, tags)
        == Exiv2::wmNonIntrusive)
        return exif;
    return rewritten;
}

// exiv2 rewrites the block whole, where its directories could not be edited in
// place; nothing where it cannot read them either.
std::optional<std::vector<std::uint8_t>> WrittenAnew(std::vector<std::uint8_t> exif, QSize size, bool upright)
{
    Exiv2::ExifData tags;
    Exiv2::ByteOrder order = Exiv2::invalidByteOrder;
    if (!ReadsWhole(exif, tags, order))
        return std::nullopt;
    const bool turned = upright && SetIfPresent(tags, "Exif.Image.Orientation", 1);
    bool changed = turned;
    const auto width = static_cast<std::uint32_t>(size.width());
    const auto height = static_cast<std::uint32_t>(size.height());
    changed |= SetIfPresent(tags, "Exif.Photo.PixelXDimension", width);
    changed |= SetIfPresent(tags, "Exif.Photo.PixelYDimension", height);
    changed |= SetIfPresent(tags, "Exif.Image.ImageWidth", width);
    changed |= SetIfPresent(tags, "Exif.Image.ImageLength", height);
    if (turned)
        Exiv2::ExifThumb(tags).erase();
    if (!changed)
        return exif;
    // A hostile block can make an edit in place land on its own directory: what is
    // written must read whole again.
    std::vector<std::uint8_t> written = Rewritten(std::move(exif), order, tags);
    Exiv2::ExifData check;
    if (!ReadsWhole(written, check, order))
        return std::nullopt;
    return written;
}

} // namespace

std::optional<std::vector<std::uint8_t>> ExifForOutput(std::vector<std::uint8_t> exif, QSize size, bool upright)
{
    std::optional<std::vector<std::uint8_t>> edited = EditExifInPlace(exif, size, upright);
    if (edited)
        return edited;
    return WrittenAnew(std::move(exif), size, upright);
}
