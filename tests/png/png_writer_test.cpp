/*
 * Draws deterministic test images, writes them as PNG through WritePng or EncodePng, and checks
 * the files with several readers: the pngcheck program, libpng, Qt's own decoder and a small chunk
 * walker. The fixture PngFile turns an image into a file path, or "" on failure, which the tests
 * then hand to the readers. The image builders use fixed seeds or plain formulas, so calling one
 * twice gives equal pictures, and many tests rely on that to rebuild their reference. Later groups
 * compare bytes rather than pixels: across thread counts, against recorded hashes, and between
 * encodings. The last group feeds the writer devices that fill up or refuse, and a null image, and
 * expects false.
 */
#include "support/printers.h"
#include "glyphane/file_handle.h"
#include "png/png_encoder.h"
#include "png/png_writer.h"
#include "png/sliced_deflate.h"
#include "support/image_fixtures.h"

#include <gtest/gtest.h>
#include <png.h>

#include <libdeflate.h>

#include <QBuffer>
#include <QColorSpace>
#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

// ---- Source images -------------------------------------------------------

int Clamp8(int value) { return std::clamp(value, 0, 255); }

// Smooth gradients with noise on top: rows that filters and deflate can shrink,
// but not to nothing, as in a photograph. Alpha, where `format` has it, is random.
QImage PhotoLike(int width, int height, QImage::Format format = QImage::Format_RGB32)
{
    // Asks the format itself whether it uses alpha. For an opaque format no random alpha is drawn
    // and 255 is stored, so the conversion at the end has no transparency to blend or drop.
    const bool alpha = QImage::toPixelFormat(format).alphaUsage() == QPixelFormat::UsesAlpha;
    // The seed depends on the size alone, so each call with the same size and format repeats the
    // same picture: 301 × 203 seeds with 301 · 7919 + 203 = 2383822.
    QRandomGenerator random(width * 7919 + height);
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // The upper bound is exclusive, so the noise runs from -12 to 12. One draw serves all
            // three colour channels of the pixel.
            const int noise = random.bounded(-12, 13);
            // The clamp matters at the ends of the gradients: in the last column of 301 the red is
            // 300 · 255 / 301 = 254, and noise of 12 would make it 266. Blue is not one gradient
            // but a ramp that starts again every 256 steps of x + y.
            line[x] = qRgba(Clamp8(x * 255 / width + noise), Clamp8(y * 255 / height - noise),
                            Clamp8((x + y) % 256 + noise), alpha ? random.bounded(256) : 255);
        }
    }
    // Drawn as ARGB32 whatever was asked for, so that one loop serves every format; Qt does the
    // packing, premultiplying or greying here.
    return image.convertToFormat(format);
}

// Every sample random: deflate gains nothing, so the data takes several IDAT chunks.
QImage Noise(int width, int height)
{
    // A constant seed: two calls of the same size give the same noise.
    QRandomGenerator random(42);
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
        // One random 32-bit word for each pixel, so every bit of the three colour channels varies.
        random.fillRange(line, width);
    }
    return image;
}

// 16 bits a channel, with low bytes that differ from the high ones, so that a
// byte-order or truncation fault shows.
QImage Deep(int width, int height, QImage::Format format)
{
    // A constant seed, so that a test can call this again and compare the result with an image it
    // has already written.
    QRandomGenerator random(7);
    QImage image(width, height, format);
    for (int y = 0; y < height; ++y) {
        // Each pixel is written as 8 bytes, so `format` must be one of Qt's formats of 16 bits for
        // each of four channels; a narrower one would be written past the end of its rows.
        auto* line = reinterpret_cast<QRgba64*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // Red is a gradient with random low bits: in the last of 67 columns 66 · 65535 / 67 =
            // 64556, plus up to 255. Green is pure noise and blue a plain gradient. RGBX64 has no
            // alpha to vary, so its fourth channel must hold 65535.
            QRgba64 pixel = QRgba64::fromRgba64(
                static_cast<quint16>(x * 65535 / width + random.bounded(256)),
                static_cast<quint16>(random.bounded(65536)),
                static_cast<quint16>(y * 65535 / height),
                format == QImage::Format_RGBX64 ? 65535 : static_cast<quint16>(random.bounded(65536)));
            // Premultiplied here: Qt 6.4's RGBA64 to RGBA64_Premultiplied conversion
            // also multiplies alpha by itself.
            line[x] = format == QImage::Format_RGBA64_Premultiplied ? pixel.premultiplied() : pixel;
        }
    }
    return image;
}

// Rows longer than their pixels, as in an image over someone else's buffer.
QImage PaddedRows(int width, int height)
{
    const QImage pixels = PhotoLike(width, height);
    // For 301 pixels the rows hold 1204 bytes and lie 1224 apart. The 20 extra bytes are a
    // multiple of 4, which keeps every row on the 32-bit boundary QImage requires.
    const qsizetype bytesPerLine = pixels.bytesPerLine() + 20;
    auto* buffer = new uchar[bytesPerLine * height];
    // QImage does not own a buffer passed to it, so the cleanup function frees it, called with
    // `buffer` as its argument when the last image sharing the data is gone. The image returned
    // below therefore stays valid after this function ends.
    QImage image(buffer, width, height, bytesPerLine, QImage::Format_RGB32,
                 [](void* bytes) { delete[] static_cast<uchar*>(bytes); }, buffer);
    // Copies the pixels' own row length and leaves the 20 bytes after it unset. A writer that took
    // the rows as lying end to end would read those bytes as pixels and shift every later row.
    for (int y = 0; y < height; ++y)
        std::copy_n(pixels.constScanLine(y), pixels.bytesPerLine(), image.scanLine(y));
    return image;
}

QImage Grayscale16(int width, int height)
{
    // The values wrap at 16 bits: pixel (52, 28) is 52 · 251 + 28 · 4099 = 127824, stored as
    // 62288. Neither factor is a multiple of 256, so neighbours differ in their low bytes too.
    QImage image(width, height, QImage::Format_Grayscale16);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<quint16*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = static_cast<quint16>(x * 251 + y * 4099);
    }
    return image;
}

