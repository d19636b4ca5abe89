#pragma once

#include "support/image_fixtures.h"

#include <QImageWriter>
#include <QString>

#include <ostream>

// The kinds of image whose captioned pixels a preview must show as the run writes
// them: each needs something of the run's own (alpha compositing, the resolution
// rule, the EXIF orientation).
struct CaptionCase {
    const char* name;
    const char* fileName;
    bool (*write)(const QString& path);
};

inline bool WriteOpaqueJpeg(const QString& path)
{
    return WriteImage(MakePicture(240, 120, 96), path, "jpg");
}

// Transparent on its left half, half transparent on its right: the text crosses both.
inline bool WriteTransparentPng(const QString& path)
{
    QImage image = MakePicture(240, 120, 96, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgba(200, 220, 240, x < 120 ? 0 : 128));
    }
    return WriteImage(image, path, "png");
}

inline bool Write300DpiPng(const QString& path)
{
    return WriteImage(MakePicture(240, 120, 300), path, "png");
}

// Stored 240 × 120 with an EXIF orientation that turns it a quarter clockwise.
inline bool WriteTurnedJpeg(const QString& path)
{
    return WriteJpegWithOrientation(MakePicture(240, 120, 96), path, 6);
}

inline const CaptionCase kCaptionCases[] = {
    {"OpaqueJpeg", "photo.jpg", WriteOpaqueJpeg},
    {"TransparentPng", "calque.png", WriteTransparentPng},
    {"Png300Dpi", "scan.png", Write300DpiPng},
    {"ExifRotatedJpeg", "tournee.jpg", WriteTurnedJpeg},
};

inline void PrintTo(const CaptionCase& row, std::ostream* out)
{
    *out << row.name;
}
