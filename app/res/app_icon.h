#pragma once

#include <QIcon>

// Glyphane's icon: a photo with a line of text across it, drawn here at 48 x 48
// pixels with an alpha channel, so the picture needs no image file or SVG module.
QIcon AppIcon();