QImage Indexed(int width, int height, bool withAlpha)
{
    // For this format setPixel takes an index into the colour table, not a colour, and refuses an
    // index the table does not have. The table must therefore be set before the pixels.
    QImage image(width, height, QImage::Format_Indexed8);
    // Red equals the index, so no two entries are alike and a wrong index shows as a wrong colour.
    QList<QRgb> table;
    for (int i = 0; i < 256; ++i)
        table.append(qRgba(i, 255 - i, (i * 37) % 256, withAlpha ? (i * 89) % 256 : 255));
    image.setColorTable(table);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, static_cast<uint>((x * 13 + y * 7) % 256));
    return image;
}

QImage Mono(int width, int height)
{
    // A checkerboard of blocks 3 pixels wide and 5 high. Its edges do not fall on the 8 pixels of
    // a byte, so reading the bits in the wrong order changes the picture. The colours are those Qt
    // gives a new Mono image, black and white.
    QImage image(width, height, QImage::Format_Mono);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, static_cast<uint>((x / 3 + y / 5) % 2));
    return image;
}

// ---- Reading a PNG back ---------------------------------------------------

struct LibpngReading {
    // Set after the last read has succeeded, so an error at any point leaves it false, even where
    // some of the other fields are already filled.
    bool ok = false;
    int bitDepth = 0;
    int colourType = 0;
    bool hasResolution = false;
    png_uint_32 dotsPerMeterX = 0;
    png_uint_32 dotsPerMeterY = 0;
    // -1 is no unit of libpng's, so a value never read cannot pass for PNG_RESOLUTION_METER or
    // PNG_RESOLUTION_UNKNOWN.
    int resolutionUnit = -1;
    bool hasIccProfile = false;
    std::vector<png_byte> samples; // rows as stored: 16-bit samples big-endian
};

// Frees libpng's two structures on every way out of the reader, including the return after an
// error. `info` is made from `png`, so `png` must stay declared first.
struct ReadStruct {
    // With no error handler given, libpng prints its message and jumps to the buffer the reader
    // sets up.
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng accepts null structures here, so this also holds when creating either of them failed.
    ~ReadStruct() { png_destroy_read_struct(&png, &info, nullptr); }
};

// libpng reports errors by longjmp; everything that must outlive one is made
// before the setjmp, and only through pointers that do not change after it.
std::unique_ptr<LibpngReading> ReadWithLibpng(const QString& path)
{
    auto reading = std::make_unique<LibpngReading>();
    const FileHandle file(std::fopen(qPrintable(path), "rb"));
    ReadStruct read;
    const auto rows = std::make_unique<std::vector<png_bytep>>();
    // Must come before the setjmp, which needs a live `png`. A null `info` covers both failures,
    // since it is also null when `png` could not be made.
    if (!file || !read.info)
        return reading;
    // Returns 0 when first reached. A libpng error in any call below comes back here with another
    // value, and the reading is returned with `ok` still false.
    if (setjmp(png_jmpbuf(read.png)))
        return reading;
    // No transformation is asked of libpng after this, so the bit depth, colour type and samples
    // are those stored in the file, not an expanded or byte-swapped form.
    png_init_io(read.png, file.get());
    png_read_info(read.png, read.info);
    reading->bitDepth = png_get_bit_depth(read.png, read.info);
    reading->colourType = png_get_color_type(read.png, read.info);
    // Gives 0 when the file has no pHYs chunk, and the three values then keep their defaults.
    reading->hasResolution = png_get_pHYs(read.png, read.info, &reading->dotsPerMeterX,
                                          &reading->dotsPerMeterY, &reading->resolutionUnit) != 0;
    reading->hasIccProfile = png_get_valid(read.png, read.info, PNG_INFO_iCCP) != 0;
    const std::size_t rowBytes = png_get_rowbytes(read.png, read.info);
    const png_uint_32 height = png_get_image_height(read.png, read.info);
    // Sized once, before the row pointers are taken: a later resize could move the samples and
    // leave those pointers dangling. A row of 67 RGBA pixels of 16 bits takes 67 · 8 = 536 bytes.
    reading->samples.resize(rowBytes * height);
    for (png_uint_32 y = 0; y < height; ++y)
        rows->push_back(reading->samples.data() + y * rowBytes);
    png_read_image(read.png, rows->data());
    // Reads on to the end of the file, so damage after the last row of pixels is an error as well
    // and keeps `ok` false.
    png_read_end(read.png, nullptr);
    reading->ok = true;
    return reading;
}

// What PNG samples of `expected` (8 or 16 bits, RGB or RGBA) must be, taken
// through Qt's own pixel access.
std::vector<png_byte> SamplesOf(const QImage& expected, int bitDepth, bool alpha)
{
    std::vector<png_byte> samples;
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x) {
            // Gives straight, not premultiplied, channels of 16 bits. An 8-bit value is widened by
            // repeating its byte, 0x7F to 0x7F7F, so the shift by 8 below gives back exactly the
            // original.
            const QRgba64 pixel = expected.pixelColor(x, y).rgba64();
            const quint16 channels[] = {pixel.red(), pixel.green(), pixel.blue(), pixel.alpha()};
            // Alpha is the last of the four channels, so stopping at three leaves it out.
            for (int c = 0; c < (alpha ? 4 : 3); ++c) {
                // A 16-bit sample goes in with its high byte first, the order PNG stores: 0x1234
                // becomes 0x12, 0x34. At 8 bits the high byte goes in alone.
                if (bitDepth == 16)
                    samples.push_back(static_cast<png_byte>(channels[c] >> 8));
                samples.push_back(static_cast<png_byte>(bitDepth == 16 ? channels[c] : channels[c] >> 8));
            }
        }
    }
    return samples;
}

// The first pixel where the two differ, or "" if none does.
std::string FirstDifference(const QImage& actual, const QImage& expected)
{
    // Compared first, since the loops below read both images at the coordinates of `expected`.
    if (actual.size() != expected.size())
        return "sizes differ";
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x) {
            const QRgba64 a = actual.pixelColor(x, y).rgba64();
            const QRgba64 e = expected.pixelColor(x, y).rgba64();
            // Compares all 16 bits of each channel, but the message shows 8 bits of each, so
            // pixels that differ slightly can be printed as the same value.
            if (a != e)
                return QString("(%1, %2): %3 instead of %4")
                    .arg(x).arg(y).arg(a.toArgb32(), 8, 16).arg(e.toArgb32(), 8, 16).toStdString();
        }
    }
    return "";
}

