/*
 * Gives image files known metadata through exiv2, libtiff or direct byte edits, and reads it back
 * by walking the bytes or by running libpng, pngcheck and exiftool. SetExif, SetXmp and SetIptc
 * hold the sample values that AddPhotoTags, ExifBlock and WriteBigTiff share, so changing one
 * there changes several kinds of fixture at once. The Insert functions and MakeWebpChunkOdd load
 * the whole file, edit it in memory and write it back in place. No state is kept between calls:
 * what one step leaves for the next is in the file or in the returned bytes.
 */
#include "metadata_fixtures.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryFile>
#include <QtEndian>

#include <exiv2/exiv2.hpp>

#include <png.h>
#include <tiffio.h>
#include <zlib.h>

#include <csetjmp>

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
    // Degrees, minutes and seconds as numerator/denominator pairs: 1234/100 is 12.34 seconds, so
    // this reads 43° 33' 12.34".
    exif["Exif.GPSInfo.GPSLatitude"] = "43/1 33/1 1234/100";
    exif["Exif.GPSInfo.GPSLongitudeRef"] = "E";
    exif["Exif.GPSInfo.GPSLongitude"] = "4/1 7/1 5/1";
    if (tags.orientation != 0)
        exif["Exif.Image.Orientation"] = static_cast<std::uint16_t>(tags.orientation);
    // The DOUBLE form wins over the integer form below. add() does no duplicate check, unlike
    // operator[], so this branch expects an image that doesn't have these two tags yet.
    if (!tags.recordedSize.isEmpty() && tags.dimensionsAsDouble) {
        for (const auto& [key, value] : {std::pair{"Exif.Photo.PixelXDimension", tags.recordedSize.width()},
                                         std::pair{"Exif.Photo.PixelYDimension", tags.recordedSize.height()}}) {
            // The type has to be named here: assigning a 32-bit integer, as the other branch does,
            // would store a LONG.
            const auto number = Exiv2::Value::create(Exiv2::tiffDouble);
            number->read(std::to_string(value));
            exif.add(Exiv2::ExifKey(key), number.get());
        }
    } else if (!tags.recordedSize.isEmpty()) {
        exif["Exif.Photo.PixelXDimension"] = static_cast<std::uint32_t>(tags.recordedSize.width());
        exif["Exif.Photo.PixelYDimension"] = static_cast<std::uint32_t>(tags.recordedSize.height());
    }
    // exiv2 files the Exif.Canon group under the maker note. A TIFF entry has room for four bytes
    // of value, so these longer strings have to be stored outside the directory's entries.
    if (tags.makerNote) {
        exif["Exif.Canon.ImageType"] = "IMG:EOS 70D JPEG";
        exif["Exif.Canon.FirmwareVersion"] = "Firmware Version 1.1.2";
        exif["Exif.Canon.OwnerName"] = "Anne Martin";
        exif["Exif.Canon.ModelID"] = static_cast<std::uint32_t>(0x80000325);
    }
    // Precondition: recordedSize is set along with this flag, as it isn't tested for being empty
    // here.
    if (tags.sizeInFirstDirectory) {
        exif["Exif.Image.ImageWidth"] = static_cast<std::uint32_t>(tags.recordedSize.width());
        exif["Exif.Image.ImageLength"] = static_cast<std::uint32_t>(tags.recordedSize.height());
    }
    // The JPEG is encoded in memory through a QBuffer, then handed to exiv2, which also sets the
    // IFD1 tags that describe it.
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
    // exiv2 takes the leading lang= part as the language qualifier of the value; only what follows
    // is the text.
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

// A PNG chunk's CRC covers its type and data but not its length field, so callers pass those two
// joined. The four bytes come back big-endian, ready to append.
std::string Crc(const std::string& typeAndData)
{
    const auto crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(typeAndData.data()), static_cast<uInt>(typeAndData.size())));
    std::string bytes(4, '\0');
    qToBigEndian(crc, bytes.data());
    return bytes;
}

// An unopenable file gives nullopt while an empty one gives an empty array, so callers can tell
// the two apart.
std::optional<QByteArray> ReadAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

// Opening with WriteOnly cuts an existing file to nothing first, so a false result can leave it
// shortened.
bool WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

