#pragma once

#include <QJsonObject>
#include <QSize>
#include <QString>

#include <cstdint>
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
    // recordedSize in EXIF's first directory too (ImageWidth, ImageLength), as some
    // cameras write it in a JPEG; never for a TIFF, whose own size tags these are.
    bool sizeInFirstDirectory = false;
};

// Adds the tags to the image file at `path` with exiv2 (JPEG, PNG, TIFF, WebP).
bool AddPhotoTags(const QString& path, const PhotoTags& tags);

// The EXIF structure (a TIFF header first) of the tags, as an eXIf chunk holds it.
std::vector<std::uint8_t> ExifBlock(const PhotoTags& tags);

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

// What exiftool reads of the file: -G1 group names, numbers as numbers.
QJsonObject ExifTool(const QString& path);
