#include "metadata_fixtures.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QtEndian>

#include <exiv2/exiv2.hpp>

#include <zlib.h>

namespace {

void SetExif(Exiv2::ExifData& exif, const PhotoTags& tags)
{
    exif["Exif.Image.Make"] = "Canon";
    exif["Exif.Image.Model"] = "Canon EOS 70D";
    exif["Exif.Image.Artist"] = "Anne Martin";
    exif["Exif.Image.Copyright"] = "(c) 2026 Anne Martin";
    exif["Exif.Image.DateTime"] = "2026:08:15 09:00:00";
    exif["Exif.Photo.DateTimeOriginal"] = "2026:08:14 18:30:00";
    exif["Exif.Photo.ExposureTime"] = Exiv2::URational(1, 250);
    exif["Exif.GPSInfo.GPSLatitudeRef"] = "N";
    exif["Exif.GPSInfo.GPSLatitude"] = "43/1 33/1 1234/100";
    exif["Exif.GPSInfo.GPSLongitudeRef"] = "E";
    exif["Exif.GPSInfo.GPSLongitude"] = "4/1 7/1 5/1";
    if (tags.orientation != 0)
        exif["Exif.Image.Orientation"] = static_cast<std::uint16_t>(tags.orientation);
    if (!tags.recordedSize.isEmpty()) {
        exif["Exif.Photo.PixelXDimension"] = static_cast<std::uint32_t>(tags.recordedSize.width());
        exif["Exif.Photo.PixelYDimension"] = static_cast<std::uint32_t>(tags.recordedSize.height());
    }
    if (tags.sizeInFirstDirectory) {
        exif["Exif.Image.ImageWidth"] = static_cast<std::uint32_t>(tags.recordedSize.width());
        exif["Exif.Image.ImageLength"] = static_cast<std::uint32_t>(tags.recordedSize.height());
    }
    if (tags.thumbnail) {
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        QImage(16, 12, QImage::Format_RGB32).save(&buffer, "jpg");
        Exiv2::ExifThumb(exif).setJpegThumbnail(reinterpret_cast<const Exiv2::byte*>(jpeg.constData()),
                                                static_cast<long>(jpeg.size()));
    }
}

void SetXmp(Exiv2::XmpData& xmp, const PhotoTags& tags)
{
    xmp["Xmp.dc.creator"] = "Anne Martin";
    xmp["Xmp.dc.rights"] = "lang=x-default Tous droits réservés";
    xmp["Xmp.photoshop.City"] = "Le Grau-du-Roi";
    if (tags.orientation != 0)
        xmp["Xmp.tiff.Orientation"] = std::to_string(tags.orientation);
    if (!tags.recordedSize.isEmpty()) {
        xmp["Xmp.exif.PixelXDimension"] = std::to_string(tags.recordedSize.width());
        xmp["Xmp.exif.PixelYDimension"] = std::to_string(tags.recordedSize.height());
    }
}

void SetIptc(Exiv2::IptcData& iptc)
{
    iptc["Iptc.Application2.Keywords"] = "plage";
    iptc["Iptc.Application2.Byline"] = "Anne Martin";
    iptc["Iptc.Application2.City"] = "Le Grau-du-Roi";
}

std::string Crc(const std::string& typeAndData)
{
    const auto crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(typeAndData.data()), static_cast<uInt>(typeAndData.size())));
    std::string bytes(4, '\0');
    qToBigEndian(crc, bytes.data());
    return bytes;
}

std::optional<QByteArray> ReadAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

bool WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

bool InsertAt(const QString& path, qsizetype at, const std::string& bytes)
{
    std::optional<QByteArray> file = ReadAll(path);
    if (!file || file->size() < at)
        return false;
    file->insert(at, bytes.data(), static_cast<qsizetype>(bytes.size()));
    return WriteAll(path, *file);
}

} // namespace