bool InsertAt(const QString& path, qsizetype at, const std::string& bytes)
{
    std::optional<QByteArray> file = ReadAll(path);
    // An offset equal to the size appends. One past the end is refused before anything is written,
    // since QByteArray would otherwise fill the gap with bytes of its own.
    if (!file || file->size() < at)
        return false;
    file->insert(at, bytes.data(), static_cast<qsizetype>(bytes.size()));
    return WriteAll(path, *file);
}

} // namespace

// Changes are gathered in the image object and reach the file only in writeMetadata. Whatever
// exiv2 throws, for a missing file or an unknown format for example, becomes false.
bool AddPhotoTags(const QString& path, const PhotoTags& tags)
{
    try {
        const auto image = Exiv2::ImageFactory::open(path.toStdString());
        // Reading comes first because writeMetadata stores what the image object holds: metadata
        // not loaded here would be lost from the file.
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

bool SetXmpPacket(const QString& path, const std::string& packet)
{
    try {
        const auto image = Exiv2::ImageFactory::open(path.toStdString());
        image->readMetadata();
        // Set after readMetadata, which loads the file's own packet into the same place.
        image->setXmpPacket(packet);
        // Without this flag exiv2 would serialise its parsed XMP properties again, and the bytes
        // in the file would no longer be the caller's.
        image->writeXmpFromPacket(true);
        image->writeMetadata();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Encodes from tags alone, with no image file involved. The little-endian order is a rule that
// FindTiffEntry and ThumbnailNextLinkAt depend on, as they read the block without looking at its
// byte order mark.
std::vector<std::uint8_t> ExifBlock(const PhotoTags& tags)
{
    Exiv2::ExifData exif;
    SetExif(exif, tags);
    Exiv2::Blob blob;
    Exiv2::ExifParser::encode(blob, Exiv2::littleEndian, exif);
    return blob;
}

namespace {

// Neither this nor Little32 checks bounds: the caller makes sure that two or four bytes are left
// at the offset.
std::uint16_t Little16(const std::vector<std::uint8_t>& block, std::size_t at)
{
    return qFromLittleEndian<std::uint16_t>(block.data() + at);
}

std::uint32_t Little32(const std::vector<std::uint8_t>& block, std::size_t at)
{
    return qFromLittleEndian<std::uint32_t>(block.data() + at);
}

// The entries of the directory at `offset`, each as it stands; the fixtures'
// blocks are little-endian and whole.
std::vector<TiffEntry> Directory(const std::vector<std::uint8_t>& exif, std::size_t offset)
{
    std::vector<TiffEntry> entries;
    if (offset + 2 > exif.size())
        return entries;
    const std::uint16_t count = Little16(exif, offset);
    // An entry takes 12 bytes: tag (2), type (2), count (4), value (4). A directory at 8 has its
    // first entry at 10 and its second at 22. The walk ends at the stated count or at the last
    // entry that fits in the block, whichever comes first.
    for (std::size_t at = offset + 2; at + 12 <= exif.size() && entries.size() < count; at += 12) {
        const std::uint16_t type = Little16(exif, at + 2);
        // Type 3 is SHORT, which fills just the first two bytes of the field. For other types the
        // four bytes are taken as they stand, be they a value or an offset to one.
        entries.push_back({at, type, Little32(exif, at + 4), type == 3 ? Little16(exif, at + 8) : Little32(exif, at + 8)});
    }
    return entries;
}

// TiffEntry doesn't hold the tag, so it is read again from the block: `entries` must come from
// this same `exif`. The first match wins.
std::optional<TiffEntry> Find(const std::vector<TiffEntry>& entries, const std::vector<std::uint8_t>& exif,
                              std::uint16_t tag)
{
    for (const TiffEntry& entry : entries) {
        if (Little16(exif, entry.at) == tag)
            return entry;
    }
    return std::nullopt;
}

} // namespace

// Bytes 4 to 7 of the TIFF header give the first directory's offset, hence the minimum of 8. For
// another directory, the entry tagged `directory` in the first one holds the offset to walk next:
// 0x8769 leads to EXIF's. One such step is taken, so directories nested deeper can't be reached.
std::optional<TiffEntry> FindTiffEntry(const std::vector<std::uint8_t>& exif, std::uint16_t directory,
                                       std::uint16_t tag)
{
    if (exif.size() < 8)
        return std::nullopt;
    const std::vector<TiffEntry> first = Directory(exif, Little32(exif, 4));
    if (directory == 0)
        return Find(first, exif, tag);
    const std::optional<TiffEntry> link = Find(first, exif, directory);
    return link ? Find(Directory(exif, link->value), exif, tag) : std::nullopt;
}

// Returns the position of the link, not its value, so that a test can overwrite it with
// PutLittleEndian32. 0 can stand for none because that offset belongs to the header.
std::size_t ThumbnailNextLinkAt(const std::vector<std::uint8_t>& exif)
{
    if (exif.size() < 8)
        return 0;
    const std::size_t first = Little32(exif, 4);
    // The link to the next directory follows the last entry: with a directory at 8 holding 10
    // entries, it is at 8 + 2 + 120 = 130.
    const std::size_t firstLink = first + 2 + 12 * std::size_t{Little16(exif, first)};
    if (firstLink + 4 > exif.size() || Little32(exif, firstLink) == 0)
        return 0;
    const std::size_t thumbnail = Little32(exif, firstLink);
    if (thumbnail + 2 > exif.size())
        return 0;
    const std::size_t link = thumbnail + 2 + 12 * std::size_t{Little16(exif, thumbnail)};
    return link + 4 <= exif.size() ? link : 0;
}

// Overwrites four bytes without growing the block, so `at` + 4 must not pass its end.
void PutLittleEndian32(std::vector<std::uint8_t>& block, std::size_t at, std::uint32_t value)
{
    qToLittleEndian(value, block.data() + at);
}

std::vector<std::uint8_t> JpegExif(const QString& path)
{
    const std::optional<QByteArray> file = ReadAll(path);
    if (!file)
        return {};
    // Starts after the two bytes of SOI and goes from segment to segment, ending at the first
    // position that doesn't hold 0xFF.
    for (qsizetype at = 2; at + 4 <= file->size() && static_cast<std::uint8_t>(file->at(at)) == 0xFF;) {
        // The length counts its own two bytes but not the marker: a length of 100 means 98 bytes
        // of payload, and the next segment 102 bytes on.
        const auto length = static_cast<qsizetype>(qFromBigEndian<std::uint16_t>(file->constData() + at + 2));
        const QByteArray payload = file->mid(at + 4, length - 2);
        // XMP uses APP1 too, so the marker isn't enough and the signature decides. Its size is
        // given because the two zero bytes would otherwise be cut off. The result starts at the
        // TIFF header.
        if (static_cast<std::uint8_t>(file->at(at + 1)) == 0xE1 && payload.startsWith(QByteArray("Exif\0\0", 6)))
            return {payload.begin() + 6, payload.end()};
        at += 2 + length;
    }
    return {};
}

namespace {

void Put32(std::string& bytes, std::size_t at, std::uint32_t value)
{
    qToBigEndian(value, bytes.data() + at);
}

std::string Big32(std::uint32_t value)
{
    std::string bytes(4, '\0');
    Put32(bytes, 0, value);
    return bytes;
}

// s15Fixed16 numbers, as XYZ tags hold them.
std::string Xyz(double x, double y, double z)
{
    // The four zero bytes after the signature are reserved. Each number is then scaled by 65536
    // and rounded by adding a half: 0.9642 gives 63190.3, stored as 63190. That rounding suits the
    // non-negative values used here.
    std::string tag = "XYZ " + std::string(4, '\0');
    for (const double value : {x, y, z})
        tag += Big32(static_cast<std::uint32_t>(static_cast<std::int32_t>(value * 65536.0 + 0.5)));
    return tag;
}

// A gamma curve: one u8Fixed8 entry.
std::string Gamma22()
{
    // 0x0233 is 563, and 563 / 256 is about 2.199. The last two zero bytes bring the tag to 16, a
    // multiple of four; the explicit length keeps them in the string.
    return std::string("curv") + std::string(4, '\0') + Big32(1) + std::string("\x02\x33\0\0", 4);
}

} // namespace

// Lays out a 128-byte header, the tag table, then the tag data. The table needs each tag's final
// offset, so the list of tags is completed before any offset is worked out.
std::string IccProfile(const IccKind& kind)
{
    std::vector<std::pair<std::string, std::string>> tags = {{"wtpt", Xyz(0.9642, 1.0, 0.8249)}};
    if (kind.grey) {
        tags.emplace_back("kTRC", Gamma22());
    } else {
        tags.emplace_back("rXYZ", Xyz(0.6097, 0.3111, 0.0195));
        tags.emplace_back("gXYZ", Xyz(0.2053, 0.6257, 0.0609));
        tags.emplace_back("bXYZ", Xyz(0.1492, 0.0632, 0.7446));
        for (const char* curve : {"rTRC", "gTRC", "bTRC"})
            tags.emplace_back(curve, Gamma22());
    }
    // Fields not set below stay zero. The profile's size, at offset 0, has to wait until
    // everything is joined.
    std::string header(128, '\0');
    // The first byte is the major version and the next four bits the minor one, so 0x04300000 is
    // 4.3.
    Put32(header, 8, kind.version4 ? 0x04300000 : 0x02100000);
    header.replace(12, 4, kind.inputDevice ? "scnr" : "mntr");
    header.replace(16, 4, kind.grey ? "GRAY" : "RGB ");
    header.replace(20, 4, "XYZ ");
    header.replace(36, 4, "acsp");
    // The connection space's illuminant, D50.
    header.replace(68, 12, Xyz(0.9642, 1.0, 0.8249).substr(8));
    std::string table = Big32(static_cast<std::uint32_t>(tags.size()));
    std::string data;
    // Offsets count from the start of the profile: header, four bytes of tag count, 12 bytes per
    // table row. The RGB kind has 7 tags, so its data begins at 128 + 4 + 84 = 216; the grey kind
    // has 2, so at 156.
    const std::size_t dataAt = header.size() + 4 + 12 * tags.size();
    for (const auto& [signature, tag] : tags) {
        // Written before the tag is appended, while data.size() is still the tag's start. The
        // signature must be exactly four characters, or later rows would shift.
        table += signature + Big32(static_cast<std::uint32_t>(dataAt + data.size()))
            + Big32(static_cast<std::uint32_t>(tag.size()));
        data += tag;
        // Rounds up to a multiple of four so that the next tag starts aligned.
        data.resize((data.size() + 3) / 4 * 4, '\0');
    }
    std::string profile = header + table + data;
    Put32(profile, 0, static_cast<std::uint32_t>(profile.size()));
    return profile;
}

// The two bytes after the name say segment 1 of 1. With these 14 bytes and the length field's own
// two, a 16-bit segment length leaves room for a profile of at most 65519 bytes.
std::string JpegProfileSegment(const std::string& profile)
{
    return std::string("ICC_PROFILE\0\x01\x01", 14) + profile;
}

bool WriteBigTiff(const QString& path, const std::string& profile, bool exif)
{
    Exiv2::XmpData xmp;
    // Orientation 0 and the empty default size leave just creator, rights and city in the packet.
    SetXmp(xmp, {.orientation = 0});
    std::string packet;
    Exiv2::IptcData iptc;
    SetIptc(iptc);
    if (Exiv2::XmpParser::encode(packet, xmp, Exiv2::XmpParser::omitPacketWrapper) != 0)
        return false;
    const Exiv2::DataBuf datasets = Exiv2::IptcParser::encode(iptc);
    // The 8 in the mode asks libtiff for BigTIFF, with 64-bit offsets. Both metadata blocks are
    // encoded before this, so an XMP failure creates no file.
    TIFF* tiff = TIFFOpen(path.toLocal8Bit().constData(), "w8");
    if (tiff == nullptr)
        return false;
    constexpr int kWidth = 16;
    constexpr int kHeight = 12;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, kWidth);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, kHeight);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // One strip holds the whole image, which is why a single write of strip 0, 16 × 12 × 3 = 576
    // bytes, is enough below.
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, kHeight);
    // TIFFSetField is variadic, so the count needs the exact type libtiff reads; an uncast size_t
    // would not match.
    TIFFSetField(tiff, TIFFTAG_XMLPACKET, static_cast<uint32_t>(packet.size()), packet.data());
    // IPTC is stored as LONGs, as Photoshop writes it.
    std::vector<std::uint8_t> padded(datasets.pData_, datasets.pData_ + datasets.size_);
    // The count is given in units of four bytes, so the data is filled up with zeros: 61 bytes
    // would become 64, a count of 16.
    padded.resize((padded.size() + 3) / 4 * 4);
    TIFFSetField(tiff, TIFFTAG_RICHTIFFIPTC, static_cast<uint32_t>(padded.size() / 4), padded.data());
    if (!profile.empty())
        TIFFSetField(tiff, TIFFTAG_ICCPROFILE, static_cast<uint32_t>(profile.size()), profile.data());
    if (exif) {
        TIFFSetField(tiff, TIFFTAG_MAKE, "Canon");
        TIFFSetField(tiff, TIFFTAG_ARTIST, "Anne Martin");
    }
    std::vector<std::uint8_t> rows(kWidth * kHeight * 3);
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i] = static_cast<std::uint8_t>(i * 5);
    const bool written = TIFFWriteEncodedStrip(tiff, 0, rows.data(), static_cast<tmsize_t>(rows.size())) >= 0;
    // TIFFClose releases the handle, so it runs whether or not the strip was written.
    TIFFClose(tiff);
    return written;
}

