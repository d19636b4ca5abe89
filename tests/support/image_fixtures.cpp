/*
 * Makes reproducible pictures, writes them as image files of many kinds, and reads or compares the
 * results for the tests. Ordinary files go through Qt's writer. GIF and BMP files are built byte
 * by byte in memory and written in one go, while libpng, libtiff and libjpeg take samples exactly
 * as the caller gives them. Small helpers append little-endian fields, pack samples into bits and
 * lay out headers, and the writers put them together in the order each format demands. No state
 * outlives a call, and the writers report failure by returning false.
 */
#include "support/image_fixtures.h"

#include "platform/files.h"

#include <QBuffer>
#include <QFile>
#include <QFloat16>
#include <QImageReader>
#include <QImageWriter>
#include <QRandomGenerator>

#include <png.h>
#include <tiffio.h>

#include <cstdio>
#include <jpeglib.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <csetjmp>
#include <cstring>
#include <memory>

// The pattern repeats every 40 columns and 50 rows: red runs from 20 to 59 and green from 30 to
// 79, with blue fixed at 40. Every pixel is opaque, whatever alpha `format` can hold.
QImage MakePicture(int width, int height, int dpi, QImage::Format format)
{
    // Drawn as RGB32 because the loop writes whole QRgb words into the scan lines; another layout
    // would be overrun or misread.
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            row[x] = qRgb(20 + x % 40, 30 + y % 50, 40);
    }
    // Set before the conversion, which carries the resolution over to the image it returns.
    image.setDotsPerMeterX(DotsPerMeter(dpi));
    image.setDotsPerMeterY(DotsPerMeter(dpi));
    return image.convertToFormat(format);
}

// Smooth waves of light with a little noise on top. The generator's seed is fixed, so the picture
// is the same from one run to the next. No resolution is set here, so the image keeps the one Qt
// gives it.
QImage MakePhotograph(int width, int height, QImage::Format format)
{
    const auto clamp = [](double value) { return std::clamp(static_cast<int>(value), 0, 255); };
    QRandomGenerator random(2718);
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // Light stays between 20 and 220, and the noise below between -3 and 3, so red, for
            // one, falls between 17 and 223 and is not flattened by the clamp.
            const double light = 120 + 60 * std::sin(x / 37.0) * std::cos(y / 23.0) + 40 * std::sin((x + 2 * y) / 91.0);
            const int noise = random.bounded(-2, 3) + random.bounded(-1, 2);
            line[x] = qRgb(clamp(light + noise), clamp(light * 0.8 + 20 + noise),
                           clamp(255 - light * 0.6 + random.bounded(-2, 3)));
        }
    }
    return image.convertToFormat(format);
}

// The writer opens the file itself, so a path it cannot open and a format it does not know both
// come back as false.
bool WriteImage(const QImage& image, const QString& path, const char* format, int quality)
{
    QImageWriter writer(path, format);
    writer.setQuality(quality);
    return writer.write(image);
}

// Opened without QIODevice::Text, so line ends reach the disc just as `bytes` holds them, LF or CR
// LF. A short write counts as a failure.
bool WriteList(const QString& path, const std::string& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly)
        && file.write(bytes.data(), static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size());
}

QImage ReadBack(const QString& path)
{
    QImageReader reader(path);
    // Gives the pixels as stored: an EXIF orientation is not applied, so width and height are the
    // file's own. A file that cannot be read gives a null image.
    reader.setAutoTransform(false);
    return reader.read();
}

// The smallest rectangle around every pixel that differs, alpha included; empty if none does.
// Changes at (3, 5) and (10, 7) give a box at (3, 5), 8 wide and 3 high. The loops follow the size
// of `reference`, so `changed` must be at least as large.
QRect ChangedPixels(const QImage& reference, const QImage& changed)
{
    // Both are brought to one format, so that a mere difference of pixel layout does not count as
    // a change.
    const QImage a = reference.convertToFormat(QImage::Format_ARGB32);
    const QImage b = changed.convertToFormat(QImage::Format_ARGB32);
    // A null rectangle united with another gives the other, so the first changed pixel sets the
    // box without a special case.
    QRect box;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y))
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

// One entry for each pixel of `reference`, row by row: pixel (x, y) is at y * width + x. As in
// ChangedPixels, `changed` must be at least as large.
std::vector<bool> ChangedPixelMask(const QImage& reference, const QImage& changed)
{
    const QImage a = reference.convertToFormat(QImage::Format_ARGB32);
    const QImage b = changed.convertToFormat(QImage::Format_ARGB32);
    std::vector<bool> mask;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x)
            mask.push_back(a.pixel(x, y) != b.pixel(x, y));
    }
    return mask;
}

