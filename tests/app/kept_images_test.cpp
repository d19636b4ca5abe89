#include "app/kept_images.h"

#include <gtest/gtest.h>

namespace {

// 640 MB each, of which only the pages touched would be real: no pixel is.
QImage LargeImage()
{
    return QImage(16000, 10000, QImage::Format_RGB32);
}

// Two such images fit within the bound, three do not.
TEST(KeptImages, MakeRoomWithTheLeastRecentlyUsedButNeverTheOneShown)
{
    KeptImages kept;
    kept.Keep(0, LargeImage(), {}, true);
    kept.Keep(1, LargeImage(), {}, true);
    // Decoded for a pair the user has left: the first to go, at once here.
    kept.Keep(2, LargeImage(), {}, false);
    EXPECT_TRUE(kept.Has(0));
    EXPECT_TRUE(kept.Has(1));
    EXPECT_FALSE(kept.Has(2));

    ASSERT_NE(kept.Use(0), nullptr);
    kept.Keep(2, LargeImage(), {}, true);
    EXPECT_TRUE(kept.Has(0));
    EXPECT_FALSE(kept.Has(1));
    EXPECT_TRUE(kept.Has(2));
    EXPECT_LE(kept.Bytes(), KeptImages::kKeptImagesBytes);

    // An unreadable pair takes nothing; one image over the whole bound stays alone.
    kept.Keep(3, std::nullopt, {}, false);
    kept.Keep(4, QImage(30000, 15000, QImage::Format_RGB32), {}, true);
    EXPECT_TRUE(kept.Has(4));
    EXPECT_FALSE(kept.Has(2));
    EXPECT_EQ(kept.Use(3), nullptr);
}

}  // namespace