std::string Zlib(const std::string& bytes)
{
    // compressBound gives the worst case for the buffer; compress then replaces `size` with the
    // length really used, and the string is cut to it.
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    std::string deflated(size, '\0');
    compress(reinterpret_cast<Bytef*>(deflated.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()),
             static_cast<uLong>(bytes.size()));
    deflated.resize(size);
    return deflated;
}

std::string PngProfileChunk(const std::string& profile)
{
    return std::string("ICC profile\0\0", 13) + Zlib(profile);
}

// Looks at the first iCCP chunk only. A profile that won't inflate gives "(broken)", so a test can
// tell it from a missing one, which gives an empty string.
std::string PngProfile(const QString& path)
{
    for (const PngChunk& chunk : ReadPngChunks(path)) {
        if (chunk.type != "iCCP")
            continue;
        // Skips the name's terminator and the compression method: after "ICC profile" the zero is
        // at 11 and the stream at 13.
        const std::size_t at = chunk.data.find('\0') + 2;
        // The inflated profile must fit in this 1 MiB; a larger one makes uncompress fail and
        // counts as broken.
        std::string profile(1 << 20, '\0');
        uLongf size = static_cast<uLongf>(profile.size());
        if (at > chunk.data.size()
            || uncompress(reinterpret_cast<Bytef*>(profile.data()), &size,
                          reinterpret_cast<const Bytef*>(chunk.data.data() + at),
                          static_cast<uLong>(chunk.data.size() - at)) != Z_OK)
            return "(broken)";
        profile.resize(size);
        return profile;
    }
    return {};
}