// Gives "" for a file pngcheck accepts and a message otherwise, so that a test comparing with ""
// shows the reason. The program must be on the PATH.
std::string Pngcheck(const QString& path)
{
    QProcess pngcheck;
    pngcheck.start("pngcheck", {"-q", path});
    // Also false when the program could not be started, so a machine without pngcheck fails these
    // tests instead of passing them unchecked. The limit is 60 seconds.
    if (!pngcheck.waitForFinished(60000))
        return "pngcheck did not run: " + pngcheck.errorString().toStdString();
    // A crash has to be asked about separately, because the exit code means nothing after one.
    if (pngcheck.exitStatus() != QProcess::NormalExit || pngcheck.exitCode() != 0)
        return pngcheck.readAll().toStdString();
    return "";
}

// The data sizes of the chunks of `type` in `png`, in order.
std::vector<qsizetype> ChunkSizes(const QByteArray& png, const char* type)
{
    std::vector<qsizetype> sizes;
    // Starts past the 8 bytes of the PNG signature, and goes on while a chunk's length and type, 4
    // bytes each, still fit.
    for (qsizetype at = 8; at + 8 <= png.size();) {
        // Read as unsigned bytes: a plain char of 0x80 or more could be negative and spoil the
        // length put together below.
        const auto* head = reinterpret_cast<const uchar*>(png.constData() + at);
        const qsizetype length = (head[0] << 24) | (head[1] << 16) | (head[2] << 8) | head[3];
        if (png.mid(at + 4, 4) == type)
            sizes.push_back(length);
        // Besides its data a chunk has 12 bytes: length, type and checksum. The header chunk at 8
        // has 13 bytes of data, so the next one starts at 8 + 12 + 13 = 33.
        at += 12 + length;
    }
    return sizes;
}

int CountChunks(const QByteArray& png, const char* type)
{
    return static_cast<int>(ChunkSizes(png, type).size());
}

// Gives each test a temporary directory that goes away with the fixture. The public ways to write
// differ in whether the writer gets a const image or one it may use up; all of them end in
// WriteTo.
class PngFile : public ::testing::Test {
protected:
    // Writes `image` with `write` to a new file and returns its path, or "".
    QString Write(const QImage& image,
                  const std::function<bool(const QImage&, QIODevice&)>& write =
                      [](const QImage& source, QIODevice& out) { return WritePng(source, out); })
    {
        // `image` is const here, so the writer cannot take it over and has to leave the caller's
        // pixels as they are.
        return WriteTo([&](QIODevice& out) { return write(image, out); });
    }

    // Writes `image` as the application does, handing it over to be written over.
    QString WriteHandingOver(QImage image)
    {
        // The parameter is this function's own image, and the lambda runs at most once, inside
        // WriteTo, so moving out of it is allowed. The pixels are unshared only if the caller
        // passes a temporary or a copy().
        return WriteTo([&](QIODevice& out) { return WritePng(std::move(image), out); });
    }

    // The same with `encoding` on `threads`.
    QString WriteHandingOver(QImage image, PngEncoding encoding, unsigned threads)
    {
        return WriteTo([&](QIODevice& out) { return EncodePng(std::move(image), out, encoding, threads); });
    }

private:
    QString WriteTo(const std::function<bool(QIODevice&)>& write)
    {
        // Numbered from 1, so a test can write several files and still read the earlier ones.
        const QString path = dir_.filePath(QString("image%1.png").arg(++count_));
        QFile file(path);
        // A file that does not open is never handed to `write`. Either failure gives "". The file
        // is closed when this function returns, so its bytes are all written out before a reader
        // opens the path.
        if (!file.open(QIODevice::WriteOnly) || !write(file))
            return "";
        return path;
    }

private:
    QTemporaryDir dir_;
    int count_ = 0;
};

// ---- Pixels ----------------------------------------------------------------

struct PixelCase {
    const char* name;
    // A function, not an image, so that the picture is made when its test runs, and can be made
    // afresh for comparison.
    std::function<QImage()> make;
    // For premultiplied sources this is the straight format, as PNG stores colours not multiplied
    // by alpha.
    QImage::Format decodedAs; // the format whose pixels the PNG must hold
    int bitDepth;
    int colourType;
};

// GoogleTest finds this by the argument's type and prints the name in its messages instead of the
// bytes of the struct.
void PrintTo(const PixelCase& pixelCase, std::ostream* out) { *out << pixelCase.name; }

constexpr int kRgb = PNG_COLOR_TYPE_RGB;
constexpr int kRgba = PNG_COLOR_TYPE_RGB_ALPHA;

