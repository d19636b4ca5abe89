#pragma once

#include <QImage>
#include <QRgb>

// A photograph-sized image at 96 dpi whose three channels change at different
// paces, so that no two neighbouring rows or columns are alike.
inline QImage StripedPhotograph(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            row[x] = qRgb((x / 7) % 256, (y / 5) % 256, (x + y) % 256);
    }
    image.setDotsPerMeterX(3780);  // 96 dpi
    image.setDotsPerMeterY(3780);
    return image;
}