namespace {

// Reached from both libpng callbacks through the error pointer: `said` gathers the messages, one
// per line, and `jump` is where an error returns to.
struct LibpngReading {
    std::string said;
    std::jmp_buf jump;
};

// The warning callback. It returns, so libpng reads on and later messages are gathered too.
void Complain(png_structp png, png_const_charp message)
{
    auto* reading = static_cast<LibpngReading*>(png_get_error_ptr(png));
    reading->said += std::string(message) + "\n";
}

// The error callback. libpng doesn't expect it to return, so it records the message and then jumps
// back to the setjmp in LibpngComplaints.
[[noreturn]] void Fail(png_structp png, png_const_charp message)
{
    Complain(png, message);
    std::longjmp(static_cast<LibpngReading*>(png_get_error_ptr(png))->jump, 1);
}

} // namespace

std::string LibpngComplaints(const QString& path)
{
    FILE* file = std::fopen(path.toLocal8Bit().constData(), "rb");
    if (file == nullptr)
        return "cannot open";
    LibpngReading reading;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reading, Fail, Complain);
    png_infop info = png_create_info_struct(png);
    // Declared before setjmp because a longjmp must not skip the destructor of an object created
    // after it.
    std::vector<png_byte> row;
    // setjmp gives 0 at first and the block runs; after Fail it gives 1, and control goes straight
    // to the cleanup, which both paths share.
    if (setjmp(reading.jump) == 0) {
        png_init_io(png, file);
        png_read_info(png, info);
        row.resize(png_get_rowbytes(png, info));
        // An interlaced image takes 7 passes, others 1, and each pass covers all rows. The pixels
        // aren't looked at, so one row buffer serves for everything.
        const int passes = png_set_interlace_handling(png);
        for (int pass = 0; pass < passes; ++pass) {
            for (png_uint_32 y = 0; y < png_get_image_height(png, info); ++y)
                png_read_row(png, row.data(), nullptr);
        }
        // Reads the chunks after the image data as well, so complaints about those are caught.
        png_read_end(png, info);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return reading.said;
}

