/*
 * Writes small JPEG files from chosen settings and reads them back as segments, quantised
 * coefficients or pixels, through libjpeg's C interface. The exported functions own the libjpeg
 * objects and buffers, while a helper in the unnamed namespace runs each sequence of libjpeg
 * calls. An error in libjpeg jumps to the setjmp at the top of that helper, which returns false,
 * so the caller can destroy the objects and free the output on either path. Files are coded to
 * memory first and reach the disk only if coding succeeded. Failures come out as false, an empty
 * optional or a null image.
 */
#include "jpeg_test_files.h"

#include <QFile>

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

namespace {

// Derives from libjpeg's manager so that the `err` pointer libjpeg carries can be cast back to
// reach `jump`.
struct Errors : jpeg_error_mgr {
    std::jmp_buf jump;
};

// libjpeg requires that error_exit never return; its default one ends the process. The cast holds
// only if `err` points at an Errors.
[[noreturn]] void Jump(j_common_ptr info)
{
    std::longjmp(static_cast<Errors*>(info->err)->jump, 1);
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened gives an empty array, which libjpeg refuses as empty input and
    // SegmentsOf turns into no segments.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Errors from the libjpeg object end in a jump back to the caller's setjmp.
jpeg_error_mgr* Reporting(Errors& errors)
{
    // jpeg_std_error fills in every handler, error_exit included, so ours has to be set after it.
    jpeg_error_mgr* manager = jpeg_std_error(&errors);
    errors.error_exit = Jump;
    return manager;
}

// Called after the caller's setjmp: a bad header jumps back there.
void OpenHeader(jpeg_decompress_struct& info, const QByteArray& bytes)
{
    // Creating the object clears it but for `err`, which must be set beforehand. The source reads
    // `bytes` in place, so the array has to outlive the decoding.
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.constData()), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
}

bool Compress(jpeg_compress_struct& info, Errors& errors, const JpegKind& kind, const QImage& picture,
              unsigned char** bytes, unsigned long* size)
{
    // The jump is valid only while this function's frame is live, so every libjpeg call that can
    // fail stays below this line. What needs releasing belongs to the caller.
    if (setjmp(errors.jump))
        return false;
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, bytes, size);
    info.image_width = static_cast<JDIMENSION>(picture.width());
    info.image_height = static_cast<JDIMENSION>(picture.height());
    info.input_components = kind.grey ? 1 : kind.cmyk ? 4 : 3;
    // Set before jpeg_set_defaults, which picks the stored colour space from it: RGB is stored as
    // YCbCr, grey as grey, CMYK as CMYK.
    info.in_color_space = kind.grey ? JCS_GRAYSCALE : kind.cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&info);
    // jpeg_set_colorspace resets the sampling factors and the JFIF and Adobe flags, so those are
    // set further down.
    if (kind.cmyk)
        jpeg_set_colorspace(&info, kind.ycck ? JCS_YCCK : JCS_CMYK);
    jpeg_set_quality(&info, kind.quality, TRUE);
    if (!kind.grey && !kind.cmyk) {
        // Only the luma's factors change; the chroma's stay 1 × 1. With 4 across and 1 down, an
        // MCU covers 32 × 8 pixels.
        info.comp_info[0].h_samp_factor = kind.lumaAcross;
        info.comp_info[0].v_samp_factor = kind.lumaDown;
    }
    if (kind.progressive)
        jpeg_simple_progression(&info);
    info.arith_code = kind.arithmetic ? TRUE : FALSE;
    info.restart_interval = static_cast<unsigned int>(kind.restartInterval);
    info.write_JFIF_header = kind.jfif ? TRUE : FALSE;
    // The density is a field of the JFIF segment: without `jfif`, a `dpi` is recorded nowhere.
    if (kind.dpi > 0) {
        info.density_unit = 1;
        info.X_density = static_cast<UINT16>(kind.dpi);
        info.Y_density = static_cast<UINT16>(kind.dpi);
    }
    // The Adobe marker tells a decoder whether four components are CMYK or YCCK.
    info.write_Adobe_marker = kind.cmyk ? TRUE : FALSE;
    // Starting writes the JFIF and Adobe segments. Extra markers are accepted only from here until
    // the first scan line, hence their place after those two.
    jpeg_start_compress(&info, TRUE);
    for (const Segment& segment : kind.segments)
        jpeg_write_marker(&info, segment.marker, reinterpret_cast<const JOCTET*>(segment.bytes.constData()),
                          static_cast<unsigned int>(segment.bytes.size()));
    std::vector<JSAMPLE> row(static_cast<std::size_t>(picture.width()) * 4);
    while (info.next_scanline < info.image_height) {
        const int y = static_cast<int>(info.next_scanline);
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb pixel = picture.pixel(x, y);
            JSAMPLE* at = row.data() + x * info.input_components;
            if (kind.grey) {
                at[0] = static_cast<JSAMPLE>(qGray(pixel));
            } else {
                at[0] = static_cast<JSAMPLE>(qRed(pixel));
                at[1] = static_cast<JSAMPLE>(qGreen(pixel));
                at[2] = static_cast<JSAMPLE>(qBlue(pixel));
                // Black comes from the grey level and stays between 128 and 255: a grey of 200
                // gives 255 - 100 = 155.
                if (kind.cmyk)
                    at[3] = static_cast<JSAMPLE>(255 - qGray(pixel) / 2);
            }
        }
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    // Finishing flushes the coder and hands the final buffer and its length to `bytes` and `size`.
    jpeg_finish_compress(&info);
    return true;
}