namespace {

// Packs LZW codes into GIF data blocks, each a length byte and up to 255 bytes. Codes are always 9
// bits wide, so the caller must clear the decoder's table before it grows to 10-bit codes. Call
// Put for each code, then Finish once; `out` must outlive the writer.
class GifCodeWriter {
public:
    explicit GifCodeWriter(QByteArray& out) : out_(out) {}

    // Codes fill each byte from its low bit up. Code 256 first gives the byte 0x00 and leaves a
    // single 1 bit; code 5 then makes 1 + (5 << 1) = 11, so the next byte is 0x0B, with two bits
    // left over.
    void Put(int code)
    {
        // At most 7 bits wait between calls, so no more than 16 of the 32 are ever in use.
        bits_ |= static_cast<quint32>(code) << bitCount_;
        bitCount_ += 9;
        while (bitCount_ >= 8) {
            PutByte(static_cast<char>(bits_ & 0xFF));
            bits_ >>= 8;
            bitCount_ -= 8;
        }
    }

    void Finish()
    {
        // The last byte is filled up with zero bits.
        if (bitCount_ > 0)
            PutByte(static_cast<char>(bits_ & 0xFF));
        // Nothing is left if the last byte completed a block. Flushing an empty one would write a
        // zero length, which is already the terminator that follows.
        if (!block_.isEmpty())
            FlushBlock();
        out_.append('\0');
    }

private:
    void PutByte(char byte)
    {
        block_.append(byte);
        // 255 is the most that a block's single length byte can tell.
        if (block_.size() == 255)
            FlushBlock();
    }

    void FlushBlock()
    {
        out_.append(static_cast<char>(block_.size()));
        out_.append(block_);
        block_.clear();
    }

    QByteArray& out_;
    QByteArray block_;
    quint32 bits_ = 0;
    int bitCount_ = 0;
};

// Low byte first: 400 is written as 0x90 0x01. Values must lie between 0 and 65535, the range of a
// GIF's widths and heights.
void AppendLittleEndian16(QByteArray& out, int value)
{
    out.append(static_cast<char>(value & 0xFF));
    out.append(static_cast<char>(value >> 8));
}

} // namespace

// Stores each pixel as a literal code, without real compression, and clears the table often enough
// for every code to stay 9 bits wide.
bool WriteGif(const QImage& image, const QString& path)
{
    const QImage indexed = image.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
    QVector<QRgb> palette = indexed.colorTable();
    // The header announces 256 colours, so the table must fill all 768 bytes even when the image
    // uses fewer; the added entries are black.
    palette.resize(256);
    QByteArray gif("GIF89a");
    AppendLittleEndian16(gif, indexed.width());
    AppendLittleEndian16(gif, indexed.height());
    // The length is given because the literal holds zero bytes, where append would otherwise stop.
    gif.append("\xF7\x00\x00", 3);  // global table of 256 colours
    for (const QRgb color : palette) {
        for (const int channel : {qRed(color), qGreen(color), qBlue(color)})
            gif.append(static_cast<char>(channel));
    }
    // The image descriptor, placed at 0, 0 with the size of the whole screen.
    gif.append("\x2C\0\0\0\0", 5);
    AppendLittleEndian16(gif, indexed.width());
    AppendLittleEndian16(gif, indexed.height());
    gif.append("\x00\x08", 2);  // no local table; 8-bit minimum code size
    constexpr int kClear = 256, kEnd = 257;
    GifCodeWriter codes(gif);
    // Starts at the limit so that a clear code comes before the first pixel. After a clear, the
    // decoder adds an entry for every code but the first: 254 pixels fill 258 to 510, short of the
    // 512 entries at which codes would widen to 10 bits.
    int sinceClear = 254;
    for (int y = 0; y < indexed.height(); ++y) {
        for (int x = 0; x < indexed.width(); ++x) {
            if (sinceClear++ == 254) {
                codes.Put(kClear);
                sinceClear = 1;
            }
            codes.Put(indexed.constScanLine(y)[x]);
        }
    }
    codes.Put(kEnd);
    codes.Finish();
    // The trailer byte that ends a GIF.
    gif.append(';');
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(gif) == gif.size();
}

