#include "app/kept_images.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>

namespace {

struct Photographs {
    const char* name;
    QSize size;
    std::size_t decodedKept;  // how many of them keep their pixels at once
};

void PrintTo(const Photographs& photographs, std::ostream* out)
{
    *out << photographs.name;
}

// Of which only the pages touched would be real: no pixel is.
QImage Photograph(QSize size)
{
    return QImage(size, QImage::Format_RGB32);
}

// As large as the picture box of the preview on a large screen.
QImage CleanPicture()
{
    return QImage(1200, 900, QImage::Format_RGB32);
}

class KeptPhotographs : public ::testing::TestWithParam<Photographs> {};

// The user steps through twelve photographs, each shown and pictured as the preview
// does: the last eight keep their pictures, the pixels kept stay within the bound,
// and those of the photograph shown are always there.
TEST_P(KeptPhotographs, KeepTheLastEightPicturesWithinTheBound)
{
    const QSize size = GetParam().size;
    const std::uint64_t imageBytes = static_cast<std::uint64_t>(Photograph(size).sizeInBytes());
    const std::uint64_t bound = std::max(KeptImages::kDecodedBytes, imageBytes)
                                + KeptImages::kKeptPairs * static_cast<std::uint64_t>(CleanPicture().sizeInBytes());
    KeptImages kept;
    for (std::size_t shown = 0; shown < 12; ++shown) {
        SCOPED_TRACE(shown);
        ASSERT_EQ(kept.Use(shown), nullptr);
        kept.Keep(shown, Photograph(size), {}, true);
        kept.KeepClean(shown, CleanPicture());
        EXPECT_LE(kept.Bytes(), bound);
        EXPECT_TRUE(kept.Decoded(shown));
    }
    for (std::size_t pair = 0; pair < 12; ++pair) {
        SCOPED_TRACE(pair);
        const bool seenLately = pair >= 12 - 8;
        EXPECT_EQ(kept.Has(pair), seenLately);
        EXPECT_EQ(kept.Decoded(pair), pair >= 12 - GetParam().decodedKept);
    }
    for (std::size_t back = 11; back >= 12 - 8; --back) {
        SCOPED_TRACE(back);
        const KeptImages::Kept* found = kept.Use(back);
        ASSERT_NE(found, nullptr);
        EXPECT_FALSE(found->clean.isNull());
        EXPECT_EQ(found->imageSize, size);
        EXPECT_LE(kept.Bytes(), bound);
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, KeptPhotographs,
                         ::testing::Values(Photographs{"Of48Megapixels", {8000, 6000}, 2},
                                           Photographs{"Of100Megapixels", {11552, 8664}, 1},
                                           Photographs{"Small", {1200, 800}, 8}),
                         [](const auto& info) { return std::string(info.param.name); });

// A photograph whose pixels were dropped is shown from its clean picture, and once
// decoded again it still has it.
TEST(KeptImages, KeepTheCleanPictureOfAPhotographDecodedAgain)
{
    const QSize size(11552, 8664);
    KeptImages kept;
    kept.Keep(0, Photograph(size), {}, true);
    kept.KeepClean(0, CleanPicture());
    kept.Keep(1, Photograph(size), {}, true);
    EXPECT_FALSE(kept.Decoded(0));
    ASSERT_NE(kept.Use(0), nullptr);
    kept.Keep(0, Photograph(size), {}, true);
    EXPECT_TRUE(kept.Decoded(0));
    EXPECT_FALSE(kept.Decoded(1));
    EXPECT_EQ(kept.Use(0)->clean.size(), CleanPicture().size());
}

TEST(KeptImages, MakeRoomWithTheLeastRecentlyUsedButNeverTheOneShown)
{
    const QSize size(11552, 8664);
    KeptImages kept;
    kept.Keep(0, Photograph(size), {}, true);
    // Decoded for a pair the user has left, and never pictured: the first to go, at
    // once here, since it has nothing else to show.
    kept.Keep(1, Photograph(size), {}, false);
    EXPECT_TRUE(kept.Decoded(0));
    EXPECT_FALSE(kept.Has(1));

    // An unreadable pair takes nothing and is known as such; one image over the
    // whole bound stays alone.
    kept.Keep(2, QImage(), {}, true);
    EXPECT_TRUE(kept.Decoded(2));
    EXPECT_FALSE(kept.Use(2)->readable);
    kept.Keep(3, QImage(30000, 15000, QImage::Format_RGB32), {}, true);
    EXPECT_TRUE(kept.Decoded(3));
    EXPECT_FALSE(kept.Has(0));
    EXPECT_TRUE(kept.Has(2));
}

}  // namespace
