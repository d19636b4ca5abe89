#include "image/png_decoder.h"

#include "image/decode_stop.h"
#include "image/image_loader.h"
#include "image/page_backed_image.h"

#include <QColorSpace>
#include <QtEndian>

#include <png.h>

#include <climits>
#include <csetjmp>
#include <vector>

// Qt's PNG reader lays a 16-bit RGB file with a transparent colour (tRNS) into
// 8-byte pixels as 6-byte ones, scrambling it, and gives the colour of transparent
// grey pixels as black; libpng's own transformations expand every case right.

namespace {

constexpr std::size_t kSignatureBytes = 8;

struct PngReadHandles {
    png_structp png = nullptr;
    png_infop info = nullptr;
    PngReadHandles(const PngReadHandles&) = delete;
    PngReadHandles& operator=(const PngReadHandles&) = delete;
    PngReadHandles();
    ~PngReadHandles() { png_destroy_read_struct(&png, &info, nullptr); }
};

[[noreturn]] void OnError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

// libpng goes on after a warning (a bad ancillary chunk, say) with the image whole;
// the engine prints nothing, so there is nothing to do with its text.
void OnWarning(png_structp, png_const_charp) {}

PngReadHandles::PngReadHandles()
{
    png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, &OnError, &OnWarning);
    if (png)
        info = png_create_info_struct(png);
}

void ReadFromDevice(png_structp png, png_bytep data, png_size_t length)
{
    auto* device = static_cast<QIODevice*>(png_get_io_ptr(png));
    if (device->read(reinterpret_cast<char*>(data), static_cast<qint64>(length)) != static_cast<qint64>(length))
        png_error(png, "truncated file");
}

struct Layout {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    bool deep = false;
    bool alpha = false;
};

// Memory order of the image formats on a little-endian machine: B, G, R, A bytes
// for ARGB32 and RGB32; R, G, B, A native 16-bit samples for RGBA64 and RGBX64.
static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "the transformations below assume little-endian pixels");

void SetTransformations(png_structp png, png_infop info, const Layout& layout)
{
    png_set_expand(png); // palette to RGB, grey under 8 bits to 8, tRNS to alpha
    png_set_gray_to_rgb(png);
    if (layout.deep)
        png_set_swap(png);
    else
        png_set_bgr(png);
    if (!layout.alpha)
        png_set_filler(png, layout.deep ? 0xFFFF : 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
}

// Nothing is done with text, and libpng would otherwise allocate the length a text
// chunk declares before it reads a byte of it: a file of a few hundred bytes can
// declare 800 MB. Skipped as chunks it does not know, it reads them a kilobyte at
// a time, and meets the file's end.
void SkipTextChunks(png_structp png)
{
    static const png_byte kTextChunks[] = "tEXt\0zTXt\0iTXt";
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kTextChunks, 3);
}

// libpng reports errors by longjmp: the two functions that call it hold nothing a
// jump past them would leak; the handles, the image and the rows are the caller's.
bool ReadHeader(PngReadHandles& handles, QIODevice& file, Layout& layout)
{
    if (setjmp(png_jmpbuf(handles.png)))
        return false;
    SkipTextChunks(handles.png);
    png_set_read_fn(handles.png, &file, &ReadFromDevice);
    png_read_info(handles.png, handles.info);
    int bitDepth = 0;
    int colourType = 0;
    png_get_IHDR(handles.png, handles.info, &layout.width, &layout.height, &bitDepth, &colourType, nullptr,
                 nullptr, nullptr);
    layout.deep = bitDepth == 16;
    layout.alpha = (colourType & PNG_COLOR_MASK_ALPHA) || png_get_valid(handles.png, handles.info, PNG_INFO_tRNS);
    return true;
}

// Called by libpng after each row, of each pass of an interlaced image.
void GiveUpOnceStopped(png_structp png, png_uint_32, int)
{
    if (DecodeStopped())
        png_error(png, "stopped");
}

bool ReadPixels(PngReadHandles& handles, const Layout& layout, png_bytepp rows)
{
    if (setjmp(png_jmpbuf(handles.png)))
        return false;
    png_set_read_status_fn(handles.png, GiveUpOnceStopped);
    SetTransformations(handles.png, handles.info, layout);
    png_read_image(handles.png, rows);
    png_read_end(handles.png, handles.info);
    return true;
}

// The pHYs chunk's resolution; empty where the file records none an image can have.
QSize Resolution(png_structp png, png_infop info)
{
    const png_uint_32 x = png_get_x_pixels_per_meter(png, info);
    const png_uint_32 y = png_get_y_pixels_per_meter(png, info);
    if (x > 0 && y > 0 && x <= INT_MAX && y <= INT_MAX)
        return QSize(static_cast<int>(x), static_cast<int>(y));
    return {};
}