bool CompressCoefficient(jpeg_compress_struct& info, Errors& errors, int value, unsigned char** bytes,
                         unsigned long* size)
{
    if (setjmp(errors.jump))
        return false;
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, bytes, size);
    info.image_width = 32;
    info.image_height = 16;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    info.arith_code = TRUE;
    jvirt_barray_ptr arrays[3];
    for (int c = 0; c < 3; ++c) {
        const int h = info.comp_info[c].h_samp_factor;
        const int v = info.comp_info[c].v_samp_factor;
        // The defaults give luma 2 × 2 and chroma 1 × 1, so 32 × 16 pixels make two MCUs side by
        // side: 4 × 2 luma blocks and 2 × 1 of each chroma. The TRUE asks for zeroed blocks.
        arrays[c] = info.mem->request_virt_barray(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE, TRUE,
                                                  static_cast<JDIMENSION>(2 * h), static_cast<JDIMENSION>(v),
                                                  static_cast<JDIMENSION>(v));
    }
    // This call allocates the requested arrays, so they can be accessed only after it. The blocks
    // are coded in jpeg_finish_compress, which is why a value set in between still reaches the
    // file.
    jpeg_write_coefficients(&info, arrays);
    JBLOCKARRAY row = info.mem->access_virt_barray(reinterpret_cast<j_common_ptr>(&info), arrays[0], 0, 1, TRUE);
    row[0][0][1] = static_cast<JCOEF>(value);
    jpeg_finish_compress(&info);
    return true;
}

