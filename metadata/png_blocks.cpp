#include "metadata/file_bytes.h"
#include "metadata/format_blocks.h"

#include <exiv2/jpgimage.hpp>

#include <QStringDecoder>

#include <libdeflate.h>

#include <memory>
#include <optional>
#include <set>

using namespace std::string_view_literals;

namespace {

constexpr std::size_t kSignatureBytes = 8;
constexpr std::size_t kLongestKeyword = 79;
// Five characters are matched but six skipped, since the pad byte after the zero may vary.
constexpr std::string_view kExifHeader = "Exif\0"sv;
constexpr std::size_t kExifHeaderBytes = 6;
constexpr std::string_view kXmpHeader = "http://ns.adobe.com/xap/1.0/\0"sv;

struct Decompressor {
    void operator()(libdeflate_decompressor* decompressor) const { libdeflate_free_decompressor(decompressor); }
};

// A zlib stream's content, given room that grows fourfold up to
// kLargestMetadataBlock: its size is written nowhere.
std::optional<std::string> Inflate(FileBytes zlib)
{
    const std::unique_ptr<libdeflate_decompressor, Decompressor> decompressor(libdeflate_alloc_decompressor());
    if (!decompressor)
        throw std::bad_alloc();
    std::string text;
    // For 1,000 compressed bytes the tries are 4096, 16384, 65536 and so on up to 16777216, seven
    // at most.
    for (std::size_t room = std::max<std::size_t>(zlib.size() * 4, 4096);; room *= 4) {
        text.resize(std::min(room, kLargestMetadataBlock));
        std::size_t size = 0;
        const libdeflate_result result = libdeflate_zlib_decompress(decompressor.get(), zlib.data(), zlib.size(),
                                                                    text.data(), text.size(), &size);
        if (result == LIBDEFLATE_SUCCESS) {
            text.resize(size);
            return text;
        }
        // Only a lack of room is worth another try, and at the cap not even that; this is what
        // ends the loop.
        if (result != LIBDEFLATE_INSUFFICIENT_SPACE || text.size() == kLargestMetadataBlock)
            return std::nullopt;
    }
}

// Returns the text before the first zero and moves `bytes` past that zero, so that successive
// calls read successive fields. Without a zero `bytes` stays where it was.
std::optional<std::string> Terminated(FileBytes& bytes)
{
    const auto end = std::find(bytes.begin(), bytes.end(), 0);
    if (end == bytes.end())
        return std::nullopt;
    std::string text(bytes.begin(), end);
    bytes = bytes.subspan(text.size() + 1);
    return text;
}

// The text of a tEXt, zTXt or iTXt chunk after its keyword; nothing where the
// chunk is malformed or its compression broken.
std::optional<std::string> ChunkText(std::string_view type, FileBytes rest)
{
    if (type == "tEXt")
        return ToString(rest);
    if (type == "zTXt")
        return rest.empty() || rest[0] != 0 ? std::nullopt : Inflate(rest.subspan(1));
    if (rest.size() < 2 || rest[0] > 1 || rest[1] != 0)
        return std::nullopt;
    const bool compressed = rest[0] == 1;
    rest = rest.subspan(2);
    if (!Terminated(rest) || !Terminated(rest))  // the language tag, the translated keyword
        return std::nullopt;
    return compressed ? Inflate(rest) : ToString(rest);
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The bytes of a « Raw profile type NAME » text, as ImageMagick writes it (see
// RawProfileText): the name's line, the byte count, the bytes in hexadecimal.
std::optional<std::vector<std::uint8_t>> RawProfileBytes(std::string_view text)
{
    const std::size_t nameStart = text.find_first_not_of("\n\r");
    // A text of nothing but line breaks is searched from its end, so that no name line is found
    // and it is refused.
    const std::size_t nameEnd = text.find('\n', nameStart == std::string_view::npos ? text.size() : nameStart);
    if (nameEnd == std::string_view::npos)
        return std::nullopt;
    // Where nothing follows the name this is npos, which keeps both loops from running: the count
    // stays 0 and the result is empty, not refused.
    std::size_t at = text.find_first_not_of(" \t\r\n", nameEnd);
    std::size_t count = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        count = count * 10 + static_cast<std::size_t>(text[at] - '0');
        // A byte takes two digits, so a text of 100 characters cannot hold 51 bytes. Checking
        // after each digit also keeps the count from overflowing and bounds the reserve below.
        if (count > text.size() / 2)
            return std::nullopt;
    }
    std::vector<std::uint8_t> bytes;
    bytes.reserve(count);
    // The first digit of a pair waits here, -1 meaning none does. For "4a" it holds 4, then 4 << 4
    // | 10 gives 0x4A.
    int high = -1;
    for (; at < text.size() && bytes.size() < count; ++at) {
        const int digit = HexDigit(text[at]);
        // Line breaks and spaces may fall anywhere, even between the two digits of a byte.
        if (digit < 0 && (text[at] == '\n' || text[at] == '\r' || text[at] == ' '))
            continue;
        if (digit < 0)
            return std::nullopt;
        if (high < 0) {
            high = digit;
        } else {
            bytes.push_back(static_cast<std::uint8_t>(high << 4 | digit));
            high = -1;
        }
    }
    // The text ran out before the promised count; anything after the count is reached is never
    // looked at.
    if (bytes.size() != count)
        return std::nullopt;
    return bytes;
}

// ImageMagick's « APP1 » profile holds a JPEG's APP1 segment, EXIF or XMP.
void TakeApp1(const std::vector<std::uint8_t>& app1, PhotoMetadata& metadata)
{
    if (StartsWith(app1, kXmpHeader)) {
        if (metadata.xmp.empty())
            metadata.xmp = ToString(From(app1, kXmpHeader.size()));
    } else if (metadata.exif.empty()) {
        // Without the header the bytes are taken to be the TIFF structure itself.
        metadata.exif = ToVector(StartsWith(app1, kExifHeader) ? From(app1, kExifHeaderBytes) : FileBytes(app1));
    }
}

// IPTC written by Photoshop's tools stays in its image resource, which may hold
// none.
void TakeIptc(const std::vector<std::uint8_t>& profile, PhotoMetadata& metadata)
{
    if (!metadata.iptc.empty())
        return;
    if (!StartsWith(profile, "8BIM"sv)) {
        metadata.iptc = profile;
        return;
    }
    const Exiv2::byte* record = nullptr;
    uint32_t headerBytes = 0;
    uint32_t iptcBytes = 0;
    const int found = Exiv2::Photoshop::locateIptcIrb(profile.data(), static_cast<long>(profile.size()), &record,
                                                       &headerBytes, &iptcBytes);
    if (found == 0 && record != nullptr)
        metadata.iptc.assign(record + headerBytes, record + headerBytes + iptcBytes);
    else if (found < 0)
        metadata.damagedLeftOut |= kIptcBlock;
}

// Takes the block a text chunk holds: the XMP packet of « XML:com.adobe.xmp », or
// one of ImageMagick's raw profiles. False for any other keyword.
bool TakeBlock(std::string_view keyword, std::string_view type, FileBytes rest, PhotoMetadata& metadata)
{
    const bool packet = keyword == "XML:com.adobe.xmp";
    const bool xmp = keyword == "Raw profile type xmp";
    const bool app1 = keyword == "Raw profile type exif" || keyword == "Raw profile type APP1";
    const bool iptc = keyword == "Raw profile type iptc";
    const bool photoshop = keyword == "Raw profile type 8bim";
    if (!packet && !xmp && !app1 && !iptc && !photoshop)
        return false;
    const std::optional<std::string> text = ChunkText(type, rest);
    const std::optional<std::vector<std::uint8_t>> profile =
        text && !packet ? RawProfileBytes(*text) : std::nullopt;
    if (!text || (!packet && !profile))
        metadata.damagedLeftOut |= packet || xmp ? kXmpBlock
            : app1                               ? kExifBlock
            : photoshop                          ? kPhotoshopBlock
                                                 : kIptcBlock;
    else if ((packet || xmp) && metadata.xmp.empty())
        metadata.xmp = packet ? *text : ToString(*profile);
    else if (app1)
        TakeApp1(*profile, metadata);
    else if (iptc)
        TakeIptc(*profile, metadata);
    else if (photoshop && metadata.photoshop.empty()) {
        TakeIptc(*profile, metadata);
        metadata.photoshop = *profile;
    }
    return true;
}

// 1 to 79 printable Latin-1 characters, without a space at either end or two in a
// row.
bool IsKeyword(std::string_view keyword)
{
    const auto printable = [](char c) {
        const auto byte = static_cast<std::uint8_t>(c);
        return (byte >= 32 && byte <= 126) || byte >= 161;
    };
    return !keyword.empty() && keyword.size() <= kLongestKeyword && std::all_of(keyword.begin(), keyword.end(), printable)
        && keyword.front() != ' ' && keyword.back() != ' ' && keyword.find("  ") == std::string_view::npos;
}

bool IsUtf8(std::string_view text)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    [[maybe_unused]] const QString decoded = utf8.decode(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
    return !utf8.hasError();
}

// What follows a text chunk's keyword, as PNG allows it: a tEXt's or zTXt's
// Latin-1 text without a zero; an iTXt's flag 0 or 1, its translated keyword and
// text in UTF-8; compressed data that inflates.
bool IsWellFormedText(std::string_view type, FileBytes rest)
{
    const std::optional<std::string> text = ChunkText(type, rest);
    if (!text)
        return false;
    if (type != "iTXt")
        return text->find('\0') == std::string::npos;
    rest = rest.subspan(2);
    const std::optional<std::string> language = Terminated(rest);
    const std::optional<std::string> translated = Terminated(rest);
    return language && translated && IsUtf8(*translated) && IsUtf8(*text);
}

// A text chunk that holds no block is carried as it was, where it is well formed:
// one that is not would make the output malformed too.
void ReadTextChunk(std::string_view type, FileBytes data, PhotoMetadata& metadata)
{
    FileBytes rest = data;
    const std::optional<std::string> keyword = Terminated(rest);
    const bool named = keyword && IsKeyword(*keyword);
    if (named && TakeBlock(*keyword, type, rest, metadata))
        return;
    if (named && IsWellFormedText(type, rest))
        metadata.texts.push_back({{type[0], type[1], type[2], type[3], 0}, ToVector(data)});
    else
        metadata.damagedLeftOut |= kTextChunkBlock;
}

// iCCP: the profile's name, its zero, compression method 0, the profile deflated.
void ReadProfile(FileBytes data, PhotoMetadata& metadata)
{
    FileBytes rest = data;
    const std::optional<std::string> name = Terminated(rest);
    const std::optional<std::string> profile =
        name && !rest.empty() && rest[0] == 0 ? Inflate(rest.subspan(1)) : std::nullopt;
    if (profile)
        metadata.iccProfile.assign(profile->begin(), profile->end());
    else
        metadata.damagedLeftOut |= kIccProfileBlock;
}

// tIME as PNG allows it: a date since PNG's own year, 1995, and a time of day
// (with a leap second).
void ReadTime(FileBytes data, PhotoMetadata& metadata)
{
    if (data.size() == 7 && BigEndian16(data, 0) >= 1995 && data[2] >= 1 && data[2] <= 12 && data[3] >= 1
        && data[3] <= 31 && data[4] <= 23 && data[5] <= 59 && data[6] <= 60)
        metadata.time = ToVector(data);
    else
        metadata.damagedLeftOut |= kTimeBlock;
}

// sRGB, gAMA and cHRM, each of the one length PNG gives it.
bool IsColourChunk(std::string_view type, std::size_t length)
{
    return (type == "sRGB" && length == 1) || (type == "gAMA" && length == 4) || (type == "cHRM" && length == 32);
}

// PNG allows one of each colour chunk, and iCCP or sRGB, not both; libpng keeps the
// first, so the output keeps the one its source's readers used.
class ColourChunks {
public:
    void Read(std::string_view type, FileBytes data, PhotoMetadata& metadata)
    {
        const bool profile = type == "iCCP";
        if (!profile && !IsColourChunk(type, data.size()))
            return;
        // iCCP and sRGB count as one.
        if (!seen_.insert(std::string(type == "sRGB" ? "iCCP" : type)).second)
            return;
        if (profile)
            ReadProfile(data, metadata);
        else
            metadata.colourChunks.push_back({{type[0], type[1], type[2], type[3], 0}, ToVector(data)});
    }

private:
    std::set<std::string> seen_;
};

} // namespace

void ReadPngBlocks(FileBytes file, PhotoMetadata& metadata)
{
    metadata.colourRead = true;
    ColourChunks colour;
    std::size_t at = kSignatureBytes;
    while (at + 12 <= file.size()) {
        const std::size_t length = BigEndian32(file, at);
        if (length > file.size() - at - 12)
            break;
        const std::string_view type(reinterpret_cast<const char*>(file.data() + at + 4), 4);
        const FileBytes data = file.subspan(at + 8, length);
        if (type == "IEND")
            break;
        // The chunk PNG defines for EXIF wins over a text chunk holding it.
        if (type == "eXIf")
            metadata.exif = ToVector(data);
        else if (type == "tEXt" || type == "zTXt" || type == "iTXt")
            ReadTextChunk(type, data, metadata);
        else if (type == "tIME")
            ReadTime(data, metadata);
        else
            colour.Read(type, data, metadata);
        at += 12 + length;
    }
}
