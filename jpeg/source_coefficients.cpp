#include "jpeg/source_coefficients.h"

#include "image/cut_short.h"
#include "image/decode_stop.h"
#include "image/image_loader.h"

#include <algorithm>
#include <iterator>

namespace {

// libjpeg's errors jump back here: nothing is held across the jump.
bool ReadHeaderAndCoefficients(jpeg_decompress_struct& info, JpegErrors& errors, jpeg_progress_mgr* progress,
                               std::span<const uchar> jpeg, jvirt_barray_ptr** arrays)
{
    if (setjmp(errors.jump))
        return false;
    jpeg_create_decompress(&info);
    // Set after: jpeg_create_decompress keeps only the error handler.
    info.progress = progress;
    jpeg_mem_src(&info, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    jpeg_save_markers(&info, JPEG_COM, 0xFFFF);
    for (int app = 0; app < 16; ++app)
        jpeg_save_markers(&info, JPEG_APP0 + app, 0xFFFF);
    jpeg_read_header(&info, TRUE);
    if (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK
        || TooManyPixels(info.image_width, info.image_height))
        return true;
    *arrays = jpeg_read_coefficients(&info);
    return true;
}

// The component's blocks tile the MCU evenly: its sampling factors divide the
// largest, as the decoder's upsampling needs too.
bool SamplesDivideMcu(const jpeg_decompress_struct& info)
{
    for (int c = 0; c < info.num_components; ++c) {
        const jpeg_component_info& component = info.comp_info[c];
        if (info.max_h_samp_factor % component.h_samp_factor != 0 || info.max_v_samp_factor % component.v_samp_factor != 0)
            return false;
    }
    return true;
}

// Every quantisation table the components use has no step of 0. A decoder reads
// one (the coefficients it scales come out 0); libjpeg's encoder, which divides by
// each step to code the MCUs under the text again, cannot.
bool QuantisesEveryCoefficient(const jpeg_decompress_struct& info)
{
    const auto hasNoZero = [](const JQUANT_TBL* table) {
        return table != nullptr && std::find(std::begin(table->quantval), std::end(table->quantval), 0)
                                       == std::end(table->quantval);
    };
    // The table each component's coefficients were scaled by, and the one of that
    // number the encoder is given (jpeg_copy_critical_parameters checks they agree).
    for (int c = 0; c < info.num_components; ++c) {
        const jpeg_component_info& component = info.comp_info[c];
        if (!hasNoZero(component.quant_table) || !hasNoZero(info.quant_tbl_ptrs[component.quant_tbl_no]))
            return false;
    }
    return true;
}

// The JFIF density, converted as the decoder converts it (jpeg_decoder.cpp, as
// Qt's JPEG reader does); empty where the file records none.
QSize JfifDotsPerMeter(const jpeg_decompress_struct& info)
{
    if (info.density_unit == 1)
        return QSize(int(100. * info.X_density / 2.54), int(100. * info.Y_density / 2.54));
    if (info.density_unit == 2)
        return QSize(int(100. * info.X_density), int(100. * info.Y_density));
    return {};
}

} // namespace

SourceCoefficients::SourceCoefficients()
{
    info_.err = UseJpegErrors(errors_);
    progress_.progress_monitor = GiveUpOnceStoppedOrDamaged;
}

SourceCoefficients::~SourceCoefficients()
{
    jpeg_destroy_decompress(&info_);
}

SourceCoefficients::Read SourceCoefficients::ReadFile(std::span<const uchar> jpeg)
{
    if (JpegEndsEarly(jpeg))
        return Read::kUnreadable;
    if (!ReadHeaderAndCoefficients(info_, errors_, &progress_, jpeg, &arrays_))
        return DecodeStopped() ? Read::kStopped : Read::kUnreadable;
    if (info_.jpeg_color_space == JCS_CMYK || info_.jpeg_color_space == JCS_YCCK)
        return Read::kCmyk;
    if (arrays_ == nullptr || errors_.damaged)
        return Read::kUnreadable;
    const bool colours = info_.jpeg_color_space == JCS_GRAYSCALE || info_.jpeg_color_space == JCS_YCbCr
                         || info_.jpeg_color_space == JCS_RGB;
    if (!colours || !SamplesDivideMcu(info_) || !QuantisesEveryCoefficient(info_))
        return Read::kNotKept;
    return Read::kRead;
}

QSize SourceCoefficients::StoredSize() const
{
    return {static_cast<int>(info_.image_width), static_cast<int>(info_.image_height)};
}

QImage SourceCoefficients::Resolution() const
{
    // As the loader gives a file that records none, or records exactly what Qt
    // gives one that records none, 96 dpi (image_loader.cpp).
    static const QImage unrecorded(1, 1, QImage::Format_RGB32);
    const QSize dots = JfifDotsPerMeter(info_);
    const bool recorded = (info_.density_unit == 1 || info_.density_unit == 2)
                          && dots != QSize(unrecorded.dotsPerMeterX(), unrecorded.dotsPerMeterY());
    QImage image(1, 1, QImage::Format_RGB32);
    image.setDotsPerMeterX(recorded ? dots.width() : kDotsPerMeterAt96Dpi);
    image.setDotsPerMeterY(recorded ? dots.height() : kDotsPerMeterAt96Dpi);
    return image;
}
