#pragma once

#include <QJsonObject>
#include <QSize>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Real files with metadata for the tests, written with exiv2 or by hand where exiv2
// writes no such block, and read back with exiftool, which shares no code with
// Glyphane's reader.

// The photograph's own tags every fixture carries, as a camera and an editor
// write them: camera, dates, place, author, copyright, description, keywords.
struct PhotoTags {
    int orientation = 1;     // EXIF Orientation and XMP tiff:Orientation; 0 writes none
    QSize recordedSize;      // EXIF PixelX/YDimension and XMP exif:PixelX/YDimension; empty writes none
    bool thumbnail = false;  // an EXIF thumbnail (IFD1)
    bool iptc = true;        // IPTC keywords and by-line, where the format holds IPTC
    std::string comment;     // a JPEG's COM segment, where not empty
    bool dimensionsAsDouble = false;  // PixelX/YDimension stored as DOUBLE, as some editors write them
    bool makerNote = false;           // a Canon maker note, its values stored past its own directory
    // recordedSize in EXIF's first directory too (ImageWidth, ImageLength), as some
    // cameras write it in a JPEG; never for a TIFF, whose own size tags these are.
    bool sizeInFirstDirectory = false;
};

// Adds the tags to the image file at `path` with exiv2 (JPEG, PNG, TIFF, WebP).
bool AddPhotoTags(const QString& path, const PhotoTags& tags);

// Gives the image file at `path` the XMP packet's bytes as they are, with exiv2: a
// TIFF's tag 700, a JPEG's APP1.
bool SetXmpPacket(const QString& path, const std::string& packet);

// The EXIF structure (a TIFF header first) of the tags, as an eXIf chunk holds it.
std::vector<std::uint8_t> ExifBlock(const PhotoTags& tags);

// An entry of an EXIF block, found by the test's own walk: in the first
// directory (`directory` 0) or in the one the first links to by that tag (0x8769,
// EXIF's).
struct TiffEntry {
    std::size_t at = 0;  // of the entry, in the block
    std::uint16_t type = 0;
    std::uint32_t count = 0;
    std::uint32_t value = 0;  // the value field: a SHORT's first two bytes, or four bytes
};
std::optional<TiffEntry> FindTiffEntry(const std::vector<std::uint8_t>& exif, std::uint16_t directory,
                                       std::uint16_t tag);

// Where the thumbnail directory's link onward is stored; 0 where there is none.
std::size_t ThumbnailNextLinkAt(const std::vector<std::uint8_t>& exif);

// Puts `value` at `at` of a little-endian block.
void PutLittleEndian32(std::vector<std::uint8_t>& block, std::size_t at, std::uint32_t value);

// The file's JPEG APP1 "Exif" segment's EXIF, or none.
std::vector<std::uint8_t> JpegExif(const QString& path);

// Inserts a JPEG segment (marker, then its payload) right after SOI.
bool InsertJpegSegment(const QString& path, std::uint8_t marker, const std::string& payload);

// Inserts a PNG chunk right after IHDR.
bool InsertPngChunk(const QString& path, const char* type, const std::string& data);

// Inserts a comment extension after a GIF's screen and global colour table.
bool InsertGifComment(const QString& path, const std::string& comment);

// Inserts an XMP application extension, as Adobe's tools write it, after a GIF's
// screen and global colour table.
bool InsertGifXmp(const QString& path, const std::string& packet);

// Adds a zero byte to the data of the WebP file's first chunk `fourcc` where its
// length is even, so that a padding byte follows it, as one follows a camera's
// odd-sized EXIF. False where the file has no such chunk.
bool MakeWebpChunkOdd(const QString& path, const char* fourcc);

// The text of a « Raw profile type NAME » chunk holding `bytes`, as ImageMagick
// writes it: the name, the byte count, the bytes in hexadecimal lines.
std::string RawProfileText(const std::string& name, const std::vector<std::uint8_t>& bytes);

// A PNG file's chunks in order, read by a walk of the test's own.
struct PngChunk {
    std::string type;
    std::string data;
};
std::vector<PngChunk> ReadPngChunks(const QString& path);
bool HasChunk(const std::vector<PngChunk>& chunks, const std::string& type);

// The text of each uncompressed iTXt or tEXt chunk with this keyword, in order.
std::vector<std::string> PngTexts(const std::vector<PngChunk>& chunks, const std::string& keyword);

// An ICC profile written by the test, byte by byte: a display's (class 'mntr') or
// a scanner's ('scnr'), of version 2.1 or 4.3, RGB with Adobe RGB's primaries and
// gamma 2.2, or grey with gamma 2.2.
struct IccKind {
    bool grey = false;
    bool version4 = false;
    bool inputDevice = false;
};
std::string IccProfile(const IccKind& kind);

// An ICC profile as a JPEG's APP2 segment holds it, whole in one: its payload.
std::string JpegProfileSegment(const std::string& profile);

// A 16 × 12 RGB BigTIFF written with libtiff, holding an XMP packet (dc:creator,
// photoshop:City), IPTC (keywords, by-line), `profile` where not empty, and with
// `exif` the first directory's Make and Artist.
bool WriteBigTiff(const QString& path, const std::string& profile, bool exif);

// `bytes` as a zlib stream.
std::string Zlib(const std::string& bytes);

// An iCCP chunk's data: a name, compression method 0, the profile deflated.
std::string PngProfileChunk(const std::string& profile);

// The profile of the file's iCCP chunk, inflated; empty where it has none.
std::string PngProfile(const QString& path);

// What libpng says reading the whole file, warnings and errors; empty where it
// reads it without a word.
std::string LibpngComplaints(const QString& path);

// pngcheck's complaints of the file; empty where it passes.
std::string PngcheckComplaints(const QString& path);

// Has exiftool write tags into the file at `path` (arguments such as
// "-Photoshop:URL=…"), in place.
bool ExifToolWrites(const QString& path, const QStringList& tags);

// What exiftool reads of the file: -G1 group names, numbers as numbers.
QJsonObject ExifTool(const QString& path);

// The same of each file, in order, from one exiftool run: a few seconds for
// thousands of small files.
std::vector<QJsonObject> ExifToolEach(const QStringList& paths);
