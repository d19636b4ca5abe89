#include "image/tiff_decoder.h"

#include "image/decode_stop.h"
#include "image/image_loader.h"
#include "image/orientation.h"
#include "image/page_backed_image.h"
#include "image/tiff_file.h"
#include "image/tiff_layout.h"
#include "image/tiff_pixels.h"
#include "image/tiff_samples.h"
#include "platform/pages.h"

#include <QColorSpace>
#include <QImageIOHandler>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace {

// Samples are scaled in runs of this many pixels, whatever the width of a row.
constexpr std::size_t kPixelsARun = 4096;

// Turns a decoded row's (or tile row's) samples into pixels, through levels
// scratch of a bounded size.
class RowReader {
public:
    RowReader(const TiffLayout& layout, TiffPixels& pixels)
        : layout_(layout), pixels_(pixels), colour_(layout, true), other_(layout, false),
          levels_(kPixelsARun * layout.samplesPerPixel)
    {
    }

    // `count` pixels, all their samples, stored from the start of `row` and shown
    // from stored pixel (x, y) on.
    void Pixels(const std::uint8_t* row, std::uint32_t x, std::uint32_t y, std::size_t count)
    {
        const std::size_t perPixel = layout_.samplesPerPixel;
        for (std::size_t done = 0; done < count; done += kPixelsARun) {
            const std::size_t run = std::min(kPixelsARun, count - done);
            for (std::size_t s = 0; s < perPixel; ++s)
                Levels(s).Read(row, done * perPixel + s, run, perPixel, levels_.data() + s, perPixel);
            pixels_.PutPixels(levels_.data(), x + static_cast<std::uint32_t>(done), y, run);
        }
    }

    // The same from a plane, which holds sample `sample` only.
    void Samples(std::uint16_t sample, bool first, const std::uint8_t* row, std::uint32_t x, std::uint32_t y,
                 std::size_t count)
    {
        for (std::size_t done = 0; done < count; done += kPixelsARun) {
            const std::size_t run = std::min(kPixelsARun, count - done);
            Levels(sample).Read(row, done, run, 1, levels_.data(), 1);
            pixels_.PutSamples(sample, first, levels_.data(), x + static_cast<std::uint32_t>(done), y, run);
        }
    }

private:
    const SampleLevels& Levels(std::size_t sample) const
    {
        return sample < layout_.colourSamples ? colour_ : other_;
    }

    const TiffLayout& layout_;
    TiffPixels& pixels_;
    SampleLevels colour_;
    SampleLevels other_;
    std::vector<std::uint16_t> levels_;
};

// The planes to read: the one that holds every sample, or the picture's own.
std::vector<std::uint16_t> PlanesToRead(const TiffLayout& layout)
{
    return layout.planes ? TiffPixels::PlaneOrder(layout) : std::vector<std::uint16_t>{0};
}

// Row by row: libtiff decodes a strip a row at a time, so memory holds one row of
// it whatever the strip's size. Planes are read one after the other, as going
// back to an earlier row of a strip decodes it again from its start.
bool ReadStrips(TIFF* tiff, const TiffLayout& layout, RowReader& reader)
{
    const tmsize_t rowBytes = TIFFScanlineSize(tiff);
    if (rowBytes <= 0)
        return false;
    // Pages fresh from the system, taken as rows are decoded into them: a row a
    // file declares but does not hold costs nothing.
    const PageBuffer row(static_cast<std::size_t>(rowBytes));
    const std::vector<std::uint16_t> planes = PlanesToRead(layout);
    for (std::size_t plane = 0; plane < planes.size(); ++plane) {
        for (std::uint32_t y = 0; y < layout.height; ++y) {
            if (DecodeStopped() || TIFFReadScanline(tiff, row.data(), y, planes[plane]) < 0)
                return false;
            if (layout.planes)
                reader.Samples(planes[plane], plane == 0, row.data(), 0, y, layout.width);
            else
                reader.Pixels(row.data(), 0, y, layout.width);
        }
    }
    return true;
}

