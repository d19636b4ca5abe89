#include "app/discard_qt_settings.h"

#include <QSettings>

void DiscardQtSettings()
{
    // /dev/null exists on every Linux system and is not a folder, so nothing can
    // ever be made below it; Qt's dialogs then start from their defaults each time.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("/dev/null"));
}
