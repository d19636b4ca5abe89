#include "image/gif_file.h"

#include "image/gif_blocks.h"
#include "image/mapped_file.h"
#include "image/qt_reader.h"

#include <QtEndian>

#include <cstdint>
#include <span>

namespace {

constexpr std::size_t kHeaderBytes = 6;
constexpr std::uint8_t kGraphicControl = 0xF9;

// What the blocks before the first image's data say.
struct FirstImage {
    int screenWidth = 0;
    int screenHeight = 0;
    bool transparent = false; // a transparent colour, given by a graphic control extension
    bool coversScreen = false;
    bool whole = false;       // its data runs to its terminating empty block
};

// Walks the file's blocks to the end of its first image. The extensions before it
// are skipped, but for the graphic control one, which may give it a transparent colour.
FirstImage WalkToFirstImage(std::span<const uchar> bytes)
{
    FirstImage first;
    GifBlocks blocks(bytes);
    if (!blocks.Has(GifBlocks::kScreenEnd))
        return first;
    first.screenWidth = blocks.Little16(kHeaderBytes);
    first.screenHeight = blocks.Little16(kHeaderBytes + 2);
    const std::uint8_t screenFlags = blocks.Byte(kHeaderBytes + 4);
    blocks.Skip(GifBlocks::kScreenEnd);
    blocks.SkipColourTable(screenFlags);
    while (blocks.Has(1)) {
        const std::uint8_t introducer = blocks.Byte();
        if (introducer == GifBlocks::kExtension && blocks.Has(4)) {
            if (blocks.Byte(1) == kGraphicControl)
                first.transparent = blocks.Byte(3) & 1;
            blocks.Skip(2);
            if (!blocks.SkipSubBlocks())
                return first;
        } else if (introducer == GifBlocks::kImage && blocks.Has(11)) {
            first.coversScreen = blocks.Little16(1) == 0 && blocks.Little16(3) == 0
                && blocks.Little16(5) >= first.screenWidth && blocks.Little16(7) >= first.screenHeight;
            const std::uint8_t imageFlags = blocks.Byte(9);
            blocks.Skip(10);
            blocks.SkipColourTable(imageFlags);
            blocks.Skip(1); // the LZW code size
            first.whole = blocks.SkipSubBlocks();
            return first;
        } else {
            return first; // the trailer, a block of no known kind, or the file's end
        }
    }
    return first;
}

std::optional<FirstImage> ReadFirstImage(QFile& file)
{
    // Mapped: only the pages up to the first image's end are read.
    const MappedFile mapped = MapWholeFile(file);
    if (!mapped)
        return std::nullopt;
    return WalkToFirstImage({mapped.get(), static_cast<std::size_t>(file.size())});
}

} // namespace

bool IsGif(QFile&, const QByteArray& fileStart)
{
    return fileStart.startsWith("GIF87a") || fileStart.startsWith("GIF89a");
}

std::optional<ImageHeader> ReadGifHeader(QFile& file, const QByteArray&)
{
    const std::optional<FirstImage> first = ReadFirstImage(file);
    if (!first || first->screenWidth <= 0 || first->screenHeight <= 0)
        return std::nullopt;
    ImageHeader header;
    header.size = QSize(first->screenWidth, first->screenHeight);
    header.alpha = first->transparent || !first->coversScreen;
    return header;
}

std::optional<QImage> DecodeGif(QFile& file, const QByteArray&)
{
    const std::optional<FirstImage> first = ReadFirstImage(file);
    if (first && !first->whole)
        return std::nullopt;
    return DecodeWithQt(file);
}