namespace {

// Appends the low `bytes` bytes of `value`, lowest first, 4 at most. 3780 in 4 bytes gives C4 0E
// 00 00. A negative number cast to quint32 keeps its two's complement, which the top-down BMP
// heights rely on.
void PutLittle(QByteArray& out, quint32 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// A BMP's file header, for pixels after `headers` bytes of headers and colours.
QByteArray BmpFileHeader(int headers, int pixelBytes)
{
    QByteArray out("BM");
    // The size of the whole file, a reserved field, then the offset of the pixels. `headers` must
    // count these 14 bytes too, or readers would look for the pixels too early.
    PutLittle(out, static_cast<quint32>(headers + pixelBytes), 4);
    PutLittle(out, 0, 4);
    PutLittle(out, static_cast<quint32>(headers), 4);
    return out;
}

// Each row, from the bottom up, becomes pairs of a count and a colour index: 7 7 7 9 gives 03 07
// 01 09. Then 00 00 ends the row, or 00 01 the bitmap. Without `endOfBitmap` the last row has no
// marker at all.
QByteArray Rle8Rows(const QImage& indexed, bool endOfBitmap)
{
    QByteArray codes;
    for (int y = indexed.height() - 1; y >= 0; --y) {
        const uchar* row = indexed.constScanLine(y);
        for (int x = 0; x < indexed.width();) {
            // A run holds at least one pixel, since a count of 0 would announce an escape, and at
            // most 255, what its byte can hold. It never crosses into the next row.
            int run = 1;
            while (x + run < indexed.width() && run < 255 && row[x + run] == row[x])
                ++run;
            codes.append(static_cast<char>(run));
            codes.append(static_cast<char>(row[x]));
            x += run;
        }
        // Rows go from the bottom up, so the top one is written last.
        const bool last = y == 0;
        if (!last || endOfBitmap)
            codes.append(last ? QByteArray("\0\1", 2) : QByteArray("\0\0", 2));
    }
    return codes;
}

} // namespace

bool WriteRle8Bmp(const QImage& image, const QString& path, bool endOfBitmap)
{
    const QImage indexed = image.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
    QVector<QRgb> palette = indexed.colorTable();
    // The header below gives its number of colours as 0, which means all 256 for 8 bits a pixel.
    // The table must therefore be full, or the pixels would not start at `headers`.
    palette.resize(256);
    const QByteArray codes = Rle8Rows(indexed, endOfBitmap);
    const int headers = 14 + 40 + 4 * 256;
    QByteArray out = BmpFileHeader(headers, static_cast<int>(codes.size()));
    PutLittle(out, 40, 4);
    PutLittle(out, static_cast<quint32>(indexed.width()), 4);
    // A positive height means rows from the bottom up, the order in which Rle8Rows writes them.
    PutLittle(out, static_cast<quint32>(indexed.height()), 4);
    PutLittle(out, 1, 2);
    PutLittle(out, 8, 2);
    PutLittle(out, 1, 4); // RLE8
    PutLittle(out, static_cast<quint32>(codes.size()), 4);
    // 3780 dots per metre across and down, which is 96 dpi, then 0 for the colours used and the
    // important ones.
    for (int i = 0; i < 4; ++i)
        PutLittle(out, i < 2 ? 3780 : 0, 4);
    for (const QRgb colour : palette)
        PutLittle(out, colour & 0xFFFFFF, 4); // blue, green, red, 0
    out.append(codes);
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(out) == out.size();
}

// TIFFClose writes the file's directory as the pointer goes out of scope, so the file is complete
// only once the function has returned.
bool WriteBlankFaxPage(int width, int height, const QString& path)
{
    const std::unique_ptr<TIFF, decltype(&TIFFClose)> tiff(TIFFOpen(QFile::encodeName(path).constData(), "w"),
                                                          TIFFClose);
    if (!tiff)
        return false;
    TIFFSetField(tiff.get(), TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(width));
    TIFFSetField(tiff.get(), TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(height));
    TIFFSetField(tiff.get(), TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tiff.get(), TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tiff.get(), TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tiff.get(), TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    // The whole page is a single strip.
    TIFFSetField(tiff.get(), TIFFTAG_ROWSPERSTRIP, static_cast<std::uint32_t>(height));
    // Zero bits are white under PHOTOMETRIC_MINISWHITE. Eight pixels share a byte, rounded up: a
    // width of 10 takes 2 bytes. The same row serves for every line.
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width + 7) / 8, 0);
    for (int y = 0; y < height; ++y) {
        if (TIFFWriteScanline(tiff.get(), row.data(), static_cast<std::uint32_t>(y), 0) < 0)
            return false;
    }
    return true;
}

// Uses the old 12-byte header, whose width and height have 16 bits each and which has no place for
// a resolution.
bool WriteOs2Bmp(const QImage& image, const QString& path)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    // Rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes, stored as 16.
    const int stride = (rgb.width() * 3 + 3) / 4 * 4;
    const int headers = 14 + 12;
    QByteArray out = BmpFileHeader(headers, stride * rgb.height());
    PutLittle(out, 12, 4);
    PutLittle(out, static_cast<quint32>(rgb.width()), 2);
    PutLittle(out, static_cast<quint32>(rgb.height()), 2);
    PutLittle(out, 1, 2);
    PutLittle(out, 24, 2);
    for (int y = rgb.height() - 1; y >= 0; --y) {
        const auto* row = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x)
            PutLittle(out, row[x] & 0xFFFFFF, 3);
        out.append(QByteArray(stride - rgb.width() * 3, '\0'));
    }
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(out) == out.size();
}

