// Widget tests on one offscreen screen of a real size (SCREEN_WIDTH × SCREEN_HEIGHT
// device pixels) at Qt's scale factor SCALE_FACTOR, set when the program is built:
// where a window opens depends on the room the screen leaves it.
#include "app/qt_translations.h"
#include "support/offscreen_screen.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid() || !UseOffscreenScreen(dir.path(), {SCREEN_WIDTH, SCREEN_HEIGHT, 96, 1})) {
        std::fprintf(stderr, "cannot write the screen's configuration\n");
        return 1;
    }
    qputenv("QT_SCALE_FACTOR", QByteArray::number(SCALE_FACTOR));
    QApplication app(argc, argv);
    LoadQtFrenchTranslations(app);
    return RUN_ALL_TESTS();
}
