#pragma once

#include "glyphane/overlay_settings.h"

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <string>

// Where an image of `imageSize` pixels shows in a box of `boxSize`: as large as fits,
// its proportions kept, centred. Empty for an empty image or box.
QRect FittedRect(QSize imageSize, QSize boxSize);

// `image` scaled, smoothly, to FittedRect's size in a box of `boxSize`, in the format
// the screen paints from.
QImage ScaleToFit(const QImage& image, QSize boxSize);

// The main window's fields as they stand, as the preview reads them.
struct PreviewSettings {
    QString listFilePath;
    QString posXText;
    QString posYText;
    QString textSizeText;
    ColorRef textColor = 0;
};

// A picture of the preview, and the canvas it was drawn on, kept for the next one.
struct PreviewDrawing {
    QImage shown;
    QImage canvas;
};

// The pair's decoded `image` captioned with `text` as the run would caption it
// (CaptionPairImage), then scaled to fit `box` (ScaleToFit). The text is drawn on
// `canvas` when it matches `image` in layout, on a copy of `image` otherwise: a
// fresh copy of a photograph costs its memory's first use, several times what
// copying over pixels already in use costs. Safe on any thread.
PreviewDrawing DrawPreview(const QImage& image, QImage canvas, const std::string& text,
                           const PreviewSettings& settings, QSize box);