namespace {

// Owns both libpng structures and frees whichever were made. It lives in the caller of
// WriteWithLibpng, so that libpng's error jump skips no destructor.
struct PngWriteHandles {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngWriteHandles() { png_destroy_write_struct(&png, &info); }
};

void WriteToFile(png_structp png, png_bytep data, png_size_t length)
{
    auto* file = static_cast<QFile*>(png_get_io_ptr(png));
    // png_error does not return: it jumps back to the setjmp in WriteWithLibpng, which then gives
    // false. This function must therefore hold nothing that needs a destructor.
    if (file->write(reinterpret_cast<const char*>(data), static_cast<qint64>(length))
        != static_cast<qint64>(length))
        png_error(png, "write failed");
}

// Does nothing, since QFile writes its buffer out on closing. It has to be passed all the same:
// given a null pointer, libpng would use its own flush, which takes the QFile for a C FILE.
void FlushFile(png_structp) {}

// libpng reports errors by longjmp: this function holds nothing that a jump past
// it would leak; the caller owns the handles and the file.
bool WriteWithLibpng(PngWriteHandles& handles, QFile& file, const PngSamples& samples,
                     std::vector<png_bytep>& rows)
{
    // Must come before the other libpng calls, since any of them may jump here on an error.
    if (setjmp(png_jmpbuf(handles.png)))
        return false;
    png_set_write_fn(handles.png, &file, &WriteToFile, &FlushFile);
    png_set_IHDR(handles.png, handles.info, static_cast<png_uint_32>(samples.width),
                 static_cast<png_uint_32>(samples.height), samples.bitDepth, samples.colourType,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Both the colour and the grey fields are filled; libpng uses those that suit the colour type,
    // and a grey image takes its level from the first value.
    png_color_16 transparent{};
    if (samples.transparentColour) {
        transparent.red = (*samples.transparentColour)[0];
        transparent.green = (*samples.transparentColour)[1];
        transparent.blue = (*samples.transparentColour)[2];
        transparent.gray = (*samples.transparentColour)[0];
        png_set_tRNS(handles.png, handles.info, nullptr, 0, &transparent);
    }
    png_set_rows(handles.png, handles.info, rows.data());
    // Writes the header, the rows and the end in one call. With no transformation asked for, the
    // bytes go out as they stand, so 16-bit samples must already have their high byte first.
    png_write_png(handles.png, handles.info, PNG_TRANSFORM_IDENTITY, nullptr);
    return true;
}

} // namespace

bool WritePngSamples(const PngSamples& samples, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    PngWriteHandles handles;
    handles.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (handles.png)
        handles.info = png_create_info_struct(handles.png);
    // Also covers a failed png_create_write_struct, since `info` is then still null.
    if (!handles.info)
        return false;
    // libpng takes its rows through non-const pointers, hence a copy. It must live until the file
    // is written, as `rows` points into it.
    std::vector<std::uint8_t> bytes = samples.bytes;
    // The row size comes from the data: 36 bytes over 2 rows give 18, which is 3 pixels of 16-bit
    // RGB. The height must not be 0, and the row must be as long as the width, depth and colour
    // type imply.
    const std::size_t stride = bytes.size() / static_cast<std::size_t>(samples.height);
    std::vector<png_bytep> rows;
    for (int y = 0; y < samples.height; ++y)
        rows.push_back(bytes.data() + stride * static_cast<std::size_t>(y));
    return WriteWithLibpng(handles, file, samples, rows);
}

// `masks` are those of red, green, blue and alpha, the last 0 if there is none. `pixels` holds
// width * height values from the top row down. An `infoSize` of 0 picks a 108-byte header if there
// is alpha and a 40-byte one otherwise.
bool WriteBmp16(const std::vector<std::uint16_t>& pixels, int width, int height,
                const std::array<std::uint32_t, 4>& masks, const QString& path, int infoSize)
{
    const bool bitFields = masks != kBmp555;
    const bool alpha = masks[3] != 0;
    if (infoSize == 0)
        infoSize = alpha ? 108 : 40;
    const int stride = (width * 2 + 3) / 4 * 4;
    // Masks follow a 40-byte header but lie inside a larger one, so only the former adds their 12
    // or 16 bytes. Masks other than kBmp555 and without alpha give 14 + 40 + 12 = 66; with alpha
    // and the default header, 14 + 108 = 122.
    const int headers = 14 + infoSize + (bitFields && infoSize == 40 ? (alpha ? 16 : 12) : 0);
    QByteArray out("BM");
    PutLittle(out, static_cast<quint32>(headers + stride * height), 4);
    PutLittle(out, 0, 4);
    PutLittle(out, static_cast<quint32>(headers), 4);
    PutLittle(out, static_cast<quint32>(infoSize), 4);
    PutLittle(out, static_cast<quint32>(width), 4);
    PutLittle(out, static_cast<quint32>(-height), 4); // top-down
    PutLittle(out, 1, 2);
    PutLittle(out, 16, 2);
    // 0 is plain RGB, 3 means that masks are given, and 6 that an alpha mask stands with them
    // after a 40-byte header.
    PutLittle(out, bitFields ? (alpha && infoSize == 40 ? 6 : 3) : 0, 4);
    PutLittle(out, static_cast<quint32>(stride * height), 4);
    for (int i = 0; i < 4; ++i)
        PutLittle(out, i < 2 ? 3780 : 0, 4);
    if (bitFields) {
        // A larger header has a place for the alpha mask from 56 bytes on, so it is written there
        // even when it is 0.
        for (int i = 0; i < (alpha || infoSize >= 56 ? 4 : 3); ++i)
            PutLittle(out, masks[static_cast<std::size_t>(i)], 4);
    }
    // With a 108-byte header and four masks, 70 of the 122 bytes are written by now and 52 zeros
    // follow. After a 40-byte header nothing is missing.
    out.append(QByteArray(headers - out.size(), '\0')); // the rest of a larger header
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            PutLittle(out, pixels[static_cast<std::size_t>(y * width + x)], 2);
        out.append(QByteArray(stride - width * 2, '\0'));
    }
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(out) == out.size();
}