bool Read(jpeg_decompress_struct& info, Errors& errors, const QByteArray& bytes, Coefficients& read)
{
    if (setjmp(errors.jump))
        return false;
    OpenHeader(info, bytes);
    jvirt_barray_ptr* arrays = jpeg_read_coefficients(&info);
    read.maxH = info.max_h_samp_factor;
    read.maxV = info.max_v_samp_factor;
    read.progressive = info.progressive_mode;
    read.arithmetic = info.arith_code;
    read.restartInterval = static_cast<int>(info.restart_interval);
    // Rounded up to whole MCUs: 203 pixels with a factor of 2 give (203 + 15) / 16 = 13 MCUs, so
    // 26 luma blocks and 13 chroma blocks across.
    const int mcusAcross = static_cast<int>((info.image_width + 8 * info.max_h_samp_factor - 1) / (8 * info.max_h_samp_factor));
    const int mcusDown = static_cast<int>((info.image_height + 8 * info.max_v_samp_factor - 1) / (8 * info.max_v_samp_factor));
    for (int c = 0; c < info.num_components; ++c) {
        ComponentBlocks component;
        component.h = info.comp_info[c].h_samp_factor;
        component.v = info.comp_info[c].v_samp_factor;
        component.across = mcusAcross * component.h;
        component.down = mcusDown * component.v;
        component.coefficients.resize(static_cast<std::size_t>(component.across) * component.down * 64);
        for (int y = 0; y < component.down; ++y) {
            JBLOCKARRAY row = info.mem->access_virt_barray(reinterpret_cast<j_common_ptr>(&info), arrays[c],
                                                           static_cast<JDIMENSION>(y), 1, FALSE);
            std::memcpy(component.coefficients.data() + static_cast<std::size_t>(y) * component.across * 64, row[0],
                        static_cast<std::size_t>(component.across) * sizeof(JBLOCK));
        }
        read.components.push_back(std::move(component));
    }
    // Finishing releases the coefficient arrays, so they are copied out before it.
    jpeg_finish_decompress(&info);
    return true;
}

// Both libjpeg objects report to `errors`.
bool Recode(jpeg_decompress_struct& like, const QByteArray& likeBytes, jpeg_compress_struct& info, Errors& errors,
            QImage picture, unsigned char** bytes, unsigned long* size)
{
    if (setjmp(errors.jump))
        return false;
    OpenHeader(like, likeBytes);
    jpeg_create_compress(&info);
    jpeg_copy_critical_parameters(&like, &info);
    // jpeg_copy_critical_parameters sets the input format to the stored colour space, so the
    // picture's own format must be given after it. BGRX is how a little-endian machine lays out
    // RGB32. Width and height come from `like`, so `picture` must have that size.
    info.in_color_space = JCS_EXT_BGRX;
    info.input_components = 4;
    jpeg_mem_dest(&info, bytes, size);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = picture.scanLine(static_cast<int>(info.next_scanline));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    return true;
}

bool Decode(jpeg_decompress_struct& info, Errors& errors, const QByteArray& bytes, QImage& image)
{
    if (setjmp(errors.jump))
        return false;
    OpenHeader(info, bytes);
    info.out_color_space = JCS_EXT_BGRX;
    jpeg_start_decompress(&info);
    // The output size is known only once decompression has started.
    image = QImage(static_cast<int>(info.output_width), static_cast<int>(info.output_height), QImage::Format_RGB32);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = image.scanLine(static_cast<int>(info.output_scanline));
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    return true;
}

} // namespace

QImage PhotoLike(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // A step to the right moves this pattern by +21 or -12 levels, a step down by +6 or
            // -27. With the waves, the channels stay between 0 and 220, so the bounds below
            // flatten nothing.
            const int fine = ((x * 7 + y * 13) % 11) * 3;
            const int red = static_cast<int>(110 + 80 * std::sin(x / 9.0) + fine);
            const int green = static_cast<int>(100 + 70 * std::cos(y / 7.0 + x / 23.0));
            const int blue = static_cast<int>(120 + 90 * std::sin((x + y) / 15.0) - fine);
            picture.setPixel(x, y, qRgb(qBound(0, red, 255), qBound(0, green, 255), qBound(0, blue, 255)));
        }
    }
    return picture;
}

bool WriteJpeg(const QString& path, const JpegKind& kind)
{
    return WriteJpeg(path, kind, PhotoLike(kind.width, kind.height));
}

// The size comes from `picture`; the kind's width and height count only in the overload above.
bool WriteJpeg(const QString& path, const JpegKind& kind, const QImage& picture)
{
    // Zeroed, so that destroying it does nothing if an error comes before libjpeg has created it.
    jpeg_compress_struct info{};
    Errors errors{};
    info.err = Reporting(errors);
    unsigned char* bytes = nullptr;
    unsigned long size = 0;
    const bool compressed = Compress(info, errors, kind, picture, &bytes, &size);
    jpeg_destroy_compress(&info);
    QByteArray file(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(size));
    std::free(bytes);
    if (!compressed)
        return false;
    file += kind.afterEnd;
    QFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(file) == file.size();
}

