#include "image/orientation.h"

#include <gtest/gtest.h>

#include <QColorSpace>

namespace {

// Each EXIF orientation as Qt names it: turning moves pixels, never changes their
// colours, so the colour space they are in goes with them.
TEST(Orientation, KeepsTheColourSpaceOfEveryTurn)
{
    QImage stored(4, 3, QImage::Format_RGB32);
    stored.fill(qRgb(184, 23, 50));
    stored.setPixel(0, 0, qRgb(10, 200, 30));
    stored.setColorSpace(QColorSpace(QColorSpace::AdobeRgb));
    for (int turn = 0; turn < 8; ++turn) {
        const QImage oriented = Oriented(stored, QImageIOHandler::Transformations(turn));
        EXPECT_EQ(oriented.colorSpace(), stored.colorSpace()) << "transformation " << turn;
        EXPECT_EQ(oriented.colorSpace().iccProfile(), stored.colorSpace().iccProfile()) << "transformation " << turn;
        EXPECT_EQ(oriented.size(), turn & QImageIOHandler::TransformationRotate90 ? QSize(3, 4) : QSize(4, 3));
    }
}

} // namespace