namespace {

struct TiffClose {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};

int TiffColourSamples(int photometric)
{
    switch (photometric) {
    case PHOTOMETRIC_RGB:
    case PHOTOMETRIC_YCBCR:
    case PHOTOMETRIC_LOGLUV:
    case PHOTOMETRIC_CIELAB:
        return 3;
    case PHOTOMETRIC_SEPARATED:
        return 4;
    default:
        return 1;
    }
}

// The extra sample, when there is one, comes after the pixel's colours: CMYK with alpha makes 5.
int TiffSamplesPerPixel(const TiffSamples& samples)
{
    return TiffColourSamples(samples.photometric) + (samples.extraSample ? 1 : 0);
}

// libtiff's codecs that convert take their input in another form than they store.
bool CodecConverts(const TiffSamples& samples)
{
    // SetTiffTags asks these codecs for floats and for RGB respectively, so the row size libtiff
    // reports is not relied on for their scan lines.
    return samples.compression == COMPRESSION_SGILOG
        || (samples.compression == COMPRESSION_JPEG && samples.photometric == PHOTOMETRIC_YCBCR);
}

// One sample's bits, little-endian as this machine holds them: libtiff swaps them
// for a big-endian file.
void PutTiffSample(std::vector<std::uint8_t>& out, std::size_t& bit, double value, int bits, int format)
{
    // An integer is cut to its low `bits` bits, so a negative one keeps its two's complement: -1
    // in 8 bits is 0xFF. Integers must have fewer than 64 bits for the mask to be valid. A float
    // of neither 16 nor 32 bits is taken as a double.
    std::uint64_t raw = 0;
    if (format == SAMPLEFORMAT_IEEEFP && bits == 16)
        raw = std::bit_cast<std::uint16_t>(qfloat16(static_cast<float>(value)));
    else if (format == SAMPLEFORMAT_IEEEFP && bits == 32)
        raw = std::bit_cast<std::uint32_t>(static_cast<float>(value));
    else if (format == SAMPLEFORMAT_IEEEFP)
        raw = std::bit_cast<std::uint64_t>(value);
    else
        raw = static_cast<std::uint64_t>(static_cast<std::int64_t>(value)) & ((std::uint64_t{1} << bits) - 1);
    // Whole bytes are stored at bit / 8, which is right only because rows start on a byte and all
    // of their samples have the same size.
    if (bits % 8 == 0) {
        for (int byte = 0; byte < bits / 8; ++byte)
            out[bit / 8 + static_cast<std::size_t>(byte)] = static_cast<std::uint8_t>(raw >> (8 * byte));
        bit += static_cast<std::size_t>(bits);
        return;
    }
    // Other sizes are packed most significant bit first, whatever the byte order.
    for (int b = bits - 1; b >= 0; --b, ++bit) {
        // Bits are only ever set, so the buffer must start as zeros. The 12-bit samples 0xABC and
        // 0x123 become AB C1 23.
        if (raw >> b & 1)
            out[bit / 8] |= static_cast<std::uint8_t>(0x80 >> (bit % 8));
    }
}

// Rows y to y + rows - 1, columns x to x + columns - 1, of one plane (or of every
// sample, stored together), each row `rowBytes` long; zeros past the image's edges.
std::vector<std::uint8_t> TiffBlock(const TiffSamples& samples, int x, int y, int columns, int rows, int plane,
                                   std::size_t rowBytes)
{
    const int total = TiffSamplesPerPixel(samples);
    const int perPixel = samples.planes ? 1 : total;
    const int firstSample = samples.planes ? plane : 0;
    // For SGILOG the codec is told to expect 32-bit floats, whatever format and size `samples`
    // gives.
    const bool floats = samples.sampleFormat == SAMPLEFORMAT_IEEEFP || samples.compression == COMPRESSION_SGILOG;
    const int bits = samples.compression == COMPRESSION_SGILOG ? 32 : samples.bits;
    std::vector<std::uint8_t> block(rowBytes * static_cast<std::size_t>(rows));
    // A block over the edge stops at the image's last row and column: in an image 100 wide, the
    // 64-wide tile at x = 64 takes 36 columns and keeps 28 of zeros.
    for (int r = 0; r < rows && y + r < samples.height; ++r) {
        // Each row starts on a byte of its own, even if the samples before it ended within one.
        std::size_t bit = rowBytes * 8 * static_cast<std::size_t>(r);
        for (int c = 0; c < columns && x + c < samples.width; ++c) {
            for (int s = firstSample; s < firstSample + perPixel; ++s) {
                // Samples lie pixel by pixel even when the file will hold separate planes. In an
                // image 4 wide with 3 samples, sample 1 of the pixel at (2, 1) is at (1 * 4 + 2) *
                // 3 + 1 = 19.
                const double value = samples.samples[static_cast<std::size_t>(((y + r) * samples.width + x + c) * total + s)];
                PutTiffSample(block, bit, value, bits, floats ? SAMPLEFORMAT_IEEEFP : samples.sampleFormat);
            }
        }
    }
    return block;
}

void SetTiffTags(TIFF* t, const TiffSamples& samples)
{
    const int total = TiffSamplesPerPixel(samples);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(samples.width));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(samples.height));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, static_cast<std::uint16_t>(samples.bits));
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, static_cast<std::uint16_t>(total));
    TIFFSetField(t, TIFFTAG_SAMPLEFORMAT, static_cast<std::uint16_t>(samples.sampleFormat));
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, static_cast<std::uint16_t>(samples.photometric));
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, samples.planes ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_ORIENTATION, static_cast<std::uint16_t>(samples.orientation));
    TIFFSetField(t, TIFFTAG_COMPRESSION, static_cast<std::uint16_t>(samples.compression));
    // Tiles or strips, never both: a tile size of 0 means strips.
    if (samples.tileSize > 0) {
        TIFFSetField(t, TIFFTAG_TILEWIDTH, static_cast<std::uint32_t>(samples.tileSize));
        TIFFSetField(t, TIFFTAG_TILELENGTH, static_cast<std::uint32_t>(samples.tileSize));
    } else {
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, static_cast<std::uint32_t>(samples.rowsPerStrip));
    }
    TIFFSetField(t, TIFFTAG_XRESOLUTION, 96.0f);
    TIFFSetField(t, TIFFTAG_YRESOLUTION, 96.0f);
    TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    if (samples.extraSample) {
        const std::uint16_t extra = static_cast<std::uint16_t>(*samples.extraSample);
        TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    // All the reds, then all the greens, then all the blues: 768 values make three tables of 256.
    // libtiff reads 2 to the power of the bits per sample from each, so that tag must be set
    // earlier and the tables be as long.
    if (!samples.colourMap.empty()) {
        const std::size_t entries = samples.colourMap.size() / 3;
        std::vector<std::uint16_t> map = samples.colourMap;
        TIFFSetField(t, TIFFTAG_COLORMAP, map.data(), map.data() + entries, map.data() + 2 * entries);
    }
    if (samples.photometric == PHOTOMETRIC_YCBCR) {
        std::array<float, 3> coefficients = samples.yCbCrCoefficients;
        TIFFSetField(t, TIFFTAG_YCBCRCOEFFICIENTS, coefficients.data());
        // No subsampling: each pixel keeps its own chroma, where libtiff would otherwise assume 2
        // by 2.
        TIFFSetField(t, TIFFTAG_YCBCRSUBSAMPLING, 1, 1);
    }
    // The settings from here on belong to the codecs and are known to libtiff only once the
    // compression has been set above.
    if (samples.compression == COMPRESSION_JPEG)
        TIFFSetField(t, TIFFTAG_JPEGQUALITY, 95);
    if (samples.compression == COMPRESSION_JPEG && samples.photometric == PHOTOMETRIC_YCBCR)
        TIFFSetField(t, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    if (samples.compression == COMPRESSION_SGILOG)
        TIFFSetField(t, TIFFTAG_SGILOGDATAFMT, SGILOGDATAFMT_FLOAT);
}

} // namespace

