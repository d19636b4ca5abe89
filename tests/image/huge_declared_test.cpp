// Tiny files that declare far more than they hold are refused before their
// declared size is claimed: the memory a file can make the program take is
// bounded by what it holds, not by what it says.

#include "support/printers.h"
#include "image/declared_size.h"
#include "image/image_loader.h"
#include "support/peak_memory.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtEndian>

#include <functional>

namespace {

// Far below the hundreds of megabytes these files declare, far above the few rows
// and buffers a reader holds before it finds the file short.
constexpr std::int64_t kMostGrowth = 30 * 1024 * 1024;

void Put(QByteArray& out, quint32 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(static_cast<char>(value >> (8 * i)));
}

// 134 bytes: a little-endian TIFF header and one directory of ten tags declaring
// 10,000,000 × 1 pixels of eight 12-bit samples, 120 MB in one strip that starts
// where the file ends.
QByteArray HugeTiff()
{
    QByteArray tiff("II*\0", 4);
    Put(tiff, 8, 4);
    Put(tiff, 10, 2);
    const auto entry = [&](quint16 tag, quint16 type, quint32 value) {
        Put(tiff, tag, 2), Put(tiff, type, 2), Put(tiff, 1, 4), Put(tiff, value, 4);
    };
    constexpr quint16 kShort = 3, kLong = 4;
    entry(256, kLong, 10'000'000); // width
    entry(257, kLong, 1);          // height
    entry(258, kShort, 12);        // bits per sample
    entry(259, kShort, 1);         // no compression
    entry(262, kShort, 1);         // black is zero
    entry(273, kLong, 134);        // the strip's offset
    entry(277, kShort, 8);         // samples per pixel
    entry(278, kLong, 1);          // rows per strip
    entry(279, kLong, 120'000'000); // the strip's bytes
    entry(284, kShort, 1);         // samples stored together
    Put(tiff, 0, 4);
    return tiff;
}

// A 16 × 1 palette PNG whose text chunk, before the pixels, declares 0x3100002C
// bytes (822 MB).
QByteArray PngWithHugeTextChunk()
{
    QImage image(16, 1, QImage::Format_Indexed8);
    QVector<QRgb> colours;
    for (int i = 0; i < 16; ++i)
        colours.append(qRgb(i * 16, 255 - i * 16, 128));
    image.setColorTable(colours);
    for (int i = 0; i < 16; ++i)
        image.setPixel(i, 0, static_cast<uint>(i));
    image.setText(QStringLiteral("Comment"), QStringLiteral("une légende"));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "png");
    const qsizetype text = png.indexOf("tEXt");
    if (text >= 4)
        qToBigEndian<quint32>(0x3100002C, png.data() + text - 4);
    return png;
}

struct Declared {
    const char* name;
    std::function<QByteArray()> bytes;
};

void PrintTo(const Declared& declared, std::ostream* out) { *out << declared.name; }

const Declared kDeclared[] = {
    {"TiffOfTenMillionPixelsIn134Bytes", HugeTiff},
    {"PngWhoseTextChunkDeclares822Mb", PngWithHugeTextChunk},
};

class HugeDeclared : public testing::TestWithParam<Declared> {
protected:
    void SetUp() override
    {
        path_ = dir_.filePath("declared");
        QFile file(path_);
        const QByteArray bytes = GetParam().bytes();
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    QTemporaryDir dir_;
    QString path_;
};

TEST_P(HugeDeclared, IsRefusedWithoutTakingItsDeclaredSize)
{
    std::optional<QImage> image;
    const std::optional<std::int64_t> growth = PeakResidentGrowth([&] { image = DecodeImagePixels(path_); });
    EXPECT_FALSE(image);
    if (!growth)
        GTEST_SKIP() << "the kernel does not let this process reset its peak memory";
    EXPECT_LT(*growth, kMostGrowth);
}

// The memory budget reads the header before the pair runs, the same way.
TEST_P(HugeDeclared, HeaderReadTakesLittle)
{
    const std::optional<std::int64_t> growth = PeakResidentGrowth([&] { ExpectedMemoryToCaption(path_); });
    if (!growth)
        GTEST_SKIP() << "the kernel does not let this process reset its peak memory";
    EXPECT_LT(*growth, kMostGrowth);
}

INSTANTIATE_TEST_SUITE_P(Files, HugeDeclared, testing::ValuesIn(kDeclared),
                         [](const testing::TestParamInfo<Declared>& info) { return std::string(info.param.name); });

// The largest image accepted holds 250 million pixels, whatever its shape; a BMP
// stored top-down declares a negative height.
struct Bound {
    const char* name;
    std::int64_t width;
    std::int64_t height;
    bool tooMany;
};

void PrintTo(const Bound& bound, std::ostream* out) { *out << bound.name; }

const Bound kBounds[] = {
    {"ExactlyTheBoundWide", 25000, 10000, false},
    {"ExactlyTheBoundInOneRow", 250'000'000, 1, false},
    {"ExactlyTheBoundInOneColumn", 1, 250'000'000, false},
    {"OneRowMoreThanTheBound", 25000, 10001, true},
    {"OnePixelMoreInOneRow", 250'000'001, 1, true},
    {"OnePixelMoreInOneColumn", 1, 250'000'001, true},
    {"OnePixelMoreInTwoRows", 125'000'001, 2, true},
    {"TopDownOverTheBound", 25000, -10001, true},
    {"TopDownAtTheBound", 25000, -10000, false},
    {"LargestSidesOfThirtyTwoBits", 0xFFFFFFFF, 0xFFFFFFFF, true},
    {"NoRows", 250'000'001, 0, false},
};

class PixelBound : public testing::TestWithParam<Bound> {};

TEST_P(PixelBound, AcceptsUpTo250MillionPixels)
{
    EXPECT_EQ(TooManyPixels(GetParam().width, GetParam().height), GetParam().tooMany);
}

INSTANTIATE_TEST_SUITE_P(Sizes, PixelBound, testing::ValuesIn(kBounds),
                         [](const testing::TestParamInfo<Bound>& info) { return std::string(info.param.name); });

} // namespace