bool WriteJpegWithCoefficient(const QString& path, int value)
{
    jpeg_compress_struct info{};
    Errors errors{};
    info.err = Reporting(errors);
    unsigned char* bytes = nullptr;
    unsigned long size = 0;
    const bool compressed = CompressCoefficient(info, errors, value, &bytes, &size);
    jpeg_destroy_compress(&info);
    const QByteArray file(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(size));
    std::free(bytes);
    QFile out(path);
    return compressed && out.open(QIODevice::WriteOnly) && out.write(file) == file.size();
}

Segment ExifOrientation(int value)
{
    // After the Exif prefix, a big-endian TIFF: its directory at offset 8 has one entry, tag
    // 0x0112, of type SHORT. A SHORT sits in the first two bytes of the four-byte value field, so
    // `value` must fit in the second of them.
    const char tiff[] = {'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1,
                         0, static_cast<char>(value), 0, 0, 0, 0, 0, 0};
    return {0xE1, QByteArray(tiff, sizeof tiff)};
}

std::vector<Segment> SegmentsOf(const QString& path)
{
    const QByteArray file = ReadAll(path);
    std::vector<Segment> segments;
    qsizetype at = 2;
    while (at + 4 <= file.size() && static_cast<uchar>(file[at]) == 0xFF) {
        const int marker = static_cast<uchar>(file[at + 1]);
        const int length = static_cast<uchar>(file[at + 2]) << 8 | static_cast<uchar>(file[at + 3]);
        if (marker == 0xDA)
            break;
        if ((marker >= 0xE0 && marker <= 0xEF) || marker == 0xFE)
            segments.push_back({marker, file.mid(at + 4, length - 2)});
        // The length counts its own two bytes but not the marker's: a payload of 32 bytes has
        // length 34, and the next marker is 36 bytes on.
        at += 2 + length;
    }
    return segments;
}

std::optional<Coefficients> ReadCoefficients(const QString& path)
{
    const QByteArray bytes = ReadAll(path);
    jpeg_decompress_struct info{};
    Errors errors{};
    info.err = Reporting(errors);
    Coefficients read;
    const bool ok = Read(info, errors, bytes, read);
    jpeg_destroy_decompress(&info);
    if (!ok)
        return std::nullopt;
    return read;
}

std::optional<Coefficients> CodedLike(const QString& like, const QImage& picture)
{
    const QByteArray likeBytes = ReadAll(like);
    Errors errors{};
    jpeg_decompress_struct source{};
    source.err = Reporting(errors);
    jpeg_compress_struct info{};
    // Shares the manager already filled in for `source`, so an error in either object jumps to the
    // same setjmp.
    info.err = &errors;
    unsigned char* bytes = nullptr;
    unsigned long size = 0;
    const bool coded =
        Recode(source, likeBytes, info, errors, picture.convertToFormat(QImage::Format_RGB32), &bytes, &size);
    jpeg_destroy_compress(&info);
    jpeg_destroy_decompress(&source);
    const QByteArray file(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(size));
    std::free(bytes);
    if (!coded)
        return std::nullopt;
    // The coded file is read back from memory, so that its coefficients come in the same layout as
    // those of ReadCoefficients and can be compared block by block.
    jpeg_decompress_struct reader{};
    Errors readerErrors{};
    reader.err = Reporting(readerErrors);
    Coefficients read;
    const bool ok = Read(reader, readerErrors, file, read);
    jpeg_destroy_decompress(&reader);
    if (!ok)
        return std::nullopt;
    return read;
}

QImage DecodeStored(const QString& path)
{
    const QByteArray bytes = ReadAll(path);
    jpeg_decompress_struct info{};
    Errors errors{};
    info.err = Reporting(errors);
    QImage image;
    const bool ok = Decode(info, errors, bytes, image);
    jpeg_destroy_decompress(&info);
    // An error midway leaves `image` partly filled, so a null image is returned instead.
    return ok ? image : QImage();
}