bool WriteTiffSamples(const TiffSamples& samples, const QString& path)
{
    // In libtiff's modes, b stands for big-endian and l for little-endian, not for binary.
    const std::unique_ptr<TIFF, TiffClose> tiff(
        TIFFOpen(QFile::encodeName(path).constData(), samples.bigEndian ? "wb" : "wl"));
    if (!tiff)
        return false;
    TIFF* t = tiff.get();
    // Sizes, layout and compression must be settled before the first tile or row is written.
    SetTiffTags(t, samples);
    const int planes = samples.planes ? TiffSamplesPerPixel(samples) : 1;
    // The codecs that convert size their input themselves; every other row is
    // the size libtiff gives it.
    const int inputSamples = samples.planes ? 1 : TiffSamplesPerPixel(samples);
    // A row 10 pixels wide with 3 samples takes 120 bytes as SGILOG floats and 30 as the RGB bytes
    // the JPEG codec takes.
    const std::size_t convertedRow = static_cast<std::size_t>(samples.width) * static_cast<std::size_t>(inputSamples)
        * (samples.compression == COMPRESSION_SGILOG ? 4 : 1);
    for (int plane = 0; plane < planes; ++plane) {
        if (samples.tileSize > 0) {
            const auto rowBytes = static_cast<std::size_t>(TIFFTileRowSize(t));
            // Tiles at the right and bottom edges are written at full size, with the zeros
            // TiffBlock leaves past the image.
            for (int y = 0; y < samples.height; y += samples.tileSize) {
                for (int x = 0; x < samples.width; x += samples.tileSize) {
                    std::vector<std::uint8_t> tile =
                        TiffBlock(samples, x, y, samples.tileSize, samples.tileSize, plane, rowBytes);
                    if (TIFFWriteTile(t, tile.data(), static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), 0,
                                      static_cast<std::uint16_t>(plane)) < 0)
                        return false;
                }
            }
            continue;
        }
        const std::size_t rowBytes = CodecConverts(samples) ? convertedRow : static_cast<std::size_t>(TIFFScanlineSize(t));
        // One plane after another, and the rows of each in order from the top, since a compressed
        // strip cannot be written out of sequence.
        for (int y = 0; y < samples.height; ++y) {
            std::vector<std::uint8_t> row = TiffBlock(samples, 0, y, samples.width, 1, plane, rowBytes);
            if (TIFFWriteScanline(t, row.data(), static_cast<std::uint32_t>(y), static_cast<std::uint16_t>(plane)) < 0)
                return false;
        }
    }
    return true;
}

