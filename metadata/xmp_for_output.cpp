#include "metadata/xmp_for_output.h"

#include "metadata/exiv2_errors.h"

#include <exiv2/xmp_exiv2.hpp>

#include <QXmlStreamReader>

namespace {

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

// The properties an output may have to change, by namespace and name.
bool IsChangedProperty(QStringView space, QStringView name, bool upright)
{
    if (space == u"http://ns.adobe.com/tiff/1.0/")
        return (upright && name == u"Orientation") || name == u"ImageWidth" || name == u"ImageLength";
    return space == u"http://ns.adobe.com/exif/1.0/" && (name == u"PixelXDimension" || name == u"PixelYDimension");
}

// Writers such as Capture One repeat a property, which the XMP toolkit refuses
// while exiftool and photo managers read the rest. Such a packet is kept as it is
// where it is well-formed XML and holds nothing the output would change.
bool KeepsAsItIs(const std::string& packet, bool upright)
{
    QXmlStreamReader xml(QByteArray::fromStdString(packet));
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (IsChangedProperty(xml.namespaceUri(), xml.name(), upright))
            return false;
        for (const QXmlStreamAttribute& attribute : xml.attributes()) {
            if (IsChangedProperty(attribute.namespaceUri(), attribute.name(), upright))
                return false;
        }
    }
    return !xml.hasError();
}

} // namespace

std::optional<std::string> XmpForOutput(const std::string& packet, const std::string& extended, QSize size,
                                        bool upright, bool& damaged)
{
    const Exiv2Errors errors;
    std::optional<Exiv2::XmpData> xmp = DecodeXmp(packet);
    if (!xmp || errors.Any()) {
        if (extended.empty() && KeepsAsItIs(packet, upright))
            return packet;
        return std::nullopt;
    }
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
