#pragma once

#include "glyphane/overlay_settings.h"

class PictureScale;

#include <QImage>
#include <QRect>
#include <QSize>

#include <string>

// Where an image of `imageSize` pixels shows in a box of `boxSize`: as large as fits,
// its proportions kept, centred. Empty for an empty image or box.
QRect FittedRect(QSize imageSize, QSize boxSize);

// `image` scaled to FittedRect's size in a box of `boxSize` by PictureScale, in the
// format the screen paints from.
QImage ScaleToFit(const QImage& image, QSize boxSize);

// The picture of a pair: `clean`, ScaleToFit of the pair's decoded `image`, with
// `text` drawn as the run draws it (CaptionPairImage). Equal to ScaleToFit of the
// captioned image, but only the picture pixels the text may reach are made again,
// from the image pixels under them: its cost follows the text's size, not the
// image's. Safe on any thread.
QImage DrawPreview(const QImage& image, const QImage& clean, const std::string& text,
                   const OverlayFields& fields);

// Makes again the pixels of `part`, the rectangle `partRect` of the picture `scale`
// makes of `image`, that lie over `reach` (CaptionReach of the image with this text
// and these settings): from a captioned copy of the image pixels under them, as
// DrawPreview does for the whole picture.
void RedrawTextOver(QImage& part, QRect partRect, const PictureScale& scale, const QImage& image, QRect reach,
                    const std::string& text, const OverlayFields& fields);