// The expected colour types are RGB or RGBA for each source: grey, indexed and one-bit images are
// expected widened, not written as grey or palette files. An indexed image is expected with alpha
// when its colour table has some. The names become parts of test names, so they must be unique and
// made of letters and digits.
const PixelCase kPixelCases[] = {
    {"Rgb32Photo", [] { return PhotoLike(301, 203); }, QImage::Format_RGB32, 8, kRgb},
    {"Rgb32PaddedRows", [] { return PaddedRows(301, 203); }, QImage::Format_RGB32, 8, kRgb},
    {"Rgb32NoiseOverSeveralIdatChunks", [] { return Noise(720, 540); }, QImage::Format_RGB32, 8, kRgb},
    {"Argb32VaryingAlpha", [] { return PhotoLike(97, 61, QImage::Format_ARGB32); },
     QImage::Format_ARGB32, 8, kRgba},
    {"Argb32Premultiplied", [] { return PhotoLike(97, 61, QImage::Format_ARGB32_Premultiplied); },
     QImage::Format_ARGB32, 8, kRgba},
    {"Rgbx64", [] { return Deep(67, 45, QImage::Format_RGBX64); }, QImage::Format_RGBX64, 16, kRgb},
    {"Rgba64", [] { return Deep(67, 45, QImage::Format_RGBA64); }, QImage::Format_RGBA64, 16, kRgba},
    {"Rgba64Premultiplied", [] { return Deep(67, 45, QImage::Format_RGBA64_Premultiplied); },
     QImage::Format_RGBA64, 16, kRgba},
    {"Grayscale8", [] { return PhotoLike(53, 29, QImage::Format_Grayscale8); },
     QImage::Format_RGB32, 8, kRgb},
    {"Grayscale16", [] { return Grayscale16(53, 29); }, QImage::Format_RGBX64, 16, kRgb},
    {"Indexed8", [] { return Indexed(53, 29, false); }, QImage::Format_RGB32, 8, kRgb},
    {"Indexed8WithAlpha", [] { return Indexed(53, 29, true); }, QImage::Format_ARGB32, 8, kRgba},
    {"Mono", [] { return Mono(53, 29); }, QImage::Format_RGB32, 8, kRgb},
    {"Rgb888", [] { return PhotoLike(53, 29, QImage::Format_RGB888); }, QImage::Format_RGB32, 8, kRgb},
    {"OnePixel", [] { return PhotoLike(1, 1); }, QImage::Format_RGB32, 8, kRgb},
    {"Wide", [] { return PhotoLike(10000, 1); }, QImage::Format_RGB32, 8, kRgb},
    {"Tall", [] { return PhotoLike(1, 10000); }, QImage::Format_RGB32, 8, kRgb},
    {"TallRgbx64", [] { return Deep(1, 3000, QImage::Format_RGBX64); }, QImage::Format_RGBX64, 16, kRgb},
};

class PngPixels : public PngFile, public ::testing::WithParamInterface<PixelCase> {};

TEST_P(PngPixels, DecodeToTheSourcePixels)
{
    const PixelCase& param = GetParam();
    const QImage source = param.make();
    // The copy() is needed where the format is already the right one: convertToFormat then shares
    // the source's pixels, and a writer that spoilt the source would spoil the reference with it.
    const QImage expected = source.convertToFormat(param.decodedAs).copy();
    const QString path = Write(source);
    ASSERT_FALSE(path.isEmpty());
    EXPECT_EQ(Pngcheck(path), "");
    // Compares the source after writing with a freshly made one, which works because the builders
    // repeat themselves exactly.
    EXPECT_EQ(FirstDifference(source, param.make()), "") << "the caller's image was written over";

    const auto reading = ReadWithLibpng(path);
    ASSERT_TRUE(reading->ok);
    EXPECT_EQ(reading->bitDepth, param.bitDepth);
    EXPECT_EQ(reading->colourType, param.colourType);
    // A plain comparison inside EXPECT_TRUE, so that a failure does not print two long lists of
    // samples: 301 · 203 · 3 = 183309 bytes for the first case.
    EXPECT_TRUE(reading->samples == SamplesOf(expected, param.bitDepth, param.colourType == kRgba));

    // Read a second time by Qt, whose decoder is what an application using QImage would get.
    const QImage decoded(path);
    ASSERT_FALSE(decoded.isNull());
    EXPECT_EQ(FirstDifference(decoded, expected), "");
}

// Opaque images handed over have their rows filtered where their pixels were.
TEST_P(PngPixels, HandedOverDecodeToTheSourcePixels)
{
    const PixelCase& param = GetParam();
    const QImage expected = param.make().convertToFormat(param.decodedAs);
    // Made a second time instead of reusing an image held here: the temporary has no other owner,
    // so the writer is free to work in its pixels, and `expected` is untouched by that.
    const QString path = WriteHandingOver(param.make());
    ASSERT_FALSE(path.isEmpty());
    EXPECT_EQ(Pngcheck(path), "");
    const auto reading = ReadWithLibpng(path);
    ASSERT_TRUE(reading->ok);
    EXPECT_TRUE(reading->samples == SamplesOf(expected, param.bitDepth, param.colourType == kRgba));
}