std::string PngcheckComplaints(const QString& path)
{
    QProcess pngcheck;
    pngcheck.start(QStringLiteral("pngcheck"), {QStringLiteral("-q"), path});
    // A program that can't be started and one that runs past 60 seconds both end here. The text is
    // never empty, so neither can be taken for a pass.
    if (!pngcheck.waitForFinished(60'000))
        return "pngcheck did not run: " + pngcheck.errorString().toStdString();
    if (pngcheck.exitStatus() != QProcess::NormalExit || pngcheck.exitCode() != 0)
        return "pngcheck: " + pngcheck.readAll().toStdString();
    return {};
}

bool InsertJpegSegment(const QString& path, std::uint8_t marker, const std::string& payload)
{
    std::string segment = {'\xFF', static_cast<char>(marker), '\0', '\0'};
    // The length includes its own two bytes: a payload of 10 is written as 12. The field has 16
    // bits, so a payload may be at most 65533 bytes. Of several segments inserted, the last one
    // stands first in the file.
    qToBigEndian(static_cast<std::uint16_t>(payload.size() + 2), segment.data() + 2);
    return InsertAt(path, 2, segment + payload);
}

bool InsertPngChunk(const QString& path, const char* type, const std::string& data)
{
    // The signature, IHDR's length and type, its data and its CRC come to 33 bytes.
    constexpr qsizetype kAfterHeader = 8 + 8 + 13 + 4;
    std::string chunk(4, '\0');
    qToBigEndian(static_cast<std::uint32_t>(data.size()), chunk.data());
    // `type` must be four characters. The length written above counts the data alone, while the
    // CRC takes in the type too.
    const std::string typeAndData = type + data;
    return InsertAt(path, kAfterHeader, chunk + typeAndData + Crc(typeAndData));
}

// The comment goes into a single sub-block whose length is one byte, hence the limit of 255.
bool InsertGifComment(const QString& path, const std::string& comment)
{
    const std::optional<QByteArray> file = ReadAll(path);
    if (!file || file->size() < 13 || comment.size() > 255)
        return false;
    const auto flags = static_cast<std::uint8_t>(file->at(10));
    // The header and screen descriptor take 13 bytes, with the flags at 10. The top bit announces
    // a global table, and the low three bits n give 2 << n colours of three bytes: n = 7 means 256
    // colours, 768 bytes, so the extension goes in at 781.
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
    // A nonzero byte b stands at index 256 - b of the trailer. A reader that takes it for a
    // sub-block length skips b bytes and arrives at index 257, the final zero: FE at index 2 goes
    // there, and so does 80 at index 128.
    for (int byte = 0xFF; byte >= 0; --byte)
        trailer += static_cast<char>(byte);
    trailer += '\0';
    // 0x0B is the length of the identifier "XMP DataXMP", 11 bytes. The packet follows with no
    // length byte of its own.
    return InsertAt(path, 13 + table, std::string("\x21\xFF\x0BXMP DataXMP", 14) + packet + trailer);
}

bool MakeWebpChunkOdd(const QString& path, const char* fourcc)
{
    std::optional<QByteArray> file = ReadAll(path);
    if (!file)
        return false;
    // The first chunk comes after 12 bytes: "RIFF", the size and "WEBP".
    for (qsizetype at = 12; at + 8 <= file->size();) {
        const auto length = static_cast<qsizetype>(qFromLittleEndian<std::uint32_t>(file->constData() + at + 4));
        if (file->mid(at, 4) == fourcc) {
            // A chunk that is already odd stays as it is, and the call still succeeds.
            if (length % 2 == 0) {
                // The zero byte, then the padding byte that an odd length calls for.
                file->insert(at + 8 + length, 2, '\0');
                // A chunk of 100 bytes is now recorded as 101, though the file grew by 2, as
                // padding isn't counted in the chunk's length. The RIFF size does count it and
                // leaves out the first 8 bytes, so it is taken after the insertion.
                qToLittleEndian(static_cast<std::uint32_t>(length + 1), file->data() + at + 4);
                qToLittleEndian(static_cast<std::uint32_t>(file->size() - 8), file->data() + 4);
            }
            return WriteAll(path, *file);
        }
        // Chunks start at even offsets: one of 7 bytes takes 8 + 7 + 1 = 16.
        at += 8 + length + (length & 1);
    }
    return false;
}

std::string RawProfileText(const std::string& name, const std::vector<std::uint8_t>& bytes)
{
    // The byte count is padded with spaces to eight columns.
    std::string text = "\n" + name + "\n" + QByteArray::number(static_cast<qulonglong>(bytes.size()))
                           .rightJustified(8).toStdString();
    const QByteArray hex = QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()))
                               .toHex();
    // 72 digits are 36 bytes a line, so 40 bytes make one line of 72 digits and one of 8.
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
    // Skips the 8-byte signature. Length, type and CRC add 12 bytes to each chunk's data; the CRC
    // is passed over without being checked.
    for (qsizetype at = 8; at + 12 <= file->size();) {
        const auto length = static_cast<qsizetype>(qFromBigEndian<std::uint32_t>(file->constData() + at));
        // A chunk that claims more than the file has left ends the walk, and those before it are
        // still returned.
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
        // With the terminator included, a keyword can't match a longer one that merely begins with
        // it.
        const std::string head = keyword + '\0';
        if (chunk.data.rfind(head, 0) != 0)
            continue;
        if (chunk.type == "tEXt") {
            texts.push_back(chunk.data.substr(head.size()));
        } else if (chunk.type == "iTXt" && chunk.data.size() > head.size() + 2 && chunk.data[head.size()] == 0) {
            // Compression flag and method, the language tag, the translated keyword.
            std::size_t at = chunk.data.find('\0', head.size() + 2);
            // A missing terminator is carried through as npos, and that chunk is left out. With
            // the language and translated keyword both empty, the zeros are at head + 2 and head +
            // 3, and the text starts at head + 4.
            at = at == std::string::npos ? at : chunk.data.find('\0', at + 1);
            if (at != std::string::npos)
                texts.push_back(chunk.data.substr(at + 1));
        }
    }
    return texts;
}

