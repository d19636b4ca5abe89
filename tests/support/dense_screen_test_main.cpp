// Engine tests on an offscreen screen of 144 dpi instead of the usual 96. Qt gives
// every image that records no resolution the screen's, so on this screen such an
// image shows whether the run really puts 96 dpi in its place.
#include "support/image_fixtures.h"
#include "support/offscreen_screen.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    constexpr int kScreenDpi = 144;
    QTemporaryDir dir;
    if (!dir.isValid() || !UseOffscreenScreen(dir.path(), {1920, 1080, kScreenDpi, 1})) {
        std::fprintf(stderr, "cannot write the screen's configuration\n");
        return 1;
    }
    QGuiApplication app(argc, argv);
    // Tests meant for this screen would pass on a 96 dpi one without telling
    // anything, so a Qt that ignores the configuration stops them here.
    const int unrecorded = QImage(1, 1, QImage::Format_RGB32).dotsPerMeterX();
    if (unrecorded != DotsPerMeter(kScreenDpi)) {
        std::fprintf(stderr, "the screen gives images %d dots per metre, not the %d of %d dpi\n", unrecorded,
                     DotsPerMeter(kScreenDpi), kScreenDpi);
        return 1;
    }
    return RUN_ALL_TESTS();
}
