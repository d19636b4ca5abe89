/*
 * Copies the application's font and replaces only its families and fallback style hint.
 */
#include "app/dialog_font.h"

#include <QApplication>

QFont DialogFont()
{
    QFont font = QApplication::font();
    font.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans")});
    font.setStyleHint(QFont::SansSerif);
    return font;
}
