/*
 * Each case writes a small image computed from formulas, runs the overlay on it with one fixed
 * text, reads the resulting PNG back and compares a SHA-1 of its pixels with a recorded one.
 * Nothing in the input is random, so a hash moves only when decoding, drawing or writing does. The
 * cases cross file kinds, sample depths and alpha with two sets of fields. Changing a generator,
 * the text or the fields invalidates the recorded hashes that depend on it.
 */
#include "support/printers.h"
#include "support/image_fixtures.h"
#include "support/recording_reporter.h"

#include "glyphane/overlay_run.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QTemporaryDir>

#include <png.h>

#include <functional>

namespace {

// The decoded pixels of outputs written with the settings every run had before the
// text could be anchored, outlined, shadowed, boxed or made translucent, as
// glyphane-batch of commit 8ff279a wrote them: with none of those set, a run must
// still write exactly these. A change of the font or of FreeType changes them too.
struct DefaultCase {
    const char* name;
    std::function<bool(const QString& path)> write;
    OverlayFields fields;
    // Lower-case hex, as PixelsSha1 returns it; the comparison is of strings.
    const char* pixelsSha1;
};

void PrintTo(const DefaultCase& c, std::ostream* out)
{
    *out << c.name;
}

// High byte first, the order PNG stores 16-bit samples in. The casts keep the low 16 bits, so
// 65540 is stored as 4.
void Put16(std::vector<std::uint8_t>& out, int value)
{
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
}

// Samples are interleaved pixel by pixel, row by row. The channel count must agree with the colour
// type, since neither is worked out from the other.
PngSamples Samples(int colourType, int bitDepth, int channels)
{
    PngSamples samples{120, 60, colourType, bitDepth, {}, std::nullopt};
    for (int y = 0; y < samples.height; ++y) {
        for (int x = 0; x < samples.width; ++x) {
            for (int c = 0; c < channels; ++c) {
                const bool alpha = c == 3 || (channels == 2 && c == 1);
                // Alpha grows from 0 at the left edge to 238 at x = 119, so no pixel is fully
                // opaque. A colour sample at x = 10, y = 20, c = 1 is 30 + 10 + 40 + 40 = 120.
                const int value = alpha ? (x * 2) % 256 : (30 + x + 2 * y + 40 * c) % 256;
                // Multiplying by 257 stretches 0..255 over 0..65535; adding x % 7 makes the low
                // byte differ from the high one, so that a loss of depth to 8 bits shows in the
                // hash.
                if (bitDepth == 16)
                    Put16(samples.bytes, value * 257 + x % 7);
                else
                    samples.bytes.push_back(static_cast<std::uint8_t>(value));
            }
        }
    }
    return samples;
}

std::function<bool(const QString&)> Png(int colourType, int bitDepth, int channels)
{
    return [=](const QString& path) { return WritePngSamples(Samples(colourType, bitDepth, channels), path); };
}

std::function<bool(const QString&)> Qt(const char* format, int dpi = 96)
{
    // The lambda runs after this function has returned, hence the copies; only the pointer to the
    // format is copied, so it must be a string literal or live as long.
    return [=](const QString& path) { return WriteImage(MakePicture(240, 120, dpi), path, format); };
}

// Turned a quarter by its EXIF orientation, which the run applies before drawing.
bool WriteTurnedJpeg(const QString& path)
{
    CmykJpeg jpeg{90, 160, false, 6, 72, {}, false};
    for (int i = 0; i < jpeg.width * jpeg.height; ++i) {
        // One sample follows the column and another the row (200 down to 41), so a turn the wrong
        // way gives other pixels.
        for (const int sample : {i % 90, 200 - (i / 90) % 160, 40, 10})
            jpeg.samples.push_back(static_cast<std::uint8_t>(sample));
    }
    return WriteCmykJpeg(jpeg, path);
}

std::string PixelsSha1(const QImage& image)
{
    // One fixed layout for each depth, so that the hash does not depend on which QImage format the
    // reader chose; deeper images keep their 16 bits a channel.
    const QImage pixels = image.depth() > 32 ? image.convertToFormat(QImage::Format_RGBA64)
                                             : image.convertToFormat(QImage::Format_ARGB32);
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (int y = 0; y < pixels.height(); ++y)
        hash.addData(QByteArrayView(pixels.constScanLine(y), pixels.width() * pixels.depth() / 8));
    return hash.result().toHex().toStdString();
}

class DefaultPixels : public ::testing::TestWithParam<DefaultCase> {};

TEST_P(DefaultPixels, AreThoseWrittenBeforeTheTextStyles)
{
    QTemporaryDir dir;
    const QString image = dir.filePath("image");
    ASSERT_TRUE(GetParam().write(image));
    ASSERT_TRUE(WriteList(dir.filePath("liste.txt"), image.toStdString() + " Plage de l'Espiguette, ƒjW 2026\n"));
    RecordingReporter reporter;
    ASSERT_TRUE(RunOverlay(dir.filePath("liste.txt"), GetParam().fields, reporter).AllWritten());
    const QImage output = ReadBack(image + "_txt.png");
    ASSERT_FALSE(output.isNull());
    EXPECT_EQ(PixelsSha1(output), GetParam().pixelsSha1);
}

const OverlayFields kWindowAtStart{"10", "10", "8", MakeColorRef(170, 170, 170)};
// Three different channel values, so that swapping red and blue would change the hash, which a
// grey cannot show.
const OverlayFields kLarge{"6", "12", "22", MakeColorRef(255, 40, 0)};

INSTANTIATE_TEST_SUITE_P(
    Kinds, DefaultPixels,
    ::testing::Values(DefaultCase{"JpegAtStart", Qt("jpg"), kWindowAtStart, "2abba91ef76d2dfa1a26048c4047ccce2bff8ef7"},
                      DefaultCase{"Jpeg", Qt("jpg"), kLarge, "7c14c5c2196de6f3d9b583fdf3c802f777b9bc6c"},
                      DefaultCase{"Jpeg300Dpi", Qt("jpg", 300), kLarge, "d56751a3790de1e9a980b65f49b47058ddf3b3ef"},
                      DefaultCase{"TurnedJpeg", WriteTurnedJpeg, kLarge, "231b4aa45dfb1274c0a51295b614c4b9bff3f166"},
                      DefaultCase{"Rgb16", Png(PNG_COLOR_TYPE_RGB, 16, 3), kLarge, "bc8a38cf60368996a096bd0adc8d8035d8862678"},
                      DefaultCase{"Grey", Png(PNG_COLOR_TYPE_GRAY, 8, 1), kLarge, "b71bb17f2036f1f1084e3518db936ccafcc29344"},
                      DefaultCase{"RgbAlpha", Png(PNG_COLOR_TYPE_RGB_ALPHA, 8, 4), kLarge, "9230664b228ada4e54899e036b771307eb799ae4"},
                      DefaultCase{"RgbAlpha16", Png(PNG_COLOR_TYPE_RGB_ALPHA, 16, 4), kLarge, "d829f8c5d0f68d9f88de612d080b7c19b441a7bf"},
                      DefaultCase{"GreyAlpha", Png(PNG_COLOR_TYPE_GRAY_ALPHA, 8, 2), kLarge, "1ad70c9b3e023b8d46573051921dfad42fffb55d"},
                      DefaultCase{"Palette", [](const QString& path) { return WriteGif(MakePicture(240, 120, 96), path); },
                                  kLarge, "0154eb496c47f0c28e753d1403ca2c46143bbaf4"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
