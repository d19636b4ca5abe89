// Files are told apart by their first bytes, whatever their name.

#include "image/tiff_decoder.h"

#include <gtest/gtest.h>

#include <QByteArray>

namespace {

struct Magic {
    const char* name;
    QByteArray start;
    bool tiff;
};

void PrintTo(const Magic& magic, std::ostream* out) { *out << magic.name; }

const Magic kMagics[] = {
    {"LittleEndian", QByteArray("II*\0\x08\0\0\0", 8), true},
    {"BigEndian", QByteArray("MM\0*\0\0\0\x08", 8), true},
    {"BigTiffLittleEndian", QByteArray("II+\0\x08\0\0\0", 8), true},
    {"BigTiffBigEndian", QByteArray("MM\0+\0\x08\0\0", 8), true},
    // The bytes after the byte order count: a literal cut at its NUL would not see them.
    {"ByteOrderOnlyBigEndian", QByteArray("MMAB\0\0\0\x08", 8), false},
    {"ByteOrderOnlyLittleEndian", QByteArray("IIAB\x08\0\0\0", 8), false},
    {"WrongVersion", QByteArray("II\x2B\x01\x08\0\0\0", 8), false},
    {"TooShort", QByteArray("MM\0", 3), false},
    {"Png", QByteArray("\x89PNG\r\n\x1a\n", 8), false},
};

class TiffMagic : public testing::TestWithParam<Magic> {};

TEST_P(TiffMagic, IsRecognisedByAllFourBytes)
{
    EXPECT_EQ(IsTiff(GetParam().start), GetParam().tiff);
}

INSTANTIATE_TEST_SUITE_P(Starts, TiffMagic, testing::ValuesIn(kMagics),
                         [](const testing::TestParamInfo<Magic>& info) { return std::string(info.param.name); });

} // namespace
