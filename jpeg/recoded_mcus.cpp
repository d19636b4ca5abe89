#include "jpeg/recoded_mcus.h"

#include <cstdlib>
#include <cstring>
#include <span>

// The part's pixels, and its drawing's coefficients, go through libjpeg's own
// encoder and decoder, as a JPEG of the part held in memory, rather than through
// its DCT routines called by hand (which it does not export): libjpeg decodes the
// part's blocks with the very inverse DCT, upsampling and colour conversion it uses
// on the whole picture (the accurate DCT, smooth upsampling, as the decoder asks),
// and encodes the drawing with its forward DCT, downsampling and quantisation at
// the source's tables, so both halves are the library's, not a copy of it.

namespace {

struct Compressor {
    jpeg_compress_struct info{};
    JpegErrors errors{};
    unsigned char* bytes = nullptr;  // jpeg_mem_dest's, freed here
    unsigned long size = 0;
    Compressor() { info.err = UseJpegErrors(errors); }
    ~Compressor()
    {
        jpeg_destroy_compress(&info);
        std::free(bytes);
    }
    Compressor(const Compressor&) = delete;
    Compressor& operator=(const Compressor&) = delete;
    std::span<const unsigned char> Bytes() const { return {bytes, size}; }
};

struct Decompressor {
    jpeg_decompress_struct info{};
    JpegErrors errors{};
    Decompressor() { info.err = UseJpegErrors(errors); }
    ~Decompressor() { jpeg_destroy_decompress(&info); }
    Decompressor(const Decompressor&) = delete;
    Decompressor& operator=(const Decompressor&) = delete;
};

// Where MCUs are copied: `mcus` of them, from `from`'s MCU `fromMcu` to `to`'s
// `toMcu`, each picture's arrays in its own libjpeg object's memory.
struct McuCopy {
    j_common_ptr fromInfo;
    jvirt_barray_ptr* from;
    QPoint fromMcu;
    j_common_ptr toInfo;
    jvirt_barray_ptr* to;
    QPoint toMcu;
    QSize mcus;
};

// Every component's blocks of the MCUs, a row of blocks at a time. Blocks are laid
// out alike in each picture: its sampling factors are the source's.
void CopyMcus(const jpeg_decompress_struct& layout, const McuCopy& copy)
{
    for (int c = 0; c < layout.num_components; ++c) {
        const int across = layout.comp_info[c].h_samp_factor;
        const int down = layout.comp_info[c].v_samp_factor;
        const auto blocks = static_cast<std::size_t>(copy.mcus.width() * across);
        for (int row = 0; row < copy.mcus.height() * down; ++row) {
            const JBLOCKARRAY from = copy.fromInfo->mem->access_virt_barray(
                copy.fromInfo, copy.from[c], static_cast<JDIMENSION>(copy.fromMcu.y() * down + row), 1, FALSE);
            const JBLOCKARRAY to = copy.toInfo->mem->access_virt_barray(
                copy.toInfo, copy.to[c], static_cast<JDIMENSION>(copy.toMcu.y() * down + row), 1, TRUE);
            std::memcpy(to[0] + copy.toMcu.x() * across, from[0] + copy.fromMcu.x() * across, blocks * sizeof(JBLOCK));
        }
    }
}

QPoint CornerOf(McuSpan span) { return {span.left, span.top}; }
QSize SizeOf(McuSpan span) { return {span.right - span.left, span.bottom - span.top}; }

// A JPEG of the span's blocks as they stand in the source, for the decoder.
bool WriteBlocks(SourceCoefficients& source, McuSpan span, QSize pixels, Compressor& part)
{
    if (setjmp(part.errors.jump))
        return false;
    jpeg_create_compress(&part.info);
    jpeg_copy_critical_parameters(&source.Info(), &part.info);
    part.info.image_width = static_cast<JDIMENSION>(pixels.width());
    part.info.image_height = static_cast<JDIMENSION>(pixels.height());
    part.info.write_JFIF_header = FALSE;
    part.info.write_Adobe_marker = FALSE;
    jvirt_barray_ptr arrays[MAX_COMPONENTS];
    const QSize mcus = SizeOf(span);
    for (int c = 0; c < source.Info().num_components; ++c) {
        const jpeg_component_info& component = source.Info().comp_info[c];
        arrays[c] = part.info.mem->request_virt_barray(
            reinterpret_cast<j_common_ptr>(&part.info), JPOOL_IMAGE, FALSE,
            static_cast<JDIMENSION>(mcus.width() * component.h_samp_factor),
            static_cast<JDIMENSION>(mcus.height() * component.v_samp_factor),
            static_cast<JDIMENSION>(component.v_samp_factor));
    }
    jpeg_mem_dest(&part.info, &part.bytes, &part.size);
    jpeg_write_coefficients(&part.info, arrays);
    CopyMcus(source.Info(), {reinterpret_cast<j_common_ptr>(&source.Info()), source.Arrays(), CornerOf(span),
                             reinterpret_cast<j_common_ptr>(&part.info), arrays, QPoint(), mcus});
    jpeg_finish_compress(&part.info);
    return true;
}

// Decodes `jpeg` into `image`, of its size, as the decoder decodes the source
// (jpeg_decoder.cpp): its colour space the source's, whatever its markers say.
bool DecodePixels(std::span<const unsigned char> jpeg, J_COLOR_SPACE colours, Decompressor& part, QImage& image)
{
    if (setjmp(part.errors.jump))
        return false;
    jpeg_create_decompress(&part.info);
    jpeg_mem_src(&part.info, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&part.info, TRUE);
    part.info.jpeg_color_space = colours;
    part.info.out_color_space = JCS_EXT_BGRX;
    jpeg_start_decompress(&part.info);
    while (part.info.output_scanline < part.info.output_height) {
        JSAMPROW row = image.scanLine(static_cast<int>(part.info.output_scanline));
        jpeg_read_scanlines(&part.info, &row, 1);
    }
    jpeg_finish_decompress(&part.info);
    return !part.errors.damaged;
}

// Encodes `image` with the source's tables, sampling factors and component ids.
bool EncodePixels(SourceCoefficients& source, QImage& image, Compressor& part)
{
    if (setjmp(part.errors.jump))
        return false;
    jpeg_create_compress(&part.info);
    jpeg_copy_critical_parameters(&source.Info(), &part.info);
    part.info.image_width = static_cast<JDIMENSION>(image.width());
    part.info.image_height = static_cast<JDIMENSION>(image.height());
    part.info.in_color_space = JCS_EXT_BGRX;
    part.info.input_components = 4;
    part.info.write_JFIF_header = FALSE;
    part.info.write_Adobe_marker = FALSE;
    jpeg_mem_dest(&part.info, &part.bytes, &part.size);
    jpeg_start_compress(&part.info, TRUE);
    while (part.info.next_scanline < part.info.image_height) {
        JSAMPROW row = image.scanLine(static_cast<int>(part.info.next_scanline));
        jpeg_write_scanlines(&part.info, &row, 1);
    }
    jpeg_finish_compress(&part.info);
    return true;
}

bool ReadCoefficients(std::span<const unsigned char> jpeg, Decompressor& part, jvirt_barray_ptr** arrays)
{
    if (setjmp(part.errors.jump))
        return false;
    jpeg_create_decompress(&part.info);
    jpeg_mem_src(&part.info, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&part.info, TRUE);
    *arrays = jpeg_read_coefficients(&part.info);
    return true;
}

// Pastes the span's MCUs of the part, which starts at the margin's corner.
bool Paste(SourceCoefficients& source, McuSpan span, McuSpan margin, std::span<const unsigned char> jpeg)
{
    Decompressor part;
    jvirt_barray_ptr* arrays = nullptr;
    if (!ReadCoefficients(jpeg, part, &arrays))
        return false;
    if (setjmp(source.Errors().jump))
        return false;
    CopyMcus(source.Info(), {reinterpret_cast<j_common_ptr>(&part.info), arrays, CornerOf(span) - CornerOf(margin),
                             reinterpret_cast<j_common_ptr>(&source.Info()), source.Arrays(), CornerOf(span),
                             SizeOf(span)});
    return true;
}

} // namespace

bool RecodeMcus(SourceCoefficients& source, McuSpan span, const DrawOnStoredPart& draw)
{
    if (span.IsEmpty())
        return true;
    const McuGrid grid = GridOf(source.Info());
    const McuSpan margin = WithMargin(grid, span);
    const QRect pixels = PixelsOf(grid, margin);
    QImage part(pixels.size(), QImage::Format_RGB32);
    if (part.isNull())
        return false;
    {
        Compressor blocks;
        Decompressor decoded;
        if (!WriteBlocks(source, margin, pixels.size(), blocks)
            || !DecodePixels(blocks.Bytes(), source.Info().jpeg_color_space, decoded, part))
            return false;
    }
    draw(part, pixels.topLeft());
    Compressor drawn;
    return EncodePixels(source, part, drawn) && Paste(source, span, margin, drawn.Bytes());
}
