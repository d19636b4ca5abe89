// Widget tests need a QApplication. They run on the offscreen platform, so no
// display is ever needed and no window shows on the developer's screen. Qt's own
// texts are French, as the program makes them.
#include "app/qt_translations.h"
#include "platform/interrupts.h"

#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv)
{
    // As the program does, so that tests can send it the signals a desktop sends.
    HoldInterrupts();
    ::testing::InitGoogleTest(&argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    LoadQtFrenchTranslations(app);
    return RUN_ALL_TESTS();
}
