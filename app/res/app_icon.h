#pragma once

#include <QIcon>
#include <QImage>

// Glyphane's icon: a photo with a line of text across it, drawn here at 48 x 48
// pixels with an alpha channel, so the picture needs no image file or SVG module.
// The installed hicolor PNG is rendered from this same drawing at build time;
// glyphane.svg in this folder repeats it for sizes the PNG does not serve.
QImage AppIconImage();
QIcon AppIcon();
