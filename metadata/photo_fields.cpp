#include "metadata/photo_fields.h"

#include "metadata/exiv2_errors.h"

#include <exiv2/exif.hpp>
#include <exiv2/iptc.hpp>
#include <exiv2/xmp_exiv2.hpp>

#include <exception>
#include <QStringDecoder>

#include <initializer_list>
#include <string_view>

namespace {

// The three blocks as exiv2 reads them; empty where a block is missing or
// unreadable.
struct Blocks {
    Exiv2::ExifData exif;
    Exiv2::XmpData xmp;
    Exiv2::IptcData iptc;
};

// A block exiv2 throws on gives no fields, deliberately: its damage is the
// output's warning already, and the fields it would have held are then missing.
template <typename Data, typename Read>
void DecodeBlock(Data& data, Read read)
{
    try {
        if (!read(data))
            data.clear();
    } catch (const std::exception&) {
        data.clear();
    }
}

Blocks Decode(const PhotoMetadata& metadata)
{
    // Listening keeps exiv2's complaints about a damaged block off standard error.
    const Exiv2Errors errors;
    Blocks blocks;
    if (!metadata.exif.empty()) {
        DecodeBlock(blocks.exif, [&](Exiv2::ExifData& exif) {
            return Exiv2::ExifParser::decode(exif, metadata.exif.data(), static_cast<std::uint32_t>(metadata.exif.size()))
                   != Exiv2::invalidByteOrder;
        });
    }
    if (!metadata.xmp.empty())
        DecodeBlock(blocks.xmp, [&](Exiv2::XmpData& xmp) { return Exiv2::XmpParser::decode(xmp, metadata.xmp) == 0; });
    if (!metadata.iptc.empty()) {
        DecodeBlock(blocks.iptc, [&](Exiv2::IptcData& iptc) {
            return Exiv2::IptcParser::decode(iptc, metadata.iptc.data(), static_cast<std::uint32_t>(metadata.iptc.size()))
                   == 0;
        });
    }
    return blocks;
}

// Bytes that are not UTF-8 are Latin-1, as IPTC without its UTF-8 mark and older
// writers' EXIF strings are.
QString FromUtf8OrLatin1(const std::string& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString decoded = utf8.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    return utf8.hasError() ? QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size())) : decoded;
}

// A value's text, trimmed; a language alternative's default text, without the
// « lang="x-default" » exiv2 puts before it; an array's items joined.
QString TextOf(const Exiv2::Metadatum& datum)
{
    if (datum.typeId() == Exiv2::langAlt) {
        const auto& alternatives = static_cast<const Exiv2::LangAltValue&>(datum.value());
        const auto found = alternatives.value_.find("x-default");
        const std::string text = found != alternatives.value_.end() ? found->second
                                 : alternatives.value_.empty()     ? std::string()
                                                                   : alternatives.value_.begin()->second;
        return FromUtf8OrLatin1(text).trimmed();
    }
    if (datum.typeId() == Exiv2::xmpSeq || datum.typeId() == Exiv2::xmpBag) {
        QStringList items;
        for (long i = 0; i < datum.count(); ++i)
            items.append(FromUtf8OrLatin1(datum.toString(i)).trimmed());
        return items.join(QStringLiteral(", "));
    }
    // EXIF ASCII values end in a zero, which some writers repeat.
    QString text = FromUtf8OrLatin1(datum.toString()).trimmed();
    while (text.endsWith(QChar(0)))
        text.chop(1);
    return text.trimmed();
}

template <typename Data, typename Key>
QString Find(const Data& data, const char* key)
{
    const auto found = data.findKey(Key(key));
    return found == data.end() ? QString() : TextOf(*found);
}

// The first of the keys that holds a text, EXIF's, then XMP's, then IPTC's.
QString FirstOf(const Blocks& blocks, std::initializer_list<const char*> keys)
{
    for (const char* key : keys) {
        const QString family = QString::fromLatin1(key).section(QLatin1Char('.'), 0, 0);
        QString text;
        if (family == QLatin1String("Exif"))
            text = Find<Exiv2::ExifData, Exiv2::ExifKey>(blocks.exif, key);
        else if (family == QLatin1String("Xmp"))
            text = Find<Exiv2::XmpData, Exiv2::XmpKey>(blocks.xmp, key);
        else
            text = Find<Exiv2::IptcData, Exiv2::IptcKey>(blocks.iptc, key);
        if (!text.isEmpty())
            return text;
    }
    return {};
}

