#include "image/tiff_decoder.h"

#include "image/image_loader.h"
#include "image/orientation.h"
#include "image/page_backed_image.h"

#include <QColorSpace>

#include <tiffio.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace {

// libtiff reads through these from the QIODevice the loader opened.
tmsize_t ReadFromDevice(thandle_t device, void* buffer, tmsize_t size)
{
    return static_cast<QIODevice*>(device)->read(static_cast<char*>(buffer), size);
}

tmsize_t RefuseToWrite(thandle_t, void*, tmsize_t) { return -1; }

toff_t SeekInDevice(thandle_t handle, toff_t offset, int whence)
{
    auto* device = static_cast<QIODevice*>(handle);
    const qint64 base = whence == SEEK_CUR ? device->pos() : whence == SEEK_END ? device->size() : 0;
    // A backward seek comes as an offset wrapped around in unsigned arithmetic.
    const qint64 target = base + static_cast<qint64>(offset);
    if (target < 0 || !device->seek(target))
        return static_cast<toff_t>(-1);
    return static_cast<toff_t>(target);
}

int LeaveOpen(thandle_t) { return 0; }

toff_t DeviceSize(thandle_t device) { return static_cast<toff_t>(static_cast<QIODevice*>(device)->size()); }

int NoMapping(thandle_t, void**, toff_t*) { return 0; }

void NoUnmapping(thandle_t, void*, toff_t) {}

// libtiff's default handlers print to standard error; the engine prints nothing.
// Errors are counted: the handlers are the process's, the count is the thread's,
// as each decoder runs on one thread and libtiff reports on the thread it decodes
// on. Warnings do not spoil the image.
thread_local unsigned tiffErrorsOnThisThread = 0;

void CountError(const char*, const char*, va_list) { ++tiffErrorsOnThisThread; }

void IgnoreWarning(const char*, const char*, va_list) {}

// Set before anything opens a TIFF file, we or Qt's plugin, even only to learn
// its size.
[[maybe_unused]] const bool kTiffHandlersSet = [] {
    TIFFSetErrorHandler(CountError);
    TIFFSetWarningHandler(IgnoreWarning);
    return true;
}();

struct TiffClose {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
using Tiff = std::unique_ptr<TIFF, TiffClose>;

Tiff OpenTiff(QIODevice& file)
{
    if (!file.seek(0))
        return nullptr;
    // "m": no memory mapping, which a QIODevice cannot give.
    return Tiff(TIFFClientOpen("image", "rm", &file, ReadFromDevice, RefuseToWrite, SeekInDevice, LeaveOpen,
                               DeviceSize, NoMapping, NoUnmapping));
}

// How the first image's samples are stored, for the kinds read here.
struct TiffLayout {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint16_t bits = 1;             // per sample
    std::uint16_t samplesPerPixel = 1;  // colours, alpha and any other extra sample
    std::uint16_t colours = 1;          // 1 grey, 3 RGB; the alpha, if any, follows them
    bool alpha = false;
    bool associatedAlpha = false;       // colours stored multiplied by alpha
    bool planes = false;                // each sample in a plane of its own
    bool whiteIsZero = false;
    std::uint16_t orientation = ORIENTATION_TOPLEFT;

    std::uint16_t Channels() const { return colours + (alpha ? 1 : 0); }
};

// Colours, alpha and a few more: a row of samples is read whole, and a file that
// claims thousands of samples a pixel is not a picture.
constexpr std::uint16_t kMostSamplesPerPixel = 8;

std::optional<TiffLayout> ReadLayout(TIFF* tiff)
{
    TiffLayout layout;
    std::uint16_t photometric = 0;
    std::uint16_t format = SAMPLEFORMAT_UINT;
    std::uint16_t planar = PLANARCONFIG_CONTIG;
    std::uint16_t extraCount = 0;
    std::uint16_t* extra = nullptr;
    if (!TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &layout.width) || !TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &layout.height)
        || !TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric))
        return std::nullopt;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &layout.bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &layout.samplesPerPixel);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &format);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ORIENTATION, &layout.orientation);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extra);
    if (photometric != PHOTOMETRIC_MINISBLACK && photometric != PHOTOMETRIC_MINISWHITE && photometric != PHOTOMETRIC_RGB)
        return std::nullopt;
    layout.colours = photometric == PHOTOMETRIC_RGB ? 3 : 1;
    if (format != SAMPLEFORMAT_UINT || layout.bits == 0 || layout.bits > 16 || TIFFIsTiled(tiff)
        || layout.samplesPerPixel < layout.colours || layout.samplesPerPixel > kMostSamplesPerPixel
        || layout.width == 0 || layout.height == 0)
        return std::nullopt;
    const bool alphaFollows = extraCount > 0 && layout.samplesPerPixel > layout.colours;
    layout.alpha = alphaFollows && (extra[0] == EXTRASAMPLE_ASSOCALPHA || extra[0] == EXTRASAMPLE_UNASSALPHA);
    layout.associatedAlpha = layout.alpha && extra[0] == EXTRASAMPLE_ASSOCALPHA;
    layout.planes = planar == PLANARCONFIG_SEPARATE && layout.samplesPerPixel > 1;
    layout.whiteIsZero = photometric == PHOTOMETRIC_MINISWHITE;
    return layout;
}

