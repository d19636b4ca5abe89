// Files are told apart by their first bytes, whatever their name, each handed to
// its format's reader.

#include "image/image_format.h"
#include "support/image_fixtures.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

namespace {

struct Magic {
    const char* name;
    QByteArray start;
    const char* format; // nothing recognises it when null
};

void PrintTo(const Magic& magic, std::ostream* out) { *out << magic.name; }

const Magic kMagics[] = {
    {"TiffLittleEndian", QByteArray("II*\0\x08\0\0\0", 8), "TIFF"},
    {"TiffBigEndian", QByteArray("MM\0*\0\0\0\x08", 8), "TIFF"},
    {"BigTiffLittleEndian", QByteArray("II+\0\x08\0\0\0", 8), "TIFF"},
    {"BigTiffBigEndian", QByteArray("MM\0+\0\x08\0\0", 8), "TIFF"},
    // The bytes after the byte order count: a literal cut at its NUL would not see them.
    {"ByteOrderOnlyBigEndian", QByteArray("MMAB\0\0\0\x08", 8), nullptr},
    {"ByteOrderOnlyLittleEndian", QByteArray("IIAB\x08\0\0\0", 8), nullptr},
    {"TiffOfAnotherVersion", QByteArray("II\x2B\x01\x08\0\0\0", 8), nullptr},
    {"Png", QByteArray("\x89PNG\r\n\x1a\n", 8), "PNG"},
    {"Jpeg", QByteArray("\xFF\xD8\xFF\xE0", 4), "JPEG"},
    {"Bmp", QByteArray("BM", 2), "BMP"},
    {"Gif87a", QByteArray("GIF87a", 6), "GIF"},
    {"Gif89a", QByteArray("GIF89a", 6), "GIF"},
    {"Text", QByteArray("pas une image\n"), nullptr},
};

class FileStart : public testing::TestWithParam<Magic> {};

TEST_P(FileStart, PicksItsFormatsReader)
{
    QTemporaryDir dir;
    // A name that says nothing: only the content counts.
    QFile file(dir.filePath("image"));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_EQ(file.write(GetParam().start + QByteArray(200, '\0')), GetParam().start.size() + 200);
    ASSERT_TRUE(file.seek(0));
    const ImageFormat* format = FindImageFormat(file, file.peek(kFileStartBytes));
    if (GetParam().format == nullptr) {
        EXPECT_EQ(format, nullptr) << format->name;
    } else {
        ASSERT_NE(format, nullptr);
        EXPECT_STREQ(format->name, GetParam().format);
    }
}

INSTANTIATE_TEST_SUITE_P(Starts, FileStart, testing::ValuesIn(kMagics),
                         [](const testing::TestParamInfo<Magic>& info) { return std::string(info.param.name); });

} // namespace
