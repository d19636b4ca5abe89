#include "app/discard_qt_settings.h"

#include "platform/files.h"

#include <QSettings>

void DiscardQtSettings()
{
    // Nothing can ever be made there, so Qt's dialogs start from their defaults
    // each time.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, PathWhereNothingIsKept());
}