INSTANTIATE_TEST_SUITE_P(Formats, PngPixels, ::testing::ValuesIn(kPixelCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PngFile, ImageDataBeyondOneChunkIsSplitAcrossIdatChunks)
{
    // Rows of 1 + 3 · 720 = 2161 bytes, 540 of them, make 1166940 bytes. Random data does not
    // shrink below the 1 MiB (1048576 bytes) of one chunk, so a second is needed.
    const QString path = Write(Noise(720, 540));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_GE(CountChunks(file.readAll(), "IDAT"), 2);
}

// ---- Threads -------------------------------------------------------------------

struct ThreadsCase {
    const char* name;
    std::function<QImage()> make;
};

void PrintTo(const ThreadsCase& threadsCase, std::ostream* out) { *out << threadsCase.name; }

// 341 pixels of 3 bytes and the filter byte make rows of 1024 bytes: 1024 rows
// fill one slice exactly.
constexpr int kSliceWidth = 341;
// Follows from the slice size, so that the cases on either side of a slice's edge move with it if
// that size changes.
constexpr int kRowsPerSlice = static_cast<int>(kZlibSliceBytes / (1 + 3 * kSliceWidth));
// The division above drops a remainder. If a slice no longer held a whole number of these rows,
// "exactly one slice" would be false, so the build stops here.
static_assert(kRowsPerSlice * (1 + 3 * kSliceWidth) == kZlibSliceBytes);

// Sizes chosen around the edges of slices. The photograph is 1200 rows of 3001 bytes, 3601200 in
// all, or four slices with the last one partly filled. One row more than a slice leaves a second
// slice of a single 1024-byte row, and the single row of 60001 bytes is far less than one slice.
const ThreadsCase kThreadsCases[] = {
    {"PhotoOverSeveralSlices", [] { return PhotoLike(1000, 1200); }},
    {"NoiseOverSeveralSlices", [] { return Noise(1500, 800); }},
    {"ExactlyOneSlice", [] { return PhotoLike(kSliceWidth, kRowsPerSlice); }},
    {"OneRowMoreThanOneSlice", [] { return PhotoLike(kSliceWidth, kRowsPerSlice + 1); }},
    {"ExactlyTwoSlices", [] { return PhotoLike(kSliceWidth, 2 * kRowsPerSlice); }},
    {"SingleRow", [] { return PhotoLike(20000, 1); }},
    {"Rgba64OverSeveralSlices", [] { return Deep(600, 500, QImage::Format_RGBA64); }},
};

class PngThreads : public PngFile, public ::testing::WithParamInterface<ThreadsCase> {};

// The application's encoding, but every image cut into slices.
constexpr PngEncoding kAlwaysSliced{PngFilter::Up, 5, 0};

// The file may not depend on how many threads wrote it, and each decodes, with
// its zlib checksum checked, to the source's pixels.
TEST_P(PngThreads, GiveTheSameBytesThatDecodeToTheSource)
{
    const QImage source = GetParam().make();
    QByteArray oneThread;
    // One thread has to come first: its output is the reference for the runs on 2 and 7.
    for (const unsigned threads : {1u, 2u, 7u}) {
        SCOPED_TRACE(threads);
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        ASSERT_TRUE(EncodePng(source, out, kAlwaysSliced, threads));
        if (threads == 1)
            oneThread = out.buffer();
        // In the first round this compares the bytes with themselves; it tells something from the
        // second on.
        EXPECT_TRUE(out.buffer() == oneThread);

        // A deep copy, because the writer may write over what it is handed, and `source` is needed
        // again in this round and the next.
        const QString path = WriteHandingOver(source.copy(), kAlwaysSliced, threads);
        ASSERT_FALSE(path.isEmpty());
        EXPECT_EQ(Pngcheck(path), "");
        const auto reading = ReadWithLibpng(path);
        ASSERT_TRUE(reading->ok);
        // The one image with alpha among these cases has 16 bits a channel and the others have 8,
        // so neither conversion loses anything.
        const QImage::Format decodedAs =
            source.hasAlphaChannel() ? QImage::Format_RGBA64 : QImage::Format_RGB32;
        EXPECT_TRUE(reading->samples
                    == SamplesOf(source.convertToFormat(decodedAs), reading->bitDepth,
                                 reading->colourType == kRgba));
    }
}

INSTANTIATE_TEST_SUITE_P(Images, PngThreads, ::testing::ValuesIn(kThreadsCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A photograph far below the size at which the application slices is compressed
// in one call, whatever the threads: slices would have cost their walk for nothing.
// One stream fills IDAT chunks of 1 MiB but the last; slices take one each.
TEST(PngSlicing, IsLeftToImagesBeyondItsSize)
{
    const QImage source = PhotoLike(1000, 1200);
    // Divides rounding up: (3601200 + 1048575) / 1048576 gives 4 slices for this image.
    constexpr qsizetype kSlices = (1200 * (1 + 3 * 1000) + kZlibSliceBytes - 1) / kZlibSliceBytes;
    QBuffer application;
    application.open(QIODevice::WriteOnly);
    ASSERT_TRUE(WritePng(source, application, 7));
    const std::vector<qsizetype> whole = ChunkSizes(application.buffer(), "IDAT");
    ASSERT_FALSE(whole.empty());
    // Looks at every chunk but the last. `end() - 1` is valid because the list was just found not
    // empty.
    EXPECT_TRUE(std::all_of(whole.begin(), whole.end() - 1, [](qsizetype size) { return size == 1 << 20; }));
    EXPECT_LT(whole.back(), qsizetype{1} << 20);

    QBuffer sliced;
    sliced.open(QIODevice::WriteOnly);
    ASSERT_TRUE(EncodePng(source, sliced, kAlwaysSliced, 7));
    // One chunk for each slice, so the number of IDAT chunks tells whether and how the data was
    // cut.
    EXPECT_EQ(ChunkSizes(sliced.buffer(), "IDAT").size(), static_cast<std::size_t>(kSlices));
}

// ---- Filters -----------------------------------------------------------------

// The application writes with one filter; the others exist for bench/, whose
// measurements only mean something if every filter encodes correctly.
struct FilterCase {
    const char* name;
    PngFilter filter;
};

const FilterCase kFilterCases[] = {
    {"None", PngFilter::None},   {"Sub", PngFilter::Sub},     {"Up", PngFilter::Up},
    {"Average", PngFilter::Average}, {"Paeth", PngFilter::Paeth}, {"Adaptive", PngFilter::Adaptive},
};

void PrintTo(const FilterCase& filterCase, std::ostream* out) { *out << filterCase.name; }

class PngFilters : public PngFile, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(PngFilters, DecodeToTheSourcePixels)
{
    // 3 and 8 bytes a pixel: the left neighbour lies at different distances.
    for (const QImage& source : {PhotoLike(41, 23), Deep(41, 23, QImage::Format_RGBA64)}) {
        const QString path = Write(source, [&](const QImage& image, QIODevice& out) {
            // Names the filter and the level and leaves the remaining fields, the slicing
            // threshold and the rival filter, at their defaults.
            return EncodePng(image, out, {GetParam().filter, 6});
        });
        ASSERT_FALSE(path.isEmpty());
        // Compares at 16 bits a channel, so an error in the low bytes of the RGBA64 image is found
        // too.
        EXPECT_EQ(FirstDifference(QImage(path), source), "");
    }
}

INSTANTIATE_TEST_SUITE_P(AllFilters, PngFilters, ::testing::ValuesIn(kFilterCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Compression levels --------------------------------------------------------

struct LevelCase {
    const char* name;
    Compression level;
};

void PrintTo(const LevelCase& levelCase, std::ostream* out) { *out << levelCase.name; }

const LevelCase kLevelCases[] = {
    {"Fast", Compression::kFast}, {"Default", Compression::kDefault}, {"Small", Compression::kSmall}};
// Without the default level, which is the reference these two are compared with.
const LevelCase kOtherLevelCases[] = {{"Fast", Compression::kFast}, {"Small", Compression::kSmall}};

std::string Sha256(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString();
}

class PngLevelPixels : public PngFile, public ::testing::WithParamInterface<std::tuple<LevelCase, PixelCase>> {};

// Every level writes what the default writes, as libpng and Qt read it: the same
// colour type, depth and samples.
TEST_P(PngLevelPixels, DecodeToTheDefaultsPixels)
{
    const auto& [level, pixels] = GetParam();
    const QString atDefault = Write(pixels.make());
    // Made a second time, equal to the first, so the two files differ in nothing but the level.
    const QString atLevel = Write(pixels.make(), [&](const QImage& image, QIODevice& out) {
        return WritePng(image, out, 1, {}, level.level);
    });
    ASSERT_FALSE(atDefault.isEmpty());
    ASSERT_FALSE(atLevel.isEmpty());
    EXPECT_EQ(Pngcheck(atLevel), "");

    const auto expected = ReadWithLibpng(atDefault);
    const auto actual = ReadWithLibpng(atLevel);
    ASSERT_TRUE(expected->ok);
    ASSERT_TRUE(actual->ok);
    EXPECT_EQ(actual->bitDepth, expected->bitDepth);
    EXPECT_EQ(actual->colourType, expected->colourType);
    EXPECT_TRUE(actual->samples == expected->samples);

    const QImage decoded(atLevel);
    ASSERT_FALSE(decoded.isNull());
    // Both files go through the same decoder, so whatever Qt does on reading applies to both sides
    // alike.
    EXPECT_EQ(FirstDifference(decoded, QImage(atDefault)), "");
}

// Every level with every pixel case: 2 × 18 = 36 tests.
INSTANTIATE_TEST_SUITE_P(LevelsAndFormats, PngLevelPixels,
                         ::testing::Combine(::testing::ValuesIn(kOtherLevelCases), ::testing::ValuesIn(kPixelCases)),
                         [](const auto& info) {
                             // Joined as in "Fast_Rgb32Photo". Both parts are needed, since test
                             // names must be unique and each part alone repeats.
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

class PngLevelThreads : public PngFile, public ::testing::WithParamInterface<std::tuple<LevelCase, ThreadsCase>> {};

// Each level cut into slices, as an image beyond kSlicedAboveBytes is: the same
// bytes on 1, 2 and 7 threads, decoding to the source's pixels.
TEST_P(PngLevelThreads, GiveTheSameBytesThatDecodeToTheSource)
{
    const auto& [level, image] = GetParam();
    // Keeps the level's own filter settings and effort, and changes just the size above which it
    // slices. At 0 even the single row counts as large enough.
    PngEncoding sliced = EncodingOf(level.level);
    sliced.slicedAbove = 0;
    const QImage source = image.make();
    QByteArray oneThread;
    for (const unsigned threads : {1u, 2u, 7u}) {
        SCOPED_TRACE(threads);
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        ASSERT_TRUE(EncodePng(source, out, sliced, threads));
        if (threads == 1)
            oneThread = out.buffer();
        EXPECT_TRUE(out.buffer() == oneThread);
    }
    // The loop above compared bytes alone. The pixels are checked here, on the way that differs
    // most from it: an image handed over, on 7 threads.
    const QString path = WriteHandingOver(source.copy(), sliced, 7);
    EXPECT_EQ(Pngcheck(path), "");
    const auto reading = ReadWithLibpng(path);
    ASSERT_TRUE(reading->ok);
    const QImage::Format decodedAs = source.hasAlphaChannel() ? QImage::Format_RGBA64 : QImage::Format_RGB32;
    EXPECT_TRUE(reading->samples
                == SamplesOf(source.convertToFormat(decodedAs), reading->bitDepth, reading->colourType == kRgba));
}

INSTANTIATE_TEST_SUITE_P(LevelsAndImages, PngLevelThreads,
                         ::testing::Combine(::testing::ValuesIn(kLevelCases), ::testing::ValuesIn(kThreadsCases)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

// The levels' purpose, on a photograph's kind of rows: each level writes fewer
// bytes than the one before it for more work, the work as libdeflate itself
// declares it in the stream's zlib header (FLEVEL, from 0, fastest, to 3). Bytes
// and the declared effort, not time: the test does not depend on the machine.
struct LevelOrderCase {
    // `harder` is expected to give the smaller file and the higher declared effort.
    const char* name;
    Compression harder;
    Compression easier;
};

void PrintTo(const LevelOrderCase& orderCase, std::ostream* out) { *out << orderCase.name; }

// Neighbouring levels are enough: small below default and default below fast put small below fast
// as well.
const LevelOrderCase kLevelOrderCases[] = {
    {"SmallBelowDefault", Compression::kSmall, Compression::kDefault},
    {"DefaultBelowFast", Compression::kDefault, Compression::kFast},
};

// The compression effort the zlib stream of the first IDAT chunk declares.
int DeclaredEffort(const QByteArray& png)
{
    for (qsizetype at = 8; at + 8 <= png.size();) {
        const auto* head = reinterpret_cast<const uchar*>(png.constData() + at);
        const qsizetype length = (head[0] << 24) | (head[1] << 16) | (head[2] << 8) | head[3];
        // The chunk's data starts at `at + 8`, and the zlib header is its first two bytes. The top
        // two bits of the second are the effort: 0xDA gives 3, 0x9C gives 2, 0x01 gives 0. The
        // cast keeps a char of 0x80 or more from being shifted as a negative number.
        if (png.mid(at + 4, 4) == "IDAT" && length >= 2)
            return static_cast<uchar>(png[at + 9]) >> 6;
        at += 12 + length;
    }
    // No IDAT chunk with a whole zlib header was found.
    return -1;
}

class PngLevelOrder : public ::testing::TestWithParam<LevelOrderCase> {};

TEST_P(PngLevelOrder, WritesFewerBytesForMoreWork)
{
    const QImage photo = MakePhotograph(400, 300);
    const auto written = [&](Compression level) {
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        // EXPECT and not ASSERT, because ASSERT returns without a value and so cannot stand in a
        // function that returns one.
        EXPECT_TRUE(WritePng(photo, out, 1, {}, level));
        return out.buffer();
    };
    const QByteArray harder = written(GetParam().harder);
    const QByteArray easier = written(GetParam().easier);
    EXPECT_LT(harder.size(), easier.size());
    EXPECT_GT(DeclaredEffort(harder), DeclaredEffort(easier));
    // With the line before, this rules out the -1 of a missing stream on both sides: the easier
    // one is at least 0 and the harder one is above it.
    EXPECT_GE(DeclaredEffort(easier), 0);
}

INSTANTIATE_TEST_SUITE_P(Levels, PngLevelOrder, ::testing::ValuesIn(kLevelOrderCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The default level's files, byte for byte, as the writer wrote them before the
// levels came (commit 8ff279a), whole and in slices. Another libdeflate may
// compress the same rows otherwise, so the bytes are libdeflate 1.14's (Debian 12).
struct DefaultBytesCase {
    const char* name;
    // Returns the finished file and not an image, so that a case can choose its own encoding, as
    // the sliced one does.
    std::function<QByteArray()> write;
    const char* sha256;
};

void PrintTo(const DefaultBytesCase& bytesCase, std::ostream* out) { *out << bytesCase.name; }

QByteArray WrittenAtDefault(const QImage& image)
{
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    EXPECT_TRUE(WritePng(image, out));
    return out.buffer();
}

// The hashes depend on the image builders as much as on the writer: another seed, noise range or
// formula in PhotoLike, Deep, Grayscale16 or Indexed changes the files, and the hashes with them.
const DefaultBytesCase kDefaultBytesCases[] = {
    {"Rgb32Photo", [] { return WrittenAtDefault(PhotoLike(301, 203)); },
     "9ddd310c9d4001e42e02ac1b68aa7f086337eb236218c6a12154258fa18c4d75"},
    {"Argb32VaryingAlpha", [] { return WrittenAtDefault(PhotoLike(97, 61, QImage::Format_ARGB32)); },
     "d4c4261ea82d8882358aa2a094adbb23262de4e86e28a2c3add0ee15323c0a82"},
    {"Rgba64", [] { return WrittenAtDefault(Deep(67, 45, QImage::Format_RGBA64)); },
     "88c38342dbe5367d0fa9a335884d1eb3030845814c8fa8a337ee7fb3992f9ef5"},
    {"Grayscale16", [] { return WrittenAtDefault(Grayscale16(53, 29)); },
     "fb1b853dce80db06231e2f7a7a55943263c1cce75a46bdad120f34ef8e817748"},
    {"Indexed8WithAlpha", [] { return WrittenAtDefault(Indexed(53, 29, true)); },
     "f52171eb4dafd14721d965c84173346d420d22e1b44cdaa7dfac74f259a7d4d4"},
    {"PhotoInSlices",
     [] {
         PngEncoding sliced = EncodingOf(Compression::kDefault);
         sliced.slicedAbove = 0;
         QBuffer out;
         out.open(QIODevice::WriteOnly);
         // The 3 threads do not matter to the hash, as the file may not depend on their number.
         EXPECT_TRUE(EncodePng(PhotoLike(1000, 1200), out, sliced, 3));
         return out.buffer();
     },
     "7fb60f445cb62ceac16b4f48e2886aece45b440b38fc8b04c87717147c64987e"},
};

class PngDefaultBytes : public ::testing::TestWithParam<DefaultBytesCase> {};

TEST_P(PngDefaultBytes, AreThoseWrittenBeforeTheLevels)
{
    // Skips instead of failing, since with another version different bytes would say nothing about
    // the writer.
    if (std::string(LIBDEFLATE_VERSION_STRING) != "1.14")
        GTEST_SKIP() << "the bytes recorded are libdeflate 1.14's, this is " LIBDEFLATE_VERSION_STRING;
    EXPECT_EQ(Sha256(GetParam().write()), GetParam().sha256);
}

INSTANTIATE_TEST_SUITE_P(Images, PngDefaultBytes, ::testing::ValuesIn(kDefaultBytesCases),
                         [](const auto& info) { return std::string(info.param.name); });

// An encoding with a rival filter takes whichever of its two compresses a sample
// smaller: Sub where each row is a walk of small steps that the next row does not
// follow, Up where each column is. Tall enough that the sample is bands.
struct RivalCase {
    const char* name;
    bool alongRows;
    PngFilter expected;
};

void PrintTo(const RivalCase& rivalCase, std::ostream* out) { *out << rivalCase.name; }

// Every channel a walk of steps from -2 to 2, along each row or down each column,
// the walks independent of one another.
QImage Walks(int width, int height, bool alongRows)
{
    QRandomGenerator random(11);
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(0);
    // A walk is one row or one column, and its steps are the pixels along it.
    const int walks = alongRows ? height : width;
    const int steps = alongRows ? width : height;
    for (int walk = 0; walk < walks; ++walk) {
        int channels[3] = {random.bounded(256), random.bounded(256), random.bounded(256)};
        for (int step = 0; step < steps; ++step) {
            // The mask wraps instead of clamping: 1 - 2 = -1 becomes 255. PNG filters subtract
            // modulo 256 too, so that step still comes out as -2 and stays as cheap as the others.
            for (int& channel : channels)
                channel = (channel + random.bounded(-2, 3)) & 0xFF;
            // The two coordinates change places with the direction. Across the walks neighbouring
            // pixels are unrelated, and this is what makes one filter clearly better than the
            // other.
            image.setPixel(alongRows ? step : walk, alongRows ? walk : step,
                           qRgb(channels[0], channels[1], channels[2]));
        }
    }
    return image;
}

const RivalCase kRivalCases[] = {
    {"WalksAlongRows", true, PngFilter::Sub},
    {"WalksDownColumns", false, PngFilter::Up},
};

class PngRival : public ::testing::TestWithParam<RivalCase> {};

TEST_P(PngRival, IsTheFilterWhoseSampleCompressesSmaller)
{
    const QImage source = Walks(300, 600, GetParam().alongRows);
    // Taken from the small level, so the test follows that level if its effort changes. The same
    // number is used in all three encodings, which leaves the filter as the one difference.
    const int level = EncodingOf(Compression::kSmall).level;
    const auto written = [&](PngEncoding encoding) {
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        EXPECT_TRUE(EncodePng(source, out, encoding));
        return out.buffer();
    };
    // The reference: the expected filter alone, with no rival named.
    const QByteArray expected = written({GetParam().expected, level});
    // Tried both ways round, so an encoder that kept its first filter, or took the rival each
    // time, would fail one of the two. Identical bytes also show that choosing leaves no trace in
    // the file. The slicing size is spelled out just to reach the field after it.
    EXPECT_TRUE(written({PngFilter::Up, level, kSlicedAboveBytes, PngFilter::Sub}) == expected);
    EXPECT_TRUE(written({PngFilter::Sub, level, kSlicedAboveBytes, PngFilter::Up}) == expected);
}

INSTANTIATE_TEST_SUITE_P(Images, PngRival, ::testing::ValuesIn(kRivalCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Resolution and colour space ------------------------------------------

class PngResolution : public PngFile, public ::testing::WithParamInterface<int> {};

TEST_P(PngResolution, IsRecordedInMetres)
{
    QImage source = PhotoLike(8, 8);
    // PNG and QImage both count whole dots per metre, so the value is rounded once here: 300 dpi
    // is 300 / 0.0254 = 11811.02, stored as 11811, and 72 dpi is 2834.6, stored as 2835.
    const int dotsPerMeter = qRound(GetParam() / 0.0254);
    source.setDotsPerMeterX(dotsPerMeter);
    source.setDotsPerMeterY(dotsPerMeter + 1); // tells X from Y
    const QString path = Write(source);

    const auto reading = ReadWithLibpng(path);
    ASSERT_TRUE(reading->ok);
    // Asserted first, because without the chunk the values below would be mere defaults.
    ASSERT_TRUE(reading->hasResolution);
    EXPECT_EQ(reading->resolutionUnit, PNG_RESOLUTION_METER);
    EXPECT_EQ(reading->dotsPerMeterX, png_uint_32(dotsPerMeter));
    EXPECT_EQ(reading->dotsPerMeterY, png_uint_32(dotsPerMeter + 1));
    const QImage decoded(path);
    EXPECT_EQ(decoded.dotsPerMeterX(), dotsPerMeter);
    EXPECT_EQ(decoded.dotsPerMeterY(), dotsPerMeter + 1);
}

INSTANTIATE_TEST_SUITE_P(Dpi, PngResolution, ::testing::Values(72, 96, 300));

class PngColourSpace : public PngFile,
                       public ::testing::WithParamInterface<QColorSpace::NamedColorSpace> {};

TEST_P(PngColourSpace, TravelsAsAnIccProfile)
{
    QImage source = PhotoLike(8, 8);
    // Labels the pixels without converting them; the label is what has to survive the file.
    source.setColorSpace(QColorSpace(GetParam()));
    const QString path = Write(source);
    EXPECT_EQ(Pngcheck(path), "");

    const auto reading = ReadWithLibpng(path);
    ASSERT_TRUE(reading->ok);
    EXPECT_TRUE(reading->hasIccProfile);
    // Compares the colour space Qt builds from the profile in the file, so a profile that is
    // present but wrong fails too.
    EXPECT_EQ(QImage(path).colorSpace(), source.colorSpace());
}

INSTANTIATE_TEST_SUITE_P(Named, PngColourSpace,
                         ::testing::Values(QColorSpace::SRgb, QColorSpace::DisplayP3,
                                           QColorSpace::AdobeRgb, QColorSpace::ProPhotoRgb));

TEST_F(PngFile, ImageWithoutColourSpaceHasNoIccProfile)
{
    // A new QImage has no colour space set, and PhotoLike sets none. If the write failed, the path
    // would be "" and the reading not ok.
    const auto reading = ReadWithLibpng(Write(PhotoLike(8, 8)));
    ASSERT_TRUE(reading->ok);
    EXPECT_FALSE(reading->hasIccProfile);
}

// ---- Failures ----------------------------------------------------------------

// Takes `capacity` bytes, the last write possibly short, then refuses.
class FillingDevice : public QIODevice {
public:
    // Opens itself, because QIODevice refuses writes to a device that is not open, and the tests
    // would then see a failure of another kind.
    explicit FillingDevice(qint64 capacity) : capacity_(capacity) { open(QIODevice::WriteOnly); }

protected:
    // QIODevice requires this function; the device is opened for writing alone, so it has nothing
    // to give.
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64 size) override
    {
        // With room for 10 bytes, a first write of 8 is taken whole, a second of 8 is cut to 2,
        // and the third gets -1. The short write is the case to watch: it is no error by itself,
        // so the writer has to compare the count.
        if (capacity_ == 0)
            return -1;
        const qint64 taken = std::min(size, capacity_);
        capacity_ -= taken;
        return taken;
    }

private:
    qint64 capacity_;
};

class PngShortWrite : public ::testing::TestWithParam<double> {};

// The device fills at a fraction of the full file's size: in the signature, a
// header chunk, the image data or the final chunk.
TEST_P(PngShortWrite, GivesFalse)
{
    QImage source = PhotoLike(64, 48);
    // Adds the colour profile to the chunks before the image data, so there is more header for the
    // device to fill up in.
    source.setColorSpace(QColorSpace::SRgb);
    QBuffer whole;
    whole.open(QIODevice::WriteOnly);
    ASSERT_TRUE(WritePng(source, whole));

    // Even at 1.0 the capacity is one byte below the full size, so the device runs out on the
    // file's very last byte. At 0.0 it refuses the first write.
    FillingDevice device(static_cast<qint64>(GetParam() * (whole.size() - 1)));
    EXPECT_FALSE(WritePng(source, device));
}

INSTANTIATE_TEST_SUITE_P(Points, PngShortWrite, ::testing::Values(0.0, 0.001, 0.02, 0.5, 1.0));

TEST(PngWriteFailure, ReadOnlyDeviceGivesFalse)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // Opened for reading alone, so the very first write is refused.
    buffer.open(QIODevice::ReadOnly);
    EXPECT_FALSE(WritePng(PhotoLike(4, 4), buffer));
}

TEST(PngWriteFailure, NullImageGivesFalse)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    EXPECT_FALSE(WritePng(QImage(), buffer));
    // Nothing may reach the device, not even the signature: the image has to be looked at before
    // writing starts.
    EXPECT_EQ(buffer.size(), 0);
}

} // namespace
