// glyphane-display-check: exits 0 when Glyphane's window can be shown on the
// user's display, 1 when no display answers (a terminal over SSH, a server).
// `make run` asks it before opening the window.
#include <QGuiApplication>

namespace {

// Qt tries these in turn and takes the first that connects; offscreen always does.
QByteArray PlatformsToTry()
{
    const QByteArray chosen = qgetenv("QT_QPA_PLATFORM");
    return (chosen.isEmpty() ? QByteArray("wayland;xcb") : chosen) + ";offscreen";
}

// Qt's warning that a display did not answer would only repeat the exit status.
void Silence(QtMsgType, const QMessageLogContext&, const QString&) {}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", PlatformsToTry());
    qInstallMessageHandler(Silence);
    const QGuiApplication application(argc, argv);
    return QGuiApplication::platformName() == QLatin1String("offscreen") ? 1 : 0;
}
