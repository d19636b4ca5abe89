#include "app/glyphane_app.h"

#include "app/main_window.h"
#include "app/qt_translations.h"
#include "platform/interrupts.h"

#include <QApplication>

#include <atomic>

int RunApplication(int argc, char** argv)
{
    // Qt reads options of its own from the command line (-style, -reverse,
    // -qwindowtitle…); it gets the program's name alone, which it makes the
    // application's name, so that arguments change nothing.
    int qtArgc = argc > 0 ? 1 : 0;
    char* qtArgv[] = {argc > 0 ? argv[0] : nullptr, nullptr};
    QApplication application(qtArgc, qtArgv);
    // Ties the window to the installed glyphane.desktop, whose icon and name
    // the desktop's task bar then shows.
    QGuiApplication::setDesktopFileName(QStringLiteral("glyphane"));
    // Without them Qt's dialogs speak English, which is no reason not to start.
    LoadQtFrenchTranslations(application);
    MainWindow window;
    std::atomic<int> interruptedBy = 0;
    const InterruptWatch watch([&](int signalNumber) {
        interruptedBy = signalNumber;
        QMetaObject::invokeMethod(&window, &MainWindow::EndWithoutAsking, Qt::QueuedConnection);
    });
    window.exec();
    // As a program killed by the signal would.
    return interruptedBy != 0 ? 128 + interruptedBy : 0;
}
