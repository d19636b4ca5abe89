#include "image/cmyk_jpeg.h"

#include "image/decode_stop.h"
#include "image/image_loader.h"
#include "image/orientation.h"
#include "image/page_backed_image.h"

#include <QImageIOHandler>
#include <QImageReader>

#include <csetjmp>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

namespace {

// Derived from libjpeg's own error struct, so that OnError can cast info->err back and find the
// jump target.
struct JpegErrors : jpeg_error_mgr {
    // Valid only while the function that called setjmp is still running, so each wrapper sets it
    // again before calling libjpeg.
    std::jmp_buf jump;
};

// libjpeg requires that its error handler not return; the jump makes the wrapper's setjmp return
// 1.
[[noreturn]] void OnError(j_common_ptr info)
{
    std::longjmp(static_cast<JpegErrors*>(info->err)->jump, 1);
}

// libjpeg calls it now and then as it reads a progressive file's scans, before the
// first row comes out, and at each row after.
void GiveUpOnceStopped(j_common_ptr info)
{
    if (DecodeStopped())
        std::longjmp(static_cast<JpegErrors*>(info->err)->jump, 1);
}

// Warnings leave the image whole (a file cut short is refused before decoding);
// the engine prints nothing.
void OnMessage(j_common_ptr, int) {}

struct JpegReader {
    jpeg_decompress_struct info{};
    JpegErrors errors{};
    jpeg_progress_mgr progress{};
    JpegReader(const JpegReader&) = delete;
    JpegReader& operator=(const JpegReader&) = delete;
    JpegReader()
    {
        info.err = jpeg_std_error(&errors);
        errors.error_exit = OnError;
        errors.emit_message = OnMessage;
        progress.progress_monitor = GiveUpOnceStopped;
    }
    ~JpegReader() { jpeg_destroy_decompress(&info); }
};

// libjpeg reports errors by longjmp: the functions that call it hold nothing a
// jump past them would leak; the reader, the image and the row are the caller's.
bool ReadHeader(JpegReader& reader, std::span<const uchar> jpeg)
{
    if (setjmp(reader.errors.jump))
        return false;
    jpeg_create_decompress(&reader.info);
    // Set after: jpeg_create_decompress keeps only the error handler.
    reader.info.progress = &reader.progress;
    jpeg_mem_src(&reader.info, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&reader.info, TRUE);
    return true;
}

bool StartDecoding(JpegReader& reader)
{
    if (setjmp(reader.errors.jump))
        return false;
    // Must come after the header is read, which resets this to a default, and before decompression
    // starts. libjpeg then converts YCCK itself, so rows hold four samples a pixel either way.
    reader.info.out_color_space = JCS_CMYK;
    jpeg_start_decompress(&reader.info);
    return true;
}

bool ReadRow(JpegReader& reader, JSAMPROW row)
{
    if (setjmp(reader.errors.jump))
        return false;
    return jpeg_read_scanlines(&reader.info, &row, 1) == 1;
}

bool IsCmyk(const jpeg_decompress_struct& info)
{
    return info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
}

// a × b / 255, rounded, as Pillow computes it.
int MultiplyDivide255(int a, int b)
{
    // With 100 and 129: 12900 + 128 = 13028, then (13028 + 50) >> 8 = 51, where 12900 / 255 is
    // 50.59.
    const int product = a * b + 128;
    return (product + (product >> 8)) >> 8;
}

// Each channel is what its ink leaves of the light the black ink lets through.
QRgb CmykToRgb(const JSAMPLE* sample, bool inverted)
{
    const auto ink = [&](int index) { return inverted ? 255 - sample[index] : int{sample[index]}; };
    // Cyan ink 100 under black ink 126 leaves light 129 and red 129 - 51 = 78.
    const int light = 255 - ink(3);
    return qRgb(light - MultiplyDivide255(ink(0), light), light - MultiplyDivide255(ink(1), light),
                light - MultiplyDivide255(ink(2), light));
}

bool ReadPixels(JpegReader& reader, QImage& image)
{
    const bool inverted = reader.info.saw_Adobe_marker;
    std::vector<JSAMPLE> row(static_cast<std::size_t>(reader.info.output_width) * 4);
    for (int y = 0; y < image.height(); ++y) {
        if (!ReadRow(reader, row.data()))
            return false;
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = CmykToRgb(row.data() + 4 * x, inverted);
    }
    return true;
}

// The JFIF density, converted as Qt's JPEG reader converts it.
void SetResolution(const jpeg_decompress_struct& info, QImage& image)
{
    // 300 dots per inch become 11811 per metre. With any unit but 1 or 2 the density gives no
    // physical size, and the image keeps the values it has.
    if (info.density_unit == 1) {
        image.setDotsPerMeterX(int(100. * info.X_density / 2.54));
        image.setDotsPerMeterY(int(100. * info.Y_density / 2.54));
    } else if (info.density_unit == 2) {
        image.setDotsPerMeterX(int(100. * info.X_density));
        image.setDotsPerMeterY(int(100. * info.Y_density));
    }
}

} // namespace

