#include "app/glyphane_app.h"

#include "app/glyphane_dlg.h"

#include <QApplication>

CGlyphaneApp theApp;

int CGlyphaneApp::InitInstance(int argc, char** argv)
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
    CGlyphaneDlg dialog;
    dialog.exec();
    return 0;
}