bool ReadTiles(TIFF* tiff, const TiffLayout& layout, RowReader& reader)
{
    const std::uint32_t tileWidth = layout.tileWidth;
    const std::uint32_t tileHeight = layout.tileHeight;
    const tmsize_t tileBytes = TIFFTileSize(tiff);
    const tmsize_t rowBytes = TIFFTileRowSize(tiff);
    if (tileBytes <= 0 || rowBytes <= 0)
        return false;
    const PageBuffer tile(static_cast<std::size_t>(tileBytes));
    const std::vector<std::uint16_t> planes = PlanesToRead(layout);
    for (std::size_t plane = 0; plane < planes.size(); ++plane) {
        for (std::uint32_t top = 0; top < layout.height; top += tileHeight) {
            for (std::uint32_t left = 0; left < layout.width; left += tileWidth) {
                const std::uint32_t index = TIFFComputeTile(tiff, left, top, 0, planes[plane]);
                if (DecodeStopped() || TIFFReadEncodedTile(tiff, index, tile.data(), tileBytes) < 0)
                    return false;
                const std::uint32_t rows = std::min(tileHeight, layout.height - top);
                const std::size_t columns = std::min(tileWidth, layout.width - left);
                for (std::uint32_t r = 0; r < rows; ++r) {
                    const std::uint8_t* row = tile.data() + std::size_t{r} * static_cast<std::size_t>(rowBytes);
                    if (layout.planes)
                        reader.Samples(planes[plane], plane == 0, row, left, top + r, columns);
                    else
                        reader.Pixels(row, left, top + r, columns);
                }
            }
        }
    }
    return true;
}

QImage ReadSamples(TIFF* tiff, const TiffLayout& layout)
{
    QImage image = PageBackedImage(layout.seenSize(), layout.format());
    if (image.isNull())
        return {};
    std::optional<TiffPixels> pixels = TiffPixels::For(tiff, layout, image);
    if (!pixels)
        return {};
    RowReader reader(layout, *pixels);
    if (!(layout.tiled ? ReadTiles(tiff, layout, reader) : ReadStrips(tiff, layout, reader)))
        return {};
    return image;
}

struct RgbaImageEnd {
    void operator()(TIFFRGBAImage* rgba) const { TIFFRGBAImageEnd(rgba); }
};

// YCbCr stored as such (subsampled, old-style JPEG) is converted by libtiff's RGBA
// reader, with the file's coefficients and reference levels, in stored order.
QImage ReadThroughRgba(TIFF* tiff, const TiffLayout& layout)
{
    char message[1024];
    TIFFRGBAImage rgba{};
    if (!TIFFRGBAImageOK(tiff, message) || !TIFFRGBAImageBegin(&rgba, tiff, 0, message))
        return {};
    const std::unique_ptr<TIFFRGBAImage, RgbaImageEnd> end(&rgba);
    rgba.req_orientation = rgba.orientation;
    // libtiff's ABGR words are R, G, B, A bytes on this little-endian machine.
    QImage stored = PageBackedImage(QSize(static_cast<int>(layout.width), static_cast<int>(layout.height)),
                                    QImage::Format_RGBX8888);
    if (stored.isNull()
        || !TIFFRGBAImageGet(&rgba, reinterpret_cast<std::uint32_t*>(stored.bits()), layout.width, layout.height))
        return {};
    stored.convertTo(QImage::Format_RGB32);
    return Oriented(stored, TurnOfOrientation(layout.orientation));
}

// A rational resolution may hold any value, NaN included; one that no image can
// record (below one dot per metre or beyond an int) counts as unrecorded.
std::optional<int> DotsPerMetre(float resolution, double perMetre)
{
    const double dots = std::round(resolution * perMetre);
    if (!(dots >= 1 && dots <= INT_MAX))
        return std::nullopt;
    return static_cast<int>(dots);
}

// The resolution the file records, in dots per metre; empty where it records none.
QSize Resolution(TIFF* tiff)
{
    float x = 0;
    float y = 0;
    std::uint16_t unit = RESUNIT_INCH;
    if (!TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &x) || !TIFFGetField(tiff, TIFFTAG_YRESOLUTION, &y))
        return {};
    TIFFGetFieldDefaulted(tiff, TIFFTAG_RESOLUTIONUNIT, &unit);
    if (unit != RESUNIT_INCH && unit != RESUNIT_CENTIMETER)
        return {};
    const double perMetre = unit == RESUNIT_INCH ? 100 / 2.54 : 100;
    const std::optional<int> dotsX = DotsPerMetre(x, perMetre);
    const std::optional<int> dotsY = DotsPerMetre(y, perMetre);
    if (!dotsX || !dotsY)
        return {};
    return QSize(*dotsX, *dotsY);
}

