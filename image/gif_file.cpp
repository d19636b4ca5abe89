#include "image/gif_file.h"

#include "image/gif_blocks.h"
#include "image/image_loader.h"
#include "image/mapped_file.h"
#include "image/qt_reader.h"

#include <QRect>
#include <QtEndian>

#include <cstdint>
#include <span>

namespace {

constexpr std::size_t kHeaderBytes = 6;
constexpr std::uint8_t kGraphicControl = 0xF9;

constexpr std::uint8_t kRestoreDisposal = 3;

// What the blocks before the first image's data say.
struct FirstImage {
    int screenWidth = 0;
    int screenHeight = 0;
    bool found = false;       // an image descriptor was reached
    QRect frame;              // where the first image lies on the screen
    bool transparent = false; // a transparent colour, given by a graphic control extension
    bool restores = false;    // to be restored after it is shown, which Qt prepares for
    bool whole = false;       // its data runs to its terminating empty block

    bool coversScreen() const
    {
        return frame.left() == 0 && frame.top() == 0 && frame.width() >= screenWidth
            && frame.height() >= screenHeight;
    }

    // The image Qt decodes to: the logical screen, a side it declares as 0
    // replaced by the first image's extent on it. (Qt also distrusts a screen ten
    // times larger than 16384 pixels, which 16-bit sides cannot declare.)
    QSize decodedSize() const
    {
        return {screenWidth > 0 ? screenWidth : frame.left() + frame.width(),
                screenHeight > 0 ? screenHeight : frame.top() + frame.height()};
    }
};

// Walks the file's blocks to the end of its first image. The extensions before it
// are skipped, but for the graphic control one, which may give it a transparent
// colour and say how it is disposed of.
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
            if (blocks.Byte(1) == kGraphicControl) {
                first.transparent = blocks.Byte(3) & 1;
                first.restores = ((blocks.Byte(3) >> 2) & 7) == kRestoreDisposal;
            }
            blocks.Skip(2);
            if (!blocks.SkipSubBlocks())
                return first;
        } else if (introducer == GifBlocks::kImage && blocks.Has(11)) {
            first.found = true;
            first.frame = QRect(blocks.Little16(1), blocks.Little16(3), blocks.Little16(5), blocks.Little16(7));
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
    return WalkToFirstImage(MappedBytes(mapped, file));
}

} // namespace

bool IsGif(QFile&, const QByteArray& fileStart)
{
    return fileStart.startsWith("GIF87a") || fileStart.startsWith("GIF89a");
}

std::optional<ImageHeader> ReadGifHeader(QFile& file, const QByteArray&)
{
    const std::optional<FirstImage> first = ReadFirstImage(file);
    if (!first || !first->found)
        return std::nullopt;
    const QSize decoded = first->decodedSize();
    if (decoded.isEmpty())
        return std::nullopt;
    ImageHeader header;
    header.size = decoded;
    header.alpha = first->transparent || !first->coversScreen();
    // The part of the screen under an image to be restored is copied aside first.
    if (first->restores) {
        const QRect kept = first->frame.intersected(QRect(QPoint(0, 0), decoded));
        header.decoderBytes = static_cast<std::uint64_t>(kept.width()) * static_cast<std::uint64_t>(kept.height()) * 4;
    }
    return header;
}

OrRefusal<QImage> DecodeGif(QFile& file, const QByteArray&)
{
    const std::optional<FirstImage> first = ReadFirstImage(file);
    if (first && !first->whole)
        return FailureCause::kDamaged;
    // Judged here by the size Qt decodes to: the size Qt's reader declares is the
    // first image's where the screen is more than ten times larger, and a
    // 65535 × 4000 screen around a 10 × 10 image would pass for 100 pixels.
    if (first && TooManyPixels(first->decodedSize().width(), first->decodedSize().height()))
        return TooLargeRefusal(first->decodedSize().width(), first->decodedSize().height());
    return DecodeWithQt(file);
}