bool QtReadsSampleSize(std::uint16_t bits)
{
    return bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16;
}

// A sample of the given size in bits widened to 16 bits, so that its largest
// value becomes 65535. Up to 8 bits it is first widened to 8, as an 8-bit output
// will hold it, so that the 16-bit value narrows back to exactly that.
std::uint16_t Widen(std::uint32_t value, std::uint16_t bits)
{
    const std::uint32_t largest = (std::uint32_t{1} << bits) - 1;
    if (bits <= 8)
        return static_cast<std::uint16_t>((value * 255 + largest / 2) / largest * 257);
    return static_cast<std::uint16_t>((value * 65535 + largest / 2) / largest);
}

// The `index`th sample of a decoded row: 8- and 16-bit samples are whole bytes
// (libtiff gives 16-bit ones in the machine's order), others packed most
// significant bit first across bytes. The row has two bytes of slack at its end,
// as a sample of up to 16 bits is read through the three bytes it may span.
std::uint32_t SampleAt(const std::uint8_t* row, std::size_t index, std::uint16_t bits)
{
    if (bits == 8)
        return row[index];
    if (bits == 16) {
        std::uint16_t value;
        std::memcpy(&value, row + 2 * index, sizeof value);
        return value;
    }
    const std::size_t bit = index * bits;
    const std::uint8_t* at = row + bit / 8;
    const std::uint32_t window = std::uint32_t{at[0]} << 16 | std::uint32_t{at[1]} << 8 | at[2];
    return (window >> (24 - bit % 8 - bits)) & ((std::uint32_t{1} << bits) - 1);
}

// Fills the RGBA64 image's channels from the samples stored in `plane` (the one
// plane of a contiguous image, or the plane of sample `plane` otherwise). Planes
// are read one after the other, each row in turn: libtiff decodes a strip from
// its start when a row before the last one read is asked for.
bool ReadPlane(TIFF* tiff, const TiffLayout& layout, std::uint16_t plane, QImage& image)
{
    const std::uint64_t rowBytes = TIFFScanlineSize64(tiff);
    if (rowBytes == 0)
        return false;
    std::vector<std::uint8_t> row(static_cast<std::size_t>(rowBytes) + 2);
    const std::uint16_t perPixel = layout.planes ? 1 : layout.samplesPerPixel;
    const std::uint16_t first = layout.planes ? plane : 0;
    const std::uint16_t last = layout.planes ? plane : layout.Channels() - 1;
    for (std::uint32_t y = 0; y < layout.height; ++y) {
        if (TIFFReadScanline(tiff, row.data(), y, plane) < 0)
            return false;
        auto* pixels = reinterpret_cast<quint16*>(image.scanLine(static_cast<int>(y)));
        for (std::uint32_t x = 0; x < layout.width; ++x) {
            for (std::uint16_t sample = first; sample <= last; ++sample) {
                std::uint32_t value = SampleAt(row.data(), std::size_t{x} * perPixel + (sample - first), layout.bits);
                if (layout.whiteIsZero && sample < layout.colours)
                    value = ((std::uint32_t{1} << layout.bits) - 1) - value;
                const std::uint16_t wide = Widen(value, layout.bits);
                quint16* pixel = pixels + 4 * std::size_t{x};
                if (sample == layout.colours)
                    pixel[3] = wide;
                else if (layout.colours == 1)
                    pixel[0] = pixel[1] = pixel[2] = wide;
                else
                    pixel[sample] = wide;
            }
        }
    }
    return true;
}

void DivideOutAlpha(QImage& image)
{
    for (int y = 0; y < image.height(); ++y) {
        auto* pixels = reinterpret_cast<QRgba64*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            QRgba64& pixel = pixels[x];
            const std::uint32_t alpha = pixel.alpha();
            const auto straight = [alpha](std::uint32_t colour) {
                return alpha == 0 ? 0 : static_cast<quint16>(std::min<std::uint32_t>(65535, (colour * 65535 + alpha / 2) / alpha));
            };
            pixel = QRgba64::fromRgba64(straight(pixel.red()), straight(pixel.green()), straight(pixel.blue()),
                                        static_cast<quint16>(alpha));
        }
    }
}

