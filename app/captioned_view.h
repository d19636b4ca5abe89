#pragma once

#include "glyphane/overlay_settings.h"

#include <QImage>
#include <QRect>
#include <QSize>

#include <string>

// A decoded image with the text the run would draw on it, drawn only where a view
// shows it: a zoomed preview and its loupe show a part of a 100-megapixel image
// without captioning, or copying, the whole.
struct CaptionedImage {
    QImage image;  // as LoadPairImage gave it
    std::string text;
    OverlayFields fields;
    // The image holds the text already, as the run wrote it (a JPEG kept as JPEG,
    // whose MCUs under the text are coded again): nothing is drawn on it.
    bool textDrawn = false;
};

// `imageRect` of the captioned image, pixel for pixel what the run writes there, in
// Format_RGB32 for an opaque image, Format_ARGB32_Premultiplied otherwise.
QImage CaptionedPart(const CaptionedImage& captioned, QRect imageRect);

// `pictureRect` of the captioned image's picture of `pictureSize` pixels, in those
// formats. Where the picture is smaller than the image each of its pixels averages
// the image pixels under it (PictureScale, as the fitted picture); where it is
// larger each image pixel is repeated over the picture pixels that ImagePixelAlong
// maps to it, so that what is shown is the output's own pixels, magnified.
QImage ZoomedPart(const CaptionedImage& captioned, QRect reach, QSize pictureSize, QRect pictureRect);
