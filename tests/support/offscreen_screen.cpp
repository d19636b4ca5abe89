/*
 * Builds a one-screen JSON description, saves it as screen.json, then points Qt's platform
 * variable at that file.
 */
#include "support/offscreen_screen.h"

#include <QDir>
#include <QFile>

bool UseOffscreenScreen(const QString& folder, const OffscreenScreen& screen)
{
    // One arg() call fills both %3 markers, so logical and base dpi stay equal.
    const QByteArray json = QStringLiteral(
        R"({"screens": [{"name": "test", "x": 0, "y": 0, "width": %1, "height": %2,)"
        R"( "logicalDpi": %3, "logicalBaseDpi": %3, "dpr": %4}]})")
                                .arg(screen.width)
                                .arg(screen.height)
                                .arg(screen.logicalDpi)
                                .arg(screen.devicePixelRatio)
                                .toUtf8();
    const QString path = QDir(folder).filePath(QStringLiteral("screen.json"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(json) != json.size())
        return false;
    // Set last, so a failed write leaves the environment as it was.
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(path));
    return true;
}