// The file's pixels as they are stored, before orientation.
std::optional<QImage> ReadPixels(TIFF* tiff, const TiffLayout& layout)
{
    QImage image = PageBackedImage(QSize(static_cast<int>(layout.width), static_cast<int>(layout.height)),
                                   QImage::Format_RGBA64);
    if (image.isNull())
        return std::nullopt;
    if (!layout.alpha)
        image.fill(Qt::black);
    const std::uint16_t planes = layout.planes ? layout.Channels() : 1;
    for (std::uint16_t plane = 0; plane < planes; ++plane) {
        if (!ReadPlane(tiff, layout, plane, image))
            return std::nullopt;
    }
    if (layout.associatedAlpha)
        DivideOutAlpha(image);
    return image;
}

QImage InDrawableFormat(QImage image, const TiffLayout& layout)
{
    if (layout.bits > 8) {
        if (!layout.alpha)
            image.reinterpretAsFormat(QImage::Format_RGBX64);
        return image;
    }
    // Straight RGBA64 to ARGB32 keeps every 8-bit value: each is a multiple of 257.
    return image.convertToFormat(layout.alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
}

// The TIFF orientation tag as Qt's readers name an orientation.
QImageIOHandler::Transformations Turn(std::uint16_t orientation)
{
    switch (orientation) {
    case ORIENTATION_TOPRIGHT:
        return QImageIOHandler::TransformationMirror;
    case ORIENTATION_BOTRIGHT:
        return QImageIOHandler::TransformationRotate180;
    case ORIENTATION_BOTLEFT:
        return QImageIOHandler::TransformationFlip;
    case ORIENTATION_LEFTTOP: // rows and columns swapped: flipped, then turned
        return QImageIOHandler::TransformationFlipAndRotate90;
    case ORIENTATION_RIGHTTOP:
        return QImageIOHandler::TransformationRotate90;
    case ORIENTATION_RIGHTBOT: // swapped the other way: mirrored, then turned
        return QImageIOHandler::TransformationMirrorAndRotate90;
    case ORIENTATION_LEFTBOT:
        return QImageIOHandler::TransformationRotate270;
    default:
        return QImageIOHandler::TransformationNone;
    }
}

void SetResolution(TIFF* tiff, QImage& image)
{
    float x = 0;
    float y = 0;
    std::uint16_t unit = RESUNIT_INCH;
    if (!TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &x) || !TIFFGetField(tiff, TIFFTAG_YRESOLUTION, &y) || x <= 0 || y <= 0)
        return;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_RESOLUTIONUNIT, &unit);
    if (unit != RESUNIT_INCH && unit != RESUNIT_CENTIMETER)
        return;
    const double perMetre = unit == RESUNIT_INCH ? 100 / 2.54 : 100;
    image.setDotsPerMeterX(qRound(x * perMetre));
    image.setDotsPerMeterY(qRound(y * perMetre));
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

} // namespace

TiffErrorWatch::TiffErrorWatch() : errorsBefore_(tiffErrorsOnThisThread) {}

bool TiffErrorWatch::ErrorSeen() const { return tiffErrorsOnThisThread != errorsBefore_; }

bool IsTiff(const QByteArray& fileStart)
{
    // Sized views: a literal's NUL would otherwise end it, and "MM\0*" test only "MM".
    using namespace std::string_view_literals;
    for (const std::string_view magic : {"II*\0"sv, "MM\0*"sv, "II+\0"sv, "MM\0+"sv}) {
        if (fileStart.startsWith(QByteArrayView(magic.data(), static_cast<qsizetype>(magic.size()))))
            return true;
    }
    return false;
}

bool NeedsTiffDecoder(QIODevice& file)
{
    bool needed = false;
    if (const Tiff tiff = OpenTiff(file)) {
        const std::optional<TiffLayout> layout = ReadLayout(tiff.get());
        needed = layout && (!QtReadsSampleSize(layout->bits) || (layout->alpha && layout->planes));
    }
    file.seek(0);
    return needed;
}

std::optional<QImage> DecodeTiff(QIODevice& file)
{
    const Tiff tiff = OpenTiff(file);
    if (!tiff)
        return std::nullopt;
    const std::optional<TiffLayout> layout = ReadLayout(tiff.get());
    if (!layout || TooManyPixels(layout->width, layout->height))
        return std::nullopt;
    std::optional<QImage> stored = ReadPixels(tiff.get(), *layout);
    if (!stored)
        return std::nullopt;
    QImage image = Oriented(InDrawableFormat(std::move(*stored), *layout), Turn(layout->orientation));
    if (image.isNull())
        return std::nullopt;
    SetResolution(tiff.get(), image);
    SetColourSpace(tiff.get(), image);
    return image;
}