QImageIOHandler::Transformations JpegOrientation(QFile& file)
{
    // QImageReader reads from the device's current position, which earlier reads may have moved.
    file.seek(0);
    const QImageReader reader(&file, "jpeg");
    return reader.transformation();
}

// Stops at the first scan's header, so no pixels are decoded; coefficientBytes stays 0 for a file
// with one sequential scan.
std::optional<JpegFacts> ReadJpegFacts(std::span<const uchar> jpeg)
{
    JpegReader reader;
    if (!ReadHeader(reader, jpeg))
        return std::nullopt;
    const jpeg_decompress_struct& info = reader.info;
    JpegFacts facts;
    facts.width = static_cast<int>(info.image_width);
    facts.height = static_cast<int>(info.image_height);
    facts.components = info.num_components;
    facts.cmyk = IsCmyk(info);
    // As libjpeg sizes its coefficient buffer: each component's blocks, rounded up
    // to whole sampling units, 64 coefficients of 2 bytes each.
    if (info.progressive_mode || info.comps_in_scan < info.num_components) {
        for (int c = 0; c < info.num_components; ++c) {
            const jpeg_component_info& component = info.comp_info[c];
            // A component 13 blocks wide with sampling factor 2 takes 14; at 14 by 14 blocks that
            // is 14 × 14 × 64 × 2 = 25088 bytes.
            const auto roundUp = [](std::uint64_t value, std::uint64_t unit) { return (value + unit - 1) / unit * unit; };
            facts.coefficientBytes += roundUp(component.width_in_blocks, static_cast<std::uint64_t>(component.h_samp_factor))
                * roundUp(component.height_in_blocks, static_cast<std::uint64_t>(component.v_samp_factor))
                * DCTSIZE2 * sizeof(JCOEF);
        }
    }
    return facts;
}

std::optional<QImage> DecodeCmykJpeg(QFile& file, std::span<const uchar> jpeg)
{
    JpegReader reader;
    // The size is checked before StartDecoding, where libjpeg allocates its working buffers.
    if (!ReadHeader(reader, jpeg) || !IsCmyk(reader.info)
        || TooManyPixels(reader.info.image_width, reader.info.image_height) || !StartDecoding(reader))
        return std::nullopt;
    QImage image = PageBackedImage(QSize(static_cast<int>(reader.info.output_width),
                                         static_cast<int>(reader.info.output_height)),
                                   QImage::Format_RGB32);
    if (image.isNull() || !ReadPixels(reader, image))
        return std::nullopt;
    SetResolution(reader.info, image);
    QImage oriented = Oriented(image, JpegOrientation(file));
    if (oriented.isNull())
        return std::nullopt;
    return oriented;
}
