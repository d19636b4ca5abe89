#pragma once

#include <QString>
#include <QtGlobal>

// The zooms the preview steps through, as image viewers do (Eye of GNOME's ladder,
// whole factors above 100 % so that each image pixel is a square of equal device
// pixels), from 25 % to 1600 %. A zoom is in device pixels per image pixel: 1 is
// 100 %, one image pixel per device pixel.

// The next zoom up from `zoom`; `zoom` itself at the top.
qreal ZoomInFrom(qreal zoom);

// The next zoom down from `zoom`, or `fit` (the picture fitted to the window) below
// the ladder's foot where it is smaller; `zoom` itself where there is neither.
qreal ZoomOutFrom(qreal zoom, qreal fit);

// « 25 % », « 100 % », as the preview names a zoom.
QString ZoomText(qreal zoom);

// The pixel of an image `imageLength` pixels long shown over `offset` along a
// picture of it `pictureLength` long, whatever its scale; kept within the image.
int ImagePixelAlong(qreal offset, int pictureLength, int imageLength);