bool ExifToolWrites(const QString& path, const QStringList& tags)
{
    QProcess exiftool;
    // -overwrite_original keeps exiftool from leaving a backup copy beside the file.
    exiftool.start(QStringLiteral("exiftool"), QStringList{QStringLiteral("-q"), QStringLiteral("-overwrite_original")}
                                                  + tags + QStringList{path});
    return exiftool.waitForFinished(60'000) && exiftool.exitStatus() == QProcess::NormalExit
        && exiftool.exitCode() == 0;
}

// An empty object means that exiftool gave nothing usable for the file.
QJsonObject ExifTool(const QString& path)
{
    const std::vector<QJsonObject> tags = ExifToolEach({path});
    return tags.empty() ? QJsonObject() : tags.front();
}

std::vector<QJsonObject> ExifToolEach(const QStringList& paths)
{
    // The names go through a file: thousands of them would overflow a command line.
    QTemporaryFile names;
    // One UTF-8 path per line, matching the filename charset given below. The flush matters
    // because exiftool opens this file by name while it is still open here; `names` must also
    // outlive the run, since its destructor deletes the file.
    if (!names.open() || names.write(paths.join(QLatin1Char('\n')).toUtf8() + '\n') < 0 || !names.flush())
        return {};
    QProcess exiftool;
    exiftool.start(QStringLiteral("exiftool"), {QStringLiteral("-j"), QStringLiteral("-G1"), QStringLiteral("-n"),
                                                QStringLiteral("-charset"), QStringLiteral("filename=utf8"),
                                                QStringLiteral("-@"), names.fileName()});
    if (!exiftool.waitForFinished(60'000))
        return {};
    std::vector<QJsonObject> tags;
    // Output that isn't a JSON array parses to an empty one, so the result is then empty.
    for (const QJsonValue& file : QJsonDocument::fromJson(exiftool.readAllStandardOutput()).array())
        tags.push_back(file.toObject());
    return tags;
}