void SetResolution(TIFF* tiff, QImage& image)
{
    if (const QSize dots = Resolution(tiff); !dots.isEmpty()) {
        image.setDotsPerMeterX(dots.width());
        image.setDotsPerMeterY(dots.height());
    }
}

void SetColourSpace(TIFF* tiff, QImage& image)
{
    std::uint32_t size = 0;
    const char* profile = nullptr;
    if (TIFFGetField(tiff, TIFFTAG_ICCPROFILE, &size, &profile) && size <= INT_MAX) {
        const QColorSpace space = QColorSpace::fromIccProfile(QByteArray(profile, static_cast<int>(size)));
        if (space.isValid())
            image.setColorSpace(space);
    }
}

// What decoding holds beside the image: the row or tile decoded (for YCbCr,
// libtiff's RGBA reader's strip or tile), and the largest strip or tile as stored,
// which libtiff reads whole, and which cannot be larger than the file.
std::uint64_t ScratchBytes(TIFF* tiff, const TiffLayout& layout, std::uint64_t fileBytes)
{
    const tmsize_t decoded = layout.tiled                             ? TIFFTileSize(tiff)
                             : layout.colours == TiffColours::kYCbCr ? TIFFStripSize(tiff)
                                                                      : TIFFScanlineSize(tiff);
    std::uint64_t stored = 0;
    const std::uint32_t chunks = layout.tiled ? TIFFNumberOfTiles(tiff) : TIFFNumberOfStrips(tiff);
    for (std::uint32_t chunk = 0; chunk < chunks && stored < fileBytes; ++chunk)
        stored = std::max(stored, TIFFGetStrileByteCount(tiff, chunk));
    return static_cast<std::uint64_t>(std::max<tmsize_t>(decoded, 0)) + std::min(stored, fileBytes);
}

} // namespace

bool IsTiff(QFile&, const QByteArray& fileStart)
{
    // Sized views: a literal's NUL would otherwise end it, and "MM\0*" test only "MM".
    using namespace std::string_view_literals;
    for (const std::string_view magic : {"II*\0"sv, "MM\0*"sv, "II+\0"sv, "MM\0+"sv}) {
        if (fileStart.startsWith(QByteArrayView(magic.data(), static_cast<qsizetype>(magic.size()))))
            return true;
    }
    return false;
}

std::optional<ImageHeader> ReadTiffHeader(QFile& file, const QByteArray&)
{
    const TiffFile tiff(file);
    if (!tiff)
        return std::nullopt;
    const OrRefusal<TiffLayout> layout = ReadTiffLayout(tiff.get());
    if (!layout)
        return std::nullopt;
    ImageHeader header;
    header.size = layout->seenSize();
    header.deep = layout->deep();
    header.alpha = layout->alpha();
    header.dotsPerMeter = Resolution(tiff.get());
    header.decoderBytes = ScratchBytes(tiff.get(), *layout, static_cast<std::uint64_t>(file.size()));
    // The RGBA reader's image in stored order is turned into a copy.
    if (layout->colours == TiffColours::kYCbCr && layout->orientation != ORIENTATION_TOPLEFT)
        header.decoderBytes += header.DecodedBytes();
    return header;
}

OrRefusal<QImage> DecodeTiff(QFile& file, const QByteArray&)
{
    const TiffFile tiff(file);
    if (!tiff)
        return FailureCause::kDamaged;
    const OrRefusal<TiffLayout> layout = ReadTiffLayout(tiff.get());
    if (!layout)
        return layout.Refusal();
    if (TooManyPixels(layout->width, layout->height))
        return TooLargeRefusal(layout->width, layout->height);
    QImage image = layout->colours == TiffColours::kYCbCr ? ReadThroughRgba(tiff.get(), *layout)
                                                          : ReadSamples(tiff.get(), *layout);
    if (image.isNull() || tiff.DamageSeen())
        return FailureCause::kDamaged;
    SetResolution(tiff.get(), image);
    SetColourSpace(tiff.get(), image);
    return image;
}