bool WriteCieLabTiff(int width, int height, const QString& path)
{
    // One neutral grey all over; the fields not set here keep the defaults of TiffSamples.
    TiffSamples lab;
    lab.width = width;
    lab.height = height;
    lab.photometric = PHOTOMETRIC_CIELAB;
    for (int i = 0; i < width * height; ++i)
        lab.samples.insert(lab.samples.end(), {128, 0, 0}); // L* 50, a* and b* 0
    return WriteTiffSamples(lab, path);
}

// Pixels are given from the top row down. At 4 bytes each, their rows need no padding. The masks
// follow the 40-byte header, so the pixels start at byte 66, or at 70 with an alpha mask.
bool WriteBmp32(const std::vector<std::uint32_t>& pixels, int width, int height,
                const std::array<std::uint32_t, 4>& masks, const QString& path)
{
    const bool alpha = masks[3] != 0;
    const int headers = 14 + 40 + (alpha ? 16 : 12);
    QByteArray out("BM");
    PutLittle(out, static_cast<quint32>(headers + 4 * width * height), 4);
    PutLittle(out, 0, 4);
    PutLittle(out, static_cast<quint32>(headers), 4);
    PutLittle(out, 40, 4);
    PutLittle(out, static_cast<quint32>(width), 4);
    PutLittle(out, static_cast<quint32>(-height), 4); // top-down
    PutLittle(out, 1, 2);
    PutLittle(out, 32, 2);
    PutLittle(out, alpha ? 6 : 3, 4);
    PutLittle(out, static_cast<quint32>(4 * width * height), 4);
    for (int i = 0; i < 4; ++i)
        PutLittle(out, i < 2 ? 3780 : 0, 4);
    for (int i = 0; i < (alpha ? 4 : 3); ++i)
        PutLittle(out, masks[static_cast<std::size_t>(i)], 4);
    for (const std::uint32_t pixel : pixels)
        PutLittle(out, pixel, 4);
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(out) == out.size();
}

