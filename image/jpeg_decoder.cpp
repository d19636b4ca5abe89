#include "image/jpeg_decoder.h"

#include "image/cut_short.h"
#include "image/decode_stop.h"
#include "image/image_loader.h"
#include "image/jpeg_errors.h"
#include "image/orientation.h"
#include "image/page_backed_image.h"

#include <QColorSpace>
#include <QImageIOHandler>
#include <QImageReader>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

namespace {

// The most rows libjpeg is asked for at once: its largest sampling unit.
constexpr int kRowsAtOnce = 16;

struct JpegReader {
    jpeg_decompress_struct info{};
    JpegErrors errors{};
    jpeg_progress_mgr progress{};
    JpegReader(const JpegReader&) = delete;
    JpegReader& operator=(const JpegReader&) = delete;
    JpegReader()
    {
        info.err = UseJpegErrors(errors);
        progress.progress_monitor = GiveUpOnceStopped;
    }
    ~JpegReader() { jpeg_destroy_decompress(&info); }
};

// libjpeg reports errors by longjmp: the functions that call it hold nothing a
// jump past them would leak; the reader, the image and the row are the caller's.
// `keepProfile`: the ICC profile's markers are kept, to be read after decoding.
bool ReadHeader(JpegReader& reader, std::span<const uchar> jpeg, bool keepProfile)
{
    if (setjmp(reader.errors.jump))
        return false;
    jpeg_create_decompress(&reader.info);
    // Set after: jpeg_create_decompress keeps only the error handler.
    reader.info.progress = &reader.progress;
    jpeg_mem_src(&reader.info, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    if (keepProfile)
        jpeg_save_markers(&reader.info, JPEG_APP0 + 2, 0xFFFF);
    jpeg_read_header(&reader.info, TRUE);
    return true;
}

bool StartDecoding(JpegReader& reader, J_COLOR_SPACE colours)
{
    if (setjmp(reader.errors.jump))
        return false;
    reader.info.out_color_space = colours;
    jpeg_start_decompress(&reader.info);
    return true;
}

// Reads up to `count` rows into `rows`; how many were read, 0 on an error or once
// damage is seen, so that a large file whose data ends early is refused at once.
JDIMENSION ReadRows(JpegReader& reader, JSAMPROW* rows, JDIMENSION count)
{
    if (setjmp(reader.errors.jump))
        return 0;
    const JDIMENSION read = jpeg_read_scanlines(&reader.info, rows, count);
    return reader.errors.damaged ? 0 : read;
}

// Reads what follows the image, up to its end marker, where libjpeg would warn
// that the file ends early.
bool FinishDecoding(JpegReader& reader)
{
    if (setjmp(reader.errors.jump))
        return false;
    jpeg_finish_decompress(&reader.info);
    return true;
}

// Qt's reader asked for a low quality takes the same fast paths.
void Reduce(jpeg_decompress_struct& info, unsigned reduction)
{
    info.scale_num = 1;
    info.scale_denom = reduction;
    info.dct_method = JDCT_IFAST;
    info.do_fancy_upsampling = FALSE;
}

bool IsCmyk(const jpeg_decompress_struct& info)
{
    return info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
}

// Why libjpeg gave no image: its last message, which an error leaves in place. A
// few errors are of a valid file whose kind this libjpeg does not decode: the
// lossless and hierarchical processes, samples of other than 8 bits, colours it
// cannot convert to RGB; every other is damage.
FailureReason RefusalOf(const JpegReader& reader)
{
    if (reader.errors.damaged)
        return FailureCause::kDamaged;
    switch (reader.errors.msg_code) {
    case JERR_SOF_UNSUPPORTED:
    case JERR_BAD_PRECISION:
    case JERR_CONVERSION_NOTIMPL:
    case JERR_ARITH_NOTIMPL:
    case JERR_NOT_COMPILED:
        return FailureCause::kUnsupportedKind;
    default:
        return FailureCause::kDamaged;
    }
}

// a × b / 255, rounded, as Pillow computes it.
int MultiplyDivide255(int a, int b)
{
    const int product = a * b + 128;
    return (product + (product >> 8)) >> 8;
}

// Each channel is what its ink leaves of the light the black ink lets through.
QRgb CmykToRgb(const JSAMPLE* sample, bool inverted)
{
    const auto ink = [&](int index) { return inverted ? 255 - sample[index] : int{sample[index]}; };
    const int light = 255 - ink(3);
    return qRgb(light - MultiplyDivide255(ink(0), light), light - MultiplyDivide255(ink(1), light),
                light - MultiplyDivide255(ink(2), light));
}

bool ReadCmykPixels(JpegReader& reader, QImage& image)
{
    const bool inverted = reader.info.saw_Adobe_marker;
    std::vector<JSAMPLE> row(static_cast<std::size_t>(reader.info.output_width) * 4);
    for (int y = 0; y < image.height(); ++y) {
        JSAMPROW rows[] = {row.data()};
        if (ReadRows(reader, rows, 1) != 1)
            return false;
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = CmykToRgb(row.data() + 4 * x, inverted);
    }
    return true;
}

// libjpeg writes grey, YCbCr and RGB straight into the image's rows, as the bytes
// of RGB32 (blue, green, red, then 0xFF on this little-endian machine).
bool ReadRgbPixels(JpegReader& reader, QImage& image)
{
    std::array<JSAMPROW, kRowsAtOnce> rows{};
    for (int y = 0; y < image.height();) {
        const int count = std::min(kRowsAtOnce, image.height() - y);
        for (int i = 0; i < count; ++i)
            rows[static_cast<std::size_t>(i)] = image.scanLine(y + i);
        const JDIMENSION read = ReadRows(reader, rows.data(), static_cast<JDIMENSION>(count));
        if (read == 0)
            return false;
        y += static_cast<int>(read);
    }
    return true;
}

// The JFIF density, converted as Qt's JPEG reader converts it; empty where the
// file records none.
QSize Resolution(const jpeg_decompress_struct& info)
{
    if (info.density_unit == 1)
        return QSize(int(100. * info.X_density / 2.54), int(100. * info.Y_density / 2.54));
    if (info.density_unit == 2)
        return QSize(int(100. * info.X_density), int(100. * info.Y_density));
    return {};
}

void SetResolution(const jpeg_decompress_struct& info, QImage& image)
{
    if (info.density_unit == 1 || info.density_unit == 2) {
        const QSize dots = Resolution(info);
        image.setDotsPerMeterX(dots.width());
        image.setDotsPerMeterY(dots.height());
    }
}

struct FreeProfile {
    void operator()(JOCTET* profile) const { std::free(profile); }
};

// The ICC profile the file's markers hold, as Qt's reader sets it; a profile Qt
// cannot use (CMYK's) is left out, as Qt leaves it.
bool ReadProfile(JpegReader& reader, JOCTET** bytes, unsigned int* size)
{
    if (setjmp(reader.errors.jump))
        return false;
    return jpeg_read_icc_profile(&reader.info, bytes, size) == TRUE;
}

void SetColourSpace(JpegReader& reader, QImage& image)
{
    JOCTET* bytes = nullptr;
    unsigned int size = 0;
    if (!ReadProfile(reader, &bytes, &size))
        return;
    const std::unique_ptr<JOCTET, FreeProfile> profile(bytes);
    const QColorSpace space = QColorSpace::fromIccProfile(
        QByteArray(reinterpret_cast<const char*>(profile.get()), static_cast<qsizetype>(size)));
    if (space.isValid())
        image.setColorSpace(space);
}

} // namespace

QImageIOHandler::Transformations JpegOrientation(QFile& file)
{
    file.seek(0);
    const QImageReader reader(&file, "jpeg");
    return reader.transformation();
}

std::optional<JpegFacts> ReadJpegFacts(std::span<const uchar> jpeg)
{
    JpegReader reader;
    if (!ReadHeader(reader, jpeg, false))
        return std::nullopt;
    const jpeg_decompress_struct& info = reader.info;
    JpegFacts facts;
    facts.width = static_cast<int>(info.image_width);
    facts.height = static_cast<int>(info.image_height);
    facts.components = info.num_components;
    facts.cmyk = IsCmyk(info);
    facts.dotsPerMeter = Resolution(info);
    // As libjpeg sizes its coefficient buffer: each component's blocks, rounded up
    // to whole sampling units, 64 coefficients of 2 bytes each.
    for (int c = 0; c < info.num_components; ++c) {
        const jpeg_component_info& component = info.comp_info[c];
        const auto roundUp = [](std::uint64_t value, std::uint64_t unit) { return (value + unit - 1) / unit * unit; };
        facts.allCoefficientBytes += roundUp(component.width_in_blocks, static_cast<std::uint64_t>(component.h_samp_factor))
            * roundUp(component.height_in_blocks, static_cast<std::uint64_t>(component.v_samp_factor))
            * DCTSIZE2 * sizeof(JCOEF);
    }
    if (info.progressive_mode || info.comps_in_scan < info.num_components)
        facts.coefficientBytes = facts.allCoefficientBytes;
    return facts;
}

// The end marker is looked for first, so that a file cut short is refused before
// any of it is decoded; libjpeg's warnings refuse the rest.
OrRefusal<QImage> DecodeJpegFile(QFile& file, std::span<const uchar> jpeg, unsigned reduction)
{
    if (JpegEndsEarly(jpeg))
        return FailureCause::kDamaged;
    JpegReader reader;
    if (!ReadHeader(reader, jpeg, true))
        return RefusalOf(reader);
    if (TooManyPixels(reader.info.image_width, reader.info.image_height))
        return TooLargeRefusal(reader.info.image_width, reader.info.image_height);
    if (reduction > 1)
        Reduce(reader.info, reduction);
    const bool cmyk = IsCmyk(reader.info);
    // A progressive file's scans are all read here.
    if (!StartDecoding(reader, cmyk ? JCS_CMYK : JCS_EXT_BGRX) || reader.errors.damaged)
        return RefusalOf(reader);
    QImage image = PageBackedImage(QSize(static_cast<int>(reader.info.output_width),
                                         static_cast<int>(reader.info.output_height)),
                                   QImage::Format_RGB32);
    if (image.isNull())
        return FailureCause::kDamaged;
    if (!(cmyk ? ReadCmykPixels(reader, image) : ReadRgbPixels(reader, image)))
        return RefusalOf(reader);
    SetResolution(reader.info, image);
    SetColourSpace(reader, image);
    if (!FinishDecoding(reader) || reader.errors.damaged)
        return RefusalOf(reader);
    QImage oriented = Oriented(image, JpegOrientation(file));
    if (oriented.isNull())
        return FailureCause::kDamaged;
    return oriented;
}