bool AddPhotoTags(const QString& path, const PhotoTags& tags)
{
    try {
        const auto image = Exiv2::ImageFactory::open(path.toStdString());
        image->readMetadata();
        SetExif(image->exifData(), tags);
        SetXmp(image->xmpData(), tags);
        if (tags.iptc)
            SetIptc(image->iptcData());
        if (!tags.comment.empty())
            image->setComment(tags.comment);
        image->writeMetadata();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

std::vector<std::uint8_t> ExifBlock(const PhotoTags& tags)
{
    Exiv2::ExifData exif;
    SetExif(exif, tags);
    Exiv2::Blob blob;
    Exiv2::ExifParser::encode(blob, Exiv2::littleEndian, exif);
    return blob;
}

bool InsertJpegSegment(const QString& path, std::uint8_t marker, const std::string& payload)
{
    std::string segment = {'\xFF', static_cast<char>(marker), '\0', '\0'};
    qToBigEndian(static_cast<std::uint16_t>(payload.size() + 2), segment.data() + 2);
    return InsertAt(path, 2, segment + payload);
}

bool InsertPngChunk(const QString& path, const char* type, const std::string& data)
{
    constexpr qsizetype kAfterHeader = 8 + 8 + 13 + 4;
    std::string chunk(4, '\0');
    qToBigEndian(static_cast<std::uint32_t>(data.size()), chunk.data());
    const std::string typeAndData = type + data;
    return InsertAt(path, kAfterHeader, chunk + typeAndData + Crc(typeAndData));
}

bool InsertGifComment(const QString& path, const std::string& comment)
{
    const std::optional<QByteArray> file = ReadAll(path);
    if (!file || file->size() < 13 || comment.size() > 255)
        return false;
    const auto flags = static_cast<std::uint8_t>(file->at(10));
    const qsizetype table = (flags & 0x80) != 0 ? 3 * (qsizetype{2} << (flags & 7)) : 0;
    const std::string extension =
        std::string("\x21\xFE", 2) + static_cast<char>(comment.size()) + comment + std::string(1, '\0');
    return InsertAt(path, 13 + table, extension);
}

bool InsertGifXmp(const QString& path, const std::string& packet)
{
    const std::optional<QByteArray> file = ReadAll(path);
    if (!file || file->size() < 13)
        return false;
    const auto flags = static_cast<std::uint8_t>(file->at(10));
    const qsizetype table = (flags & 0x80) != 0 ? 3 * (qsizetype{2} << (flags & 7)) : 0;
    // The packet stands raw, read by a GIF reader as sub-blocks; the "magic trailer"
    // of 258 bytes, 01 FF FE ... 01 00 00, leads any such reading to the terminator.
    std::string trailer(1, '\x01');
    for (int byte = 0xFF; byte >= 0; --byte)
        trailer += static_cast<char>(byte);
    trailer += '\0';
    return InsertAt(path, 13 + table, std::string("\x21\xFF\x0BXMP DataXMP", 14) + packet + trailer);
}

bool MakeWebpChunkOdd(const QString& path, const char* fourcc)
{
    std::optional<QByteArray> file = ReadAll(path);
    if (!file)
        return false;
    for (qsizetype at = 12; at + 8 <= file->size();) {
        const auto length = static_cast<qsizetype>(qFromLittleEndian<std::uint32_t>(file->constData() + at + 4));
        if (file->mid(at, 4) == fourcc) {
            if (length % 2 == 0) {
                // The zero byte, then the padding byte that an odd length calls for.
                file->insert(at + 8 + length, 2, '\0');
                qToLittleEndian(static_cast<std::uint32_t>(length + 1), file->data() + at + 4);
                qToLittleEndian(static_cast<std::uint32_t>(file->size() - 8), file->data() + 4);
            }
            return WriteAll(path, *file);
        }
        at += 8 + length + (length & 1);
    }
    return false;
}

std::string RawProfileText(const std::string& name, const std::vector<std::uint8_t>& bytes)
{
    std::string text = "\n" + name + "\n" + QByteArray::number(static_cast<qulonglong>(bytes.size()))
                           .rightJustified(8).toStdString();
    const QByteArray hex = QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()))
                               .toHex();
    for (qsizetype at = 0; at < hex.size(); at += 72)
        text += "\n" + hex.mid(at, 72).toStdString();
    return text + "\n";
}

std::vector<PngChunk> ReadPngChunks(const QString& path)
{
    std::vector<PngChunk> chunks;
    const std::optional<QByteArray> file = ReadAll(path);
    if (!file)
        return chunks;
    for (qsizetype at = 8; at + 12 <= file->size();) {
        const auto length = static_cast<qsizetype>(qFromBigEndian<std::uint32_t>(file->constData() + at));
        if (length > file->size() - at - 12)
            break;
        chunks.push_back({file->mid(at + 4, 4).toStdString(), file->mid(at + 8, length).toStdString()});
        at += 12 + length;
    }
    return chunks;
}

bool HasChunk(const std::vector<PngChunk>& chunks, const std::string& type)
{
    return std::any_of(chunks.begin(), chunks.end(), [&](const PngChunk& chunk) { return chunk.type == type; });
}

std::vector<std::string> PngTexts(const std::vector<PngChunk>& chunks, const std::string& keyword)
{
    std::vector<std::string> texts;
    for (const PngChunk& chunk : chunks) {
        const std::string head = keyword + '\0';
        if (chunk.data.rfind(head, 0) != 0)
            continue;
        if (chunk.type == "tEXt") {
            texts.push_back(chunk.data.substr(head.size()));
        } else if (chunk.type == "iTXt" && chunk.data.size() > head.size() + 2 && chunk.data[head.size()] == 0) {
            // Compression flag and method, the language tag, the translated keyword.
            std::size_t at = chunk.data.find('\0', head.size() + 2);
            at = at == std::string::npos ? at : chunk.data.find('\0', at + 1);
            if (at != std::string::npos)
                texts.push_back(chunk.data.substr(at + 1));
        }
    }
    return texts;
}

QJsonObject ExifTool(const QString& path)
{
    QProcess exiftool;
    exiftool.start(QStringLiteral("exiftool"),
                   {QStringLiteral("-j"), QStringLiteral("-G1"), QStringLiteral("-n"), path});
    if (!exiftool.waitForFinished(60'000))
        return {};
    return QJsonDocument::fromJson(exiftool.readAllStandardOutput()).array().at(0).toObject();
}
