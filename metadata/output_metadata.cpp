#include "metadata/output_metadata.h"

#include "metadata/exiv2_errors.h"

#include <exiv2/exif.hpp>
#include <exiv2/iptc.hpp>
#include <exiv2/xmp_exiv2.hpp>

#include <QStringDecoder>

#include <optional>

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

std::optional<std::vector<std::uint8_t>> ExifForOutput(std::vector<std::uint8_t> exif, QSize size, bool upright)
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

bool SetIfPresent(Exiv2::XmpData& xmp, const char* key, std::uint32_t value)
{
    const auto property = xmp.findKey(Exiv2::XmpKey(key));
    if (property == xmp.end() || property->toString() == std::to_string(value))
        return false;
    *property = std::to_string(value);
    return true;
}

std::optional<Exiv2::XmpData> DecodeXmp(const std::string& packet)
{
    Exiv2::XmpData xmp;
    if (Exiv2::XmpParser::decode(xmp, packet) != 0)
        return std::nullopt;
    return xmp;
}

// A JPEG's extended XMP joins the main packet: a PNG text chunk has room for both.
bool MergeExtended(Exiv2::XmpData& xmp, const std::string& extended, bool& damaged)
{
    if (extended.empty())
        return false;
    const std::optional<Exiv2::XmpData> rest = DecodeXmp(extended);
    if (!rest) {
        damaged = true;
        return false;
    }
    for (const Exiv2::Xmpdatum& property : *rest)
        xmp.add(property);
    const auto note = xmp.findKey(Exiv2::XmpKey("Xmp.xmpNote.HasExtendedXMP"));
    if (note != xmp.end())
        xmp.erase(note);
    return true;
}

std::optional<std::string> XmpForOutput(const std::string& packet, const std::string& extended, QSize size,
                                        bool upright, bool& damaged)
{
    const Exiv2Errors errors;
    std::optional<Exiv2::XmpData> xmp = DecodeXmp(packet);
    if (!xmp || errors.Any())
        return std::nullopt;
    bool changed = MergeExtended(*xmp, extended, damaged);
    const auto width = static_cast<std::uint32_t>(size.width());
    const auto height = static_cast<std::uint32_t>(size.height());
    if (upright)
        changed |= SetIfPresent(*xmp, "Xmp.tiff.Orientation", 1);
    changed |= SetIfPresent(*xmp, "Xmp.exif.PixelXDimension", width);
    changed |= SetIfPresent(*xmp, "Xmp.exif.PixelYDimension", height);
    changed |= SetIfPresent(*xmp, "Xmp.tiff.ImageWidth", width);
    changed |= SetIfPresent(*xmp, "Xmp.tiff.ImageLength", height);
    if (!changed)
        return packet;
    std::string rewritten;
    if (Exiv2::XmpParser::encode(rewritten, *xmp) != 0)
        return std::nullopt;
    return rewritten;
}

bool IptcReadable(const std::vector<std::uint8_t>& iptc)
{
    const Exiv2Errors errors;
    Exiv2::IptcData datasets;
    return Exiv2::IptcParser::decode(datasets, iptc.data(), static_cast<std::uint32_t>(iptc.size())) == 0
        && !errors.Any();
}

// Comments were stored as bytes; those that are not UTF-8 are taken for Latin-1,
// as JPEG and GIF writers of old wrote them.
QString CommentText(const std::string& bytes)
{
    const std::string text = bytes.substr(0, bytes.find('\0'));
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString decoded = utf8.decode(QByteArrayView(text));
    return utf8.hasError() ? QString::fromLatin1(text) : decoded;
}

// Each block on its own: one that cannot be read is left out, the others kept.
template <typename Block, typename Make>
void Carry(const Block& block, Block& into, bool& damaged, Make make)
{
    if (block.empty())
        return;
    try {
        std::optional<Block> made = make();
        if (made)
            into = std::move(*made);
        else
            damaged = true;
    } catch (const std::exception&) {
        damaged = true;
    }
}

} // namespace

OutputMetadata MetadataForOutput(const PhotoMetadata& source, QSize outputSize)
{
    OutputMetadata output;
    output.damagedLeftOut = source.damagedLeftOut;
    bool& damaged = output.damagedLeftOut;
    PngMetadata& chunks = output.chunks;
    Carry(source.exif, chunks.exif, damaged, [&] { return ExifForOutput(source.exif, outputSize, source.orientationApplied); });
    Carry(source.xmp, chunks.xmp, damaged,
          [&] { return XmpForOutput(source.xmp, source.extendedXmp, outputSize, source.orientationApplied, damaged); });
    Carry(source.iptc, chunks.iptc, damaged,
          [&] {
        return IptcReadable(source.iptc) ? std::optional(source.iptc) : std::optional<std::vector<std::uint8_t>>();
    });
    chunks.texts = source.texts;
    for (const std::string& comment : source.comments)
        chunks.comments.push_back(CommentText(comment));
    return output;
}
