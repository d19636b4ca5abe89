#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

// A reduced picture of the JPEG file at `path`, at least `box` where the image is as
// large, decoded by libjpeg at a fraction of its size (1/2 to 1/8), which skips most
// of a full decode's work; its EXIF orientation applied. Nothing for other formats,
// for images over kLargestImagePixels, cut short or damaged (all refused by
// DecodeImagePixels), or where libjpeg cannot read the file. For showing while the
// image itself decodes: its pixels are not DecodeImagePixels's.
std::optional<QImage> LoadSketch(const QString& path, QSize box);
