#pragma once

#include <QString>

// One screen of Qt's offscreen platform, as its configuration file describes it.
struct OffscreenScreen {
    int width;        // in device pixels
    int height;
    int logicalDpi;   // also the base dpi, so that it is not turned into a pixel ratio
    double devicePixelRatio;
};

// Makes the offscreen platform show `screen` alone, through a configuration file
// written into `folder`, which must outlive the application. Call it before the
// application is made. False if the file could not be written.
bool UseOffscreenScreen(const QString& folder, const OffscreenScreen& screen);
