#pragma once

#include "glyphane/overlay_settings.h"

#include <QColor>

// The window's colour buttons hold QColors; the settings hold ColorRefs.
ColorRef ToColorRef(const QColor& color);
QColor FromColorRef(ColorRef color);