void SetResolution(png_structp png, png_infop info, QImage& image)
{
    if (const QSize dots = Resolution(png, info); !dots.isEmpty()) {
        image.setDotsPerMeterX(dots.width());
        image.setDotsPerMeterY(dots.height());
    }
}

// As Qt's PNG reader does: an ICC profile Qt can read, replaced by sRGB where the
// file says sRGB; else gAMA with cHRM's primaries, or sRGB's where it has none.
QColorSpace ColourSpace(png_structp png, png_infop info)
{
    QColorSpace space;
    png_charp name = nullptr;
    int compression = 0;
    png_bytep profile = nullptr;
    png_uint_32 length = 0;
    if (png_get_iCCP(png, info, &name, &compression, &profile, &length))
        space = QColorSpace::fromIccProfile(QByteArray(reinterpret_cast<const char*>(profile), length));
    int intent = 0;
    if (png_get_sRGB(png, info, &intent))
        return QColorSpace::SRgb;
    double gamma = 0;
    if (space.isValid() || !png_get_gAMA(png, info, &gamma) || gamma <= 0)
        return space;
    double white[2], red[2], green[2], blue[2];
    if (png_get_cHRM(png, info, &white[0], &white[1], &red[0], &red[1], &green[0], &green[1], &blue[0], &blue[1])) {
        const QColorSpace chromatic({white[0], white[1]}, {red[0], red[1]}, {green[0], green[1]},
                                    {blue[0], blue[1]}, QColorSpace::TransferFunction::Gamma,
                                    static_cast<float>(1 / gamma));
        if (chromatic.isValid())
            return chromatic;
    }
    return QColorSpace(QColorSpace::Primaries::SRgb, QColorSpace::TransferFunction::Gamma,
                       static_cast<float>(1 / gamma));
}

QImage::Format FormatFor(const Layout& layout)
{
    if (layout.deep)
        return layout.alpha ? QImage::Format_RGBA64 : QImage::Format_RGBX64;
    return layout.alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32;
}

} // namespace

bool IsPng(QFile&, const QByteArray& fileStart)
{
    return fileStart.size() >= static_cast<qsizetype>(kSignatureBytes)
        && png_sig_cmp(reinterpret_cast<png_const_bytep>(fileStart.constData()), 0, kSignatureBytes) == 0;
}

std::optional<ImageHeader> ReadPngHeader(QFile& file, const QByteArray&)
{
    PngReadHandles handles;
    Layout layout;
    if (!file.seek(0) || !handles.info || !ReadHeader(handles, file, layout) || layout.width == 0
        || layout.height == 0 || layout.width > INT_MAX || layout.height > INT_MAX)
        return std::nullopt;
    ImageHeader header;
    header.size = QSize(static_cast<int>(layout.width), static_cast<int>(layout.height));
    header.deep = layout.deep;
    header.alpha = layout.alpha;
    header.dotsPerMeter = Resolution(handles.png, handles.info);
    // Once decoded, the file is mapped again and its chunks walked for metadata
    // (run/pair_metadata.cpp): each chunk's header is read, and with the 8 KiB IDAT
    // chunks that libpng and Qt write, that is every page of the file.
    header.decoderBytes = static_cast<std::uint64_t>(file.size());
    return header;
}

// libpng reads every kind of PNG: whatever it refuses is damaged.
OrRefusal<QImage> DecodePng(QFile& file, const QByteArray&)
{
    if (!file.seek(0))
        return FailureCause::kDamaged;
    PngReadHandles handles;
    Layout layout;
    if (!handles.info || !ReadHeader(handles, file, layout))
        return FailureCause::kDamaged;
    if (TooManyPixels(layout.width, layout.height))
        return TooLargeRefusal(layout.width, layout.height);
    QImage image = PageBackedImage(QSize(static_cast<int>(layout.width), static_cast<int>(layout.height)),
                                   FormatFor(layout));
    if (image.isNull())
        return FailureCause::kDamaged;
    std::vector<png_bytep> rows(layout.height);
    for (int y = 0; y < image.height(); ++y)
        rows[static_cast<std::size_t>(y)] = image.scanLine(y);
    if (!ReadPixels(handles, layout, rows.data()))
        return FailureCause::kDamaged;
    SetResolution(handles.png, handles.info, image);
    image.setColorSpace(ColourSpace(handles.png, handles.info));
    return image;
}
