// The pixels the drawing gets are those of the whole picture's decoding: the part
// is decoded with a margin of one MCU, so that upsampling its chroma sees the
// neighbours it sees in the whole.
#include "jpeg_test_files.h"

#include "jpeg/recoded_mcus.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <ostream>

namespace {

struct PartCase {
    const char* name;
    int across;
    int down;
    bool grey;
    // MCU indices: left, top, right, bottom, the last two exclusive. At 2x2 sampling an MCU covers
    // 16 × 16 pixels, so 203 × 117 pixels make 13 columns and 8 rows, and {10, 6, 13, 8} ends at
    // the far corner, where the picture fills its MCUs only in part.
    McuSpan span;
};

void PrintTo(const PartCase& c, std::ostream* out) { *out << c.name; }

// A picture of 203 × 117 pixels.
const PartCase kPartCases[] = {
    {"Sampling1x1Inside", 1, 1, false, {3, 2, 6, 4}},
    {"Sampling2x1Inside", 2, 1, false, {2, 3, 5, 6}},
    {"Sampling2x2Inside", 2, 2, false, {2, 2, 5, 4}},
    {"Sampling1x2Inside", 1, 2, false, {4, 1, 7, 3}},
    {"Sampling4x1Inside", 4, 1, false, {1, 3, 3, 6}},
    {"Sampling2x2AtTheCorner", 2, 2, false, {0, 0, 2, 2}},
    {"Sampling2x2AtTheFarCorner", 2, 2, false, {10, 6, 13, 8}},
    {"Sampling2x1AtTheRightEdge", 2, 1, false, {11, 0, 13, 3}},
    {"Sampling1x2AtTheBottomEdge", 1, 2, false, {0, 6, 4, 8}},
    {"GreyInside", 1, 1, true, {5, 5, 9, 7}},
};

class RecodedPart : public ::testing::TestWithParam<PartCase> {};

// Decodes the stored file whole as the reference, then compares the part handed to the callback
// with the same place in it. Only the span is compared, not the margin around it, whose outer
// pixels can lack their neighbours.
TEST_P(RecodedPart, DrawingGetsTheWholeDecodingsPixels)
{
    const PartCase& c = GetParam();
    QTemporaryDir dir;
    JpegKind kind;
    kind.width = 203;
    kind.height = 117;
    kind.lumaAcross = c.across;
    kind.lumaDown = c.down;
    kind.grey = c.grey;
    const QString path = dir.filePath("photo.jpg");
    ASSERT_TRUE(WriteJpeg(path, kind));
    const QImage whole = DecodeStored(path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();

    SourceCoefficients source;
    ASSERT_EQ(source.ReadFile({reinterpret_cast<const uchar*>(bytes.constData()), static_cast<std::size_t>(bytes.size())}),
              SourceCoefficients::Read::kRead);
    const McuGrid grid = GridOf(source.Info());
    const QRect span = PixelsOf(grid, c.span);
    // Shows that the callback ran: without it the test would pass even if no pixel had been
    // compared.
    bool drawn = false;
    ASSERT_TRUE(RecodeMcus(source, c.span, [&](QImage& part, QPoint origin) {
        drawn = true;
        ASSERT_EQ(QRect(origin, part.size()), PixelsOf(grid, WithMargin(grid, c.span)));
        // QRect's bottom() and right() are the last row and column inside, hence <=. Subtracting
        // origin turns a position in the whole picture into one in the part.
        for (int y = span.top(); y <= span.bottom(); ++y) {
            for (int x = span.left(); x <= span.right(); ++x)
                ASSERT_EQ(part.pixel(x - origin.x(), y - origin.y()), whole.pixel(x, y)) << "pixel " << x << ", " << y;
        }
    }));
    EXPECT_TRUE(drawn);
}

INSTANTIATE_TEST_SUITE_P(Samplings, RecodedPart, ::testing::ValuesIn(kPartCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