namespace {

// An EXIF block holding only the orientation, little-endian.
QByteArray ExifOrientation(int orientation)
{
    // The offset that follows, 8, counts from the II and not from the start of the block: it leads
    // to a directory with a single entry.
    QByteArray exif("Exif\0\0II*\0", 10);
    PutLittle(exif, 8, 4);
    PutLittle(exif, 1, 2);
    PutLittle(exif, 0x0112, 2);
    PutLittle(exif, 3, 2);
    PutLittle(exif, 1, 4);
    // The value is a 16-bit number in a 4-byte field. Written low byte first, it falls into the
    // first two bytes, where readers look for it. The zero after it says that no other directory
    // follows.
    PutLittle(exif, static_cast<quint32>(orientation), 4);
    PutLittle(exif, 0, 4);
    return exif;
}

} // namespace

// False means that the file could not be opened: on a fatal error, libjpeg's standard handler ends
// the program.
bool WriteCmykJpeg(const CmykJpeg& jpeg, const QString& path)
{
    const FileHandle file(std::fopen(QFile::encodeName(path).constData(), "wb"));
    if (!file)
        return false;
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    // Set before jpeg_create_compress, which may already need to report an error.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file.get());
    info.image_width = static_cast<JDIMENSION>(jpeg.width);
    info.image_height = static_cast<JDIMENSION>(jpeg.height);
    info.input_components = 4;
    info.in_color_space = JCS_CMYK;
    // Reads the colour space set above and resets the other settings, so everything changed below
    // has to come after it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    // For CMYK the defaults would write the Adobe marker, so its absence has to be asked for.
    info.write_Adobe_marker = jpeg.adobe;
    // The resolution is held in the JFIF header, so a dpi of 0 leaves the file without any. Unit 1
    // is dots per inch.
    info.write_JFIF_header = jpeg.dpi > 0;
    info.density_unit = 1;
    info.X_density = info.Y_density = static_cast<UINT16>(jpeg.dpi);
    if (jpeg.progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    // libjpeg accepts extra markers only between the start of compression and the first row. An
    // orientation of 1 is upright and gets no EXIF block.
    if (jpeg.orientation != 1) {
        const QByteArray exif = ExifOrientation(jpeg.orientation);
        jpeg_write_marker(&info, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(exif.constData()),
                          static_cast<unsigned>(exif.size()));
    }
    for (int y = 0; y < jpeg.height; ++y) {
        // libjpeg's row type is not const, though it only reads the samples here.
        auto* row = const_cast<JSAMPLE*>(jpeg.samples.data() + static_cast<std::size_t>(y * jpeg.width * 4));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

// Qt encodes the JPEG in memory, and the EXIF segment is then slipped into its bytes, so the
// compressed pixels are the same for every orientation.
bool WriteJpegWithOrientation(const QImage& image, const QString& path, int orientation, bool progressive)
{
    QBuffer written;
    written.open(QIODevice::WriteOnly);
    QImageWriter writer(&written, "jpg");
    writer.setQuality(90);
    writer.setProgressiveScanWrite(progressive);
    if (!writer.write(image))
        return false;
    QByteArray bytes = written.buffer();
    if (orientation != 1) {
        // Right after SOI: readers look for EXIF among every APPn segment before the frame.
        const QByteArray exif = ExifOrientation(orientation);
        QByteArray segment("\xFF\xE1", 2);
        // The length counts its own two bytes but not the marker: 32 bytes of EXIF give 34. It
        // goes high byte first, unlike the numbers inside the block.
        const auto length = static_cast<quint16>(exif.size() + 2);
        segment.append(static_cast<char>(length >> 8)).append(static_cast<char>(length & 0xFF));
        bytes.insert(2, segment + exif);
    }
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Four bytes a pixel, row by row, as libjpeg decodes them: values that Adobe files store inverted
// stay inverted. The file must be a JPEG that libjpeg can give as CMYK; one that cannot be opened
// gives an empty vector.
std::vector<std::uint8_t> ReadCmykSamples(const QString& path)
{
    const FileHandle file(std::fopen(QFile::encodeName(path).constData(), "rb"));
    if (!file)
        return {};
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file.get());
    jpeg_read_header(&info, TRUE);
    // Set after the header is read, which chooses a default, and before decompression starts,
    // which fixes it.
    info.out_color_space = JCS_CMYK;
    jpeg_start_decompress(&info);
    // The output size is known only once decompression has started.
    std::vector<std::uint8_t> samples(static_cast<std::size_t>(info.output_width) * info.output_height * 4);
    // libjpeg moves output_scanline on by itself as rows are read, and all of them must be read
    // before jpeg_finish_decompress.
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = samples.data() + static_cast<std::size_t>(info.output_scanline) * info.output_width * 4;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return samples;
}
