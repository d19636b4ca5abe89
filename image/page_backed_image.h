#pragma once

#include <QImage>
#include <QSize>

// A QImage of `size` and `format` whose pixels live in a PageBuffer, all zeros,
// for a decoder to fill: decoding a photograph into Qt's own allocation spent about
// a quarter of the decoding time faulting its pages in one by one. A null image if
// the size or format is not one an image can have. Throws std::bad_alloc if the
// memory cannot be reserved.
QImage PageBackedImage(QSize size, QImage::Format format);