// A PNG's own text chunk of that keyword (« Author », « Title »...), as exiftool
// and PNG writers keep a photograph's tags there: tEXt, in Latin-1, and iTXt left
// uncompressed, in UTF-8. A compressed one is not inflated for a caption's field.
QString PngText(const PhotoMetadata& metadata, std::string_view keyword)
{
    for (const PngTextChunk& chunk : metadata.texts) {
        const std::string data(chunk.data.begin(), chunk.data.end());
        const std::size_t end = data.find('\0');
        if (end == std::string::npos || std::string_view(data).substr(0, end) != keyword)
            continue;
        const std::string_view type(chunk.type.data(), 4);
        if (type == "tEXt")
            return QString::fromLatin1(data.substr(end + 1)).trimmed();
        if (type != "iTXt" || data.size() < end + 3 || data[end + 1] != 0)
            continue;
        const std::size_t language = data.find('\0', end + 3);
        const std::size_t translated = language == std::string::npos ? language : data.find('\0', language + 1);
        if (translated != std::string::npos)
            return QString::fromStdString(data.substr(translated + 1)).trimmed();
    }
    return {};
}

QString FirstOf(const Blocks& blocks, const PhotoMetadata& metadata, std::initializer_list<const char*> keys,
                std::initializer_list<std::string_view> pngKeywords)
{
    QString text = FirstOf(blocks, keys);
    for (auto keyword = pngKeywords.begin(); text.isEmpty() && keyword != pngKeywords.end(); ++keyword)
        text = PngText(metadata, *keyword);
    return text;
}

// EXIF writes "2026:07:14 18:30:05", XMP ISO 8601 with or without seconds or zone.
std::optional<QDateTime> ParseDate(const QString& text)
{
    QDateTime date = QDateTime::fromString(text.left(19), QStringLiteral("yyyy:MM:dd HH:mm:ss"));
    if (!date.isValid())
        date = QDateTime::fromString(text, Qt::ISODate);
    if (!date.isValid())
        date = QDateTime::fromString(text.left(19), QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    if (!date.isValid())
        return std::nullopt;
    // The time as the camera's clock showed it, whatever zone the file gives.
    return QDateTime(date.date(), date.time());
}

std::optional<QDateTime> TakenOn(const Blocks& blocks)
{
    for (const char* key : {"Exif.Photo.DateTimeOriginal", "Exif.Photo.DateTimeDigitized", "Xmp.exif.DateTimeOriginal",
                            "Xmp.xmp.CreateDate", "Xmp.photoshop.DateCreated"}) {
        if (std::optional<QDateTime> date = ParseDate(FirstOf(blocks, {key})))
            return date;
    }
    return std::nullopt;
}

// « Canon » and « Canon EOS R5 » make « Canon EOS R5 »; « FUJIFILM » and « X-T4 »,
// « FUJIFILM X-T4 »; « NIKON CORPORATION » and « NIKON Z 6 », « NIKON Z 6 ».
QString Camera(const Blocks& blocks, const PhotoMetadata& metadata)
{
    const QString maker = FirstOf(blocks, metadata, {"Exif.Image.Make", "Xmp.tiff.Make"}, {"Make"});
    const QString model = FirstOf(blocks, metadata, {"Exif.Image.Model", "Xmp.tiff.Model"}, {"Model"});
    const QString makerWord = maker.section(QLatin1Char(' '), 0, 0);
    if (model.isEmpty() || maker.isEmpty() || model.contains(makerWord, Qt::CaseInsensitive))
        return model.isEmpty() ? maker : model;
    return maker + QLatin1Char(' ') + model;
}

QString Place(const Blocks& blocks)
{
    QStringList parts;
    for (const QString& part : {FirstOf(blocks, {"Iptc.Application2.City", "Xmp.photoshop.City"}),
                                FirstOf(blocks, {"Iptc.Application2.CountryName", "Xmp.photoshop.Country"})}) {
        if (!part.isEmpty())
            parts.append(part);
    }
    return parts.join(QStringLiteral(", "));
}

} // namespace

PhotoFields ReadPhotoFields(const PhotoMetadata& metadata)
{
    const Blocks blocks = Decode(metadata);
    PhotoFields fields;
    fields.taken = TakenOn(blocks);
    fields.camera = Camera(blocks, metadata);
    fields.lens = FirstOf(blocks, {"Exif.Photo.LensModel", "Xmp.exifEX.LensModel", "Xmp.aux.Lens"});
    fields.author = FirstOf(blocks, metadata, {"Exif.Image.Artist", "Xmp.dc.creator", "Iptc.Application2.Byline"},
                            {"Author", "Artist"});
    fields.copyright = FirstOf(blocks, metadata,
                               {"Exif.Image.Copyright", "Xmp.dc.rights", "Iptc.Application2.Copyright"}, {"Copyright"});
    fields.title = FirstOf(blocks, metadata, {"Xmp.dc.title", "Iptc.Application2.ObjectName"}, {"Title"});
    fields.place = Place(blocks);
    return fields;
}
