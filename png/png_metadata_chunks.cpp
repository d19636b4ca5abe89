/*
 * Turns the metadata gathered for an image into PNG chunks on the output device.
 * WriteMetadataChunks passes each member to a helper that builds the chunk's data in memory and
 * hands it to the chunk writers of png_chunks.h. Exif, time and source texts go out byte for byte,
 * XMP and comments as iTXt, IPTC and Photoshop data as compressed hexadecimal text. Every helper
 * returns false on failure, which stops the rest.
 */
#include "png/png_metadata_chunks.h"

#include "png/png_chunks.h"

#include <cstdio>
#include <span>

namespace {

using Bytes = std::vector<std::uint8_t>;

void Append(Bytes& chunk, std::string_view text)
{
    chunk.insert(chunk.end(), text.begin(), text.end());
}

// Checks the size before WritePngChunk, whose precondition it is, so oversized data fails with
// nothing of that chunk written.
bool WriteChunk(QIODevice& out, const char (&type)[5], std::span<const std::uint8_t> data)
{
    return data.size() <= kPngMaxChunkData && WritePngChunk(out, type, data);
}

// An uncompressed iTXt chunk with no language tag and no translated keyword.
bool WriteInternationalText(QIODevice& out, std::string_view keyword, std::string_view utf8)
{
    Bytes chunk;
    Append(chunk, keyword);
    // The keyword's zero, compression flag and method, the empty language tag's and
    // translated keyword's zeros.
    chunk.insert(chunk.end(), {0, 0, 0, 0, 0});
    Append(chunk, utf8);
    return WriteChunk(out, "iTXt", chunk);
}

bool WriteRawProfile(QIODevice& out, const char* name, const std::vector<std::uint8_t>& bytes,
                     libdeflate_compressor* compressor)
{
    if (bytes.empty())
        return true;
    const std::string text = RawProfileText(name, bytes);
    return WriteCompressedChunk(out, "zTXt", std::string("Raw profile type ") + name,
                                {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, compressor);
}

bool WriteTexts(QIODevice& out, const std::vector<PngTextChunk>& texts)
{
    for (const PngTextChunk& text : texts) {
        // WritePngChunk takes a reference to a char[5], which a std::array does not convert to,
        // hence the copy.
        const char type[5] = {text.type[0], text.type[1], text.type[2], text.type[3], 0};
        if (!WriteChunk(out, type, text.data))
            return false;
    }
    return true;
}

bool WriteComments(QIODevice& out, const std::vector<QString>& comments)
{
    for (const QString& comment : comments) {
        // toStdString gives UTF-8, the encoding iTXt text must have.
        if (!WriteInternationalText(out, "Comment", comment.toStdString()))
            return false;
    }
    return true;
}

} // namespace

std::string RawProfileText(const char* name, const std::vector<std::uint8_t>& bytes)
{
    constexpr char kHex[] = "0123456789abcdef";
    constexpr std::size_t kBytesPerLine = 36;
    char count[32];
    std::snprintf(count, sizeof count, "%8zu", bytes.size());
    std::string text = std::string("\n") + name + "\n" + count;
    // Two digits a byte, a break before each line and one at the end: 37 bytes take 74 + 2 + 1 =
    // 77 characters, and 74 + 1 + 2 are reserved.
    text.reserve(text.size() + bytes.size() * 2 + bytes.size() / kBytesPerLine + 2);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // True at index 0 too, which ends the count's line.
        if (i % kBytesPerLine == 0)
            text += '\n';
        text += kHex[bytes[i] >> 4];
        text += kHex[bytes[i] & 0x0F];
    }
    text += '\n';
    return text;
}

bool WriteMetadataChunks(QIODevice& out, const PngMetadata& metadata, libdeflate_compressor* compressor)
{
    // An empty member counts as success, so the chain goes on to the next.
    return (metadata.exif.empty() || WriteChunk(out, "eXIf", metadata.exif))
        && (metadata.xmp.empty() || WriteInternationalText(out, "XML:com.adobe.xmp", metadata.xmp))
        && WriteRawProfile(out, "iptc", metadata.iptc, compressor)
        && WriteRawProfile(out, "8bim", metadata.photoshop, compressor)
        && (metadata.time.empty() || WriteChunk(out, "tIME", metadata.time))
        && WriteTexts(out, metadata.texts) && WriteComments(out, metadata.comments);
}
